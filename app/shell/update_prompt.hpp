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
  std::function<bool()> disponivel;           // the update service's phase is `disponivel`
  std::function<bool()> montado;              // the frame is still mounted
  std::function<bool()> navegadorPronto;      // the root navigator and its context exist
  std::function<bool()> navegadorPodeVoltar;  // a page, dialog or player lies over the first page
  // Runs the callback once, after the current frame has been drawn.
  std::function<void(std::function<void()>)> depoisDoQuadro;
  // Shows the update dialog; the task completes when it closes.
  std::function<core::Task<void>()> mostrarDialogo;
};

// Main thread only. The object may go while a dialog is open: the dialog's end then touches
// nothing.
class UpdatePrompt {
 public:
  explicit UpdatePrompt(UpdatePromptSource fonte);
  ~UpdatePrompt();
  UpdatePrompt(const UpdatePrompt&) = delete;
  UpdatePrompt& operator=(const UpdatePrompt&) = delete;

  // Run on every change of the update service and after every pop or removal of a route on the
  // root navigator.
  void aoMudarAtualizacao();
  bool dialogoDeAtualizacaoAberto() const;

 private:
  struct Estado;
  static core::Task<void> acompanharDialogo(std::shared_ptr<Estado> estado);
  std::shared_ptr<Estado> estado_;
  core::LifetimeGuard vida_;
};

}  // namespace narvo::shell
