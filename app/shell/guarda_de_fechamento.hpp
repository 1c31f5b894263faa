#pragma once
// The window's close guard: whether the window may close now, asking first while downloads run.
#include <functional>

#include "app/core/async/task.hpp"

namespace narvo::shell {

// What the guard reads from the running application. Empty members count as "absent": no
// frame, no downloads, no confirmation wanted. Main thread.
struct CloseSource {
  std::function<bool()> mounted;          // the frame and its root navigator exist
  std::function<int()> activeDownloads;   // items downloading or pending
  std::function<bool()> confirmQuit;      // the "desktop.confirmar_saida" preference
  // Shows the destructive confirmation with the count of active downloads; true only when the
  // user confirmed (false when cancelled or dismissed).
  std::function<core::Task<bool>(int activeDownloads)> ask;
};

// True at once without a mounted frame, without active downloads or with the preference off;
// otherwise the answer of the confirmation. Never throws: a failing confirmation keeps the window.
// Main thread.
core::Task<bool> podeFecharJanela(CloseSource source);

}  // namespace narvo::shell
