#pragma once
// A child process for tests that drive a real program: output captured to files, waited with a limit.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace narvo::test {

class ChildProcess {
 public:
  // Starts argv[0] (a path, or a name looked up on PATH) with the current environment plus extraEnv.
  explicit ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> extraEnv = {});
  ~ChildProcess();  // kills the process if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit status (128 + signal for a signalled process), or nullopt on time-out.
  std::optional<int> waitFor(std::chrono::milliseconds timeout);
  bool running();
  void terminate();

  std::string stdoutText() const;
  std::string stderrText() const;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::filesystem::path out_, err_;
};

// Runs a command to its end and gives its standard output; empty on failure.
std::string commandOutput(const std::vector<std::string>& argv);

}  // namespace narvo::test
