#include "app/shell/update_prompt.hpp"

namespace narvo::shell {

namespace {
bool sim(const std::function<bool()>& f) { return f && f(); }
}  // namespace

struct UpdatePrompt::Estado {
  UpdatePromptSource fonte;
  bool dialogoAberto = false;
};

UpdatePrompt::UpdatePrompt(UpdatePromptSource fonte) : estado_(std::make_shared<Estado>()) {
  estado_->fonte = std::move(fonte);
}

UpdatePrompt::~UpdatePrompt() = default;

bool UpdatePrompt::dialogoDeAtualizacaoAberto() const { return estado_->dialogoAberto; }

void UpdatePrompt::aoMudarAtualizacao() {
  auto& e = *estado_;
  if (e.dialogoAberto || !sim(e.fonte.disponivel) || !e.fonte.depoisDoQuadro) return;
  std::weak_ptr<Estado> fraco = estado_;
  e.fonte.depoisDoQuadro([fraco, vivo = vida_.token()] {
    auto estado = fraco.lock();
    if (!vivo || !estado) return;
    const auto& f = estado->fonte;
    if (!sim(f.montado) || estado->dialogoAberto || !sim(f.disponivel) || !sim(f.navegadorPronto) ||
        sim(f.navegadorPodeVoltar) || !f.mostrarDialogo)
      return;
    estado->dialogoAberto = true;
    core::detach(acompanharDialogo(estado), "AvisoDeAtualizacao");
  });
}

core::Task<void> UpdatePrompt::acompanharDialogo(std::shared_ptr<Estado> estado) {
  try {
    auto mostrar = estado->fonte.mostrarDialogo;
    co_await mostrar();
  } catch (...) {
    // A dialog that failed to show or close is closed as far as the rule is concerned.
  }
  estado->dialogoAberto = false;
}

}  // namespace narvo::shell
