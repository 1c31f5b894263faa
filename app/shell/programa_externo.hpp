#pragma once
// Runs a desktop helper program (a dialog, xdg-open) and awaits its end on the main loop.
#include <optional>
#include <string>
#include <vector>

#include "app/core/async/task.hpp"

namespace narvo::shell {

struct ProgramExit {
  int code = 0;        // the exit code; 128 + the signal for a program that was killed
  std::string output;  // standard output, when captured
};

// Starts argv[0] (looked up on PATH) and completes when it has ended. None when the program
// cannot be found; other start failures throw std::runtime_error. Main thread.
core::Task<std::optional<ProgramExit>> executarPrograma(std::vector<std::string> argv, bool capturarSaida);

}  // namespace narvo::shell
