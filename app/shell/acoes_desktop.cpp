#include "app/shell/acoes_desktop.hpp"

namespace narvo::shell {

namespace {
core::Task<void> chamar(const AcoesDesktop::DialogAction& acao) {
  if (!acao) return core::Task<void>::fromValue();
  // A copy: the callback may clear or replace its own slot while it runs.
  auto copia = acao;
  return copia();
}
}  // namespace

void AcoesDesktop::trocarLista() const {
  if (auto copia = trocarLista_) copia();
}

void AcoesDesktop::abrirConfiguracoesDaConta() const {
  if (auto copia = configuracoesDaConta_) copia();
}

core::Task<void> AcoesDesktop::abrirAtalhos() const { return chamar(atalhos_); }
core::Task<void> AcoesDesktop::recarregarConteudo() const { return chamar(recarregar_); }
core::Task<void> AcoesDesktop::sairDaConta() const { return chamar(sair_); }
core::Task<void> AcoesDesktop::mostrarAtualizacao() const { return chamar(atualizacao_); }

}  // namespace narvo::shell
