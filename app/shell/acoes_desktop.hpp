#pragma once
// The shell operations any screen may call without holding the shell: one optional callback slot
// per operation, filled by whoever serves it while mounted (the start-up flow for trocarLista, the
// main shell for the others). An empty slot makes its operation do nothing.
#include <functional>

#include "app/core/async/task.hpp"

namespace narvo::shell {

// One instance for the run, created by the service scope. Main thread only.
class AcoesDesktop {
 public:
  using Acao = std::function<void()>;
  using DialogAction = std::function<core::Task<void>()>;

  // Back to the profile picker.
  void trocarLista() const;
  void abrirConfiguracoesDaConta() const;
  // These hand back the registered call's task (it completes when the dialog it opened
  // has closed); without a slot, a completed task.
  core::Task<void> abrirAtalhos() const;
  core::Task<void> recarregarConteudo() const;
  core::Task<void> sairDaConta() const;
  // The app-update dialog (the frame's, over the view that shows).
  core::Task<void> mostrarAtualizacao() const;

  // Fill a slot (an empty function clears it). A new callback replaces the old one.
  void definirTrocarLista(Acao acao) { trocarLista_ = std::move(acao); }
  void definirAbrirConfiguracoesDaConta(Acao acao) { configuracoesDaConta_ = std::move(acao); }
  void definirAbrirAtalhos(DialogAction acao) { atalhos_ = std::move(acao); }
  void definirRecarregarConteudo(DialogAction acao) { recarregar_ = std::move(acao); }
  void definirSairDaConta(DialogAction acao) { sair_ = std::move(acao); }
  void definirMostrarAtualizacao(DialogAction acao) { atualizacao_ = std::move(acao); }

 private:
  Acao trocarLista_;
  Acao configuracoesDaConta_;
  DialogAction atalhos_;
  DialogAction recarregar_;
  DialogAction sair_;
  DialogAction atualizacao_;
};

}  // namespace narvo::shell
