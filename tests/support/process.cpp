/*
 * Starts a program with its output sent to temporary files, then polls for its end. The
 * constructor creates the files, merges the environment and spawns; running() collects the exit
 * status once and keeps it, and waiting and terminating are built on that. The destructor ends the
 * child before it removes the files.
 */
#include "tests/support/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace narvo::test {

namespace {
// mkstemp creates the file, which the spawn below relies on: it opens the path without O_CREAT.
std::filesystem::path tempFile(const char* tag) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (std::string("narvo-proc-") + tag + ".XXXXXX")).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  return tmpl;
}
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
// A child ended by SIGKILL, signal 9, gives 137.
int decode(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw); }
}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> argv, std::map<std::string, std::string> extraEnv)
    : out_(tempFile("out")), err_(tempFile("err")) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv(*e);
    auto eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  // Applied after the inherited variables, so an entry with the same name overrides them.
  for (auto& [k, v] : extraEnv) env[k] = v;
  std::vector<std::string> envStrings;
  for (auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  // These arrays only point into envStrings and argv, so neither may change before the spawn.
  std::vector<char*> envp, args;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (auto& s : argv) args.push_back(s.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_TRUNC, 0);
  int rc = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
}

ChildProcess::~ChildProcess() {
  terminate();
  std::error_code ec;
  std::filesystem::remove(out_, ec);
  std::filesystem::remove(err_, ec);
}

// A successful waitpid reaps the child and can't be repeated, so the status is stored and later
// calls answer from it.
bool ChildProcess::running() {
  if (status_) return false;
  int raw = 0;
  if (waitpid(pid_, &raw, WNOHANG) == pid_) {
    status_ = decode(raw);
    return false;
  }
  return true;
}

std::optional<int> ChildProcess::waitFor(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

// Asks with SIGTERM first and allows 3 seconds before SIGKILL. The wait after that reaps the
// child.
void ChildProcess::terminate() {
  if (!running()) return;
  kill(pid_, SIGTERM);
  if (!waitFor(std::chrono::seconds(3))) {
    kill(pid_, SIGKILL);
    waitFor(std::chrono::seconds(3));
  }
}

std::string ChildProcess::stdoutText() const { return slurp(out_); }
std::string ChildProcess::stderrText() const { return slurp(err_); }

std::string commandOutput(const std::vector<std::string>& argv) {
  ChildProcess p(argv);
  // On a time-out the destructor of p ends the child.
  if (!p.waitFor(std::chrono::seconds(20))) return {};
  return p.stdoutText();
}

}  // namespace narvo::test
