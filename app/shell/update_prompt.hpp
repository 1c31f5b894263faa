#pragma once
// When the frame offers an available update: only once nothing else is open over the root
// navigator's first page, one dialog at a time, re-checked after the current frame so a change
// that arrives during a build cannot open a second dialog.
#include <functional>
#include <memory>

#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"

namespace narvo::shell {

// What the rule reads from the running frame. Empty members count as false / do nothing.
struct UpdatePromptSource {
  std::function<bool()> available;           // the update service's phase is `disponivel`
  std::function<bool()> mounted;             // the frame is still mounted
  std::function<bool()> navigatorReady;      // the root navigator and its context exist
  std::function<bool()> navigatorCanGoBack;  // a page, dialog or player lies over the first page
  // Runs the callback once, after the current frame has been drawn.
  std::function<void(std::function<void()>)> afterFrame;
  // Shows the update dialog; the task completes when it closes.
  std::function<core::Task<void>()> showDialog;
};

// Main thread only. The object may go while a dialog is open: the dialog's end then touches
// nothing.
class UpdatePrompt {
 public:
  explicit UpdatePrompt(UpdatePromptSource source);
  ~UpdatePrompt();
  UpdatePrompt(const UpdatePrompt&) = delete;
  UpdatePrompt& operator=(const UpdatePrompt&) = delete;

  // Run on every change of the update service and after every pop or removal of a route on the
  // root navigator.
  void onUpdateChanged();
  bool dialogOpen() const;

 private:
  struct State;
  static core::Task<void> followDialog(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
  core::LifetimeGuard lifetime_;
};

}  // namespace narvo::shell
