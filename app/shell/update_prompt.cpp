/*
 * Decides when to offer an update. onUpdateChanged does a first check and queues the full one
 * through afterFrame; that one marks the dialog open and starts followDialog, which clears the
 * mark at the end. followDialog shares ownership of State, so it can outlive the prompt.
 */
#include "app/shell/update_prompt.hpp"

namespace narvo::shell {

namespace {
bool isTrue(const std::function<bool()>& f) { return f && f(); }
}  // namespace

struct UpdatePrompt::State {
  UpdatePromptSource source;
  bool dialogOpen = false;
};

UpdatePrompt::UpdatePrompt(UpdatePromptSource source) : state_(std::make_shared<State>()) {
  state_->source = std::move(source);
}

UpdatePrompt::~UpdatePrompt() = default;

bool UpdatePrompt::dialogOpen() const { return state_->dialogOpen; }

void UpdatePrompt::onUpdateChanged() {
  auto& e = *state_;
  if (e.dialogOpen || !isTrue(e.source.available) || !e.source.afterFrame) return;
  // The weak reference and the token make a late callback do nothing once the prompt is gone.
  std::weak_ptr<State> weak = state_;
  e.source.afterFrame([weak, alive = lifetime_.token()] {
    auto state = weak.lock();
    if (!alive || !state) return;
    const auto& f = state->source;
    if (!isTrue(f.mounted) || state->dialogOpen || !isTrue(f.available) || !isTrue(f.navigatorReady) ||
        isTrue(f.navigatorCanGoBack) || !f.showDialog)
      return;
    // Set before the task starts, so another queued callback returns early.
    state->dialogOpen = true;
    core::detach(followDialog(state), "AvisoDeAtualizacao");
  });
}

core::Task<void> UpdatePrompt::followDialog(std::shared_ptr<State> state) {
  try {
    auto show = state->source.showDialog;
    co_await show();
  } catch (...) {
    // A dialog that failed to show or close is closed as far as the rule is concerned.
  }
  state->dialogOpen = false;
}

}  // namespace narvo::shell
