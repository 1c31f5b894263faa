/*
 * Turns a query, its results and the recent searches into one flat list of rows, and keeps a
 * keyboard selection over it. Typing goes through textoMudou, whose timer leads to buscarAgora;
 * that starts executar, which stores the results and rebuilds the rows. The selection is a
 * position in selecionaveis_, not a row index, so refazerLinhas renews both lists together and
 * linhaSelecionada translates between them.
 */
#include "app/browse/estado_da_busca.hpp"

#include <algorithm>

#include "app/catalogue/text_rules.hpp"

namespace narvo::browse {

using catalogue::TipoDeItem;

std::vector<LinhaDaBusca> linhasDaBusca(std::string_view consulta, const catalogue::CatalogSearchResult& r,
                                        const std::vector<std::string>& recentes) {
  std::vector<LinhaDaBusca> out;
  // Characters are counted after trimming, so " a " counts 1 and shows the recent searches even
  // when earlier results are still stored.
  if (catalogue::characterCount(catalogue::trimText(consulta)) < 2) {
    if (recentes.empty()) return out;
    out.push_back(LinhaDaBusca{TipoDeLinhaDaBusca::legendaDosRecentes});
    for (const std::string& t : recentes) {
      LinhaDaBusca l{TipoDeLinhaDaBusca::recente};
      l.texto = t;
      out.push_back(std::move(l));
    }
    return out;
  }
  const std::pair<TipoDeItem, const std::vector<catalogue::ContentItem>*> grupos[] = {
      {TipoDeItem::filme, &r.movies}, {TipoDeItem::serie, &r.series}, {TipoDeItem::canal, &r.channels}};
  for (const auto& [kind, lista] : grupos) {
    if (lista->empty()) continue;
    // The header carries the full number of matches, not the rows shown: 40 films give a header
    // with 40 above six results.
    LinhaDaBusca h{TipoDeLinhaDaBusca::cabecalho, kind, lista->size()};
    out.push_back(h);
    const std::size_t n = std::min(lista->size(), kResultadosPorTipo);
    for (std::size_t i = 0; i < n; ++i) {
      LinhaDaBusca l{TipoDeLinhaDaBusca::resultado, kind};
      l.item = (*lista)[i];
      out.push_back(std::move(l));
    }
  }
  return out;
}

std::vector<std::size_t> linhasSelecionaveis(const std::vector<LinhaDaBusca>& linhas) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < linhas.size(); ++i)
    if (linhas[i].selecionavel()) out.push_back(i);
  return out;
}

int moverComVolta(int atual, int passo, std::size_t n) {
  if (n == 0) return atual;
  const int m = static_cast<int>(n);
  // C++ keeps the sign of the dividend in %, hence the added m: from 0 by -1 over 5 rows, -1
  // becomes 4.
  return ((atual + passo) % m + m) % m;
}

std::optional<double> alvoDaRolagem(const std::vector<LinhaDaBusca>& linhas, std::size_t linha, double topoVisivel,
                                    double alturaVisivel, double maximo) {
  if (linha >= linhas.size()) return std::nullopt;
  double topo = 0;
  for (std::size_t i = 0; i < linha; ++i) topo += linhas[i].altura();
  const double fundo = topo + linhas[linha].altura();
  double alvoDoTopo = topo;
  // A row of another type right above is a header or caption, so the target moves up by its height
  // to show both.
  if (linha > 0 && linhas[linha - 1].tipo != TipoDeLinhaDaBusca::resultado &&
      linhas[linha - 1].tipo != TipoDeLinhaDaBusca::recente)
    alvoDoTopo -= kAlturaDoCabecalho;
  std::optional<double> alvo;
  // The top is tested first. With 100 to 400 in view, a row from 380 to 430 scrolls to 430 - 300 =
  // 130.
  if (alvoDoTopo < topoVisivel)
    alvo = alvoDoTopo;
  else if (fundo > topoVisivel + alturaVisivel)
    alvo = fundo - alturaVisivel;
  if (!alvo) return std::nullopt;
  return std::clamp(*alvo, 0.0, std::max(0.0, maximo));
}

EstadoDaBusca::EstadoDaBusca(core::Clock& relogio, Buscar buscar, std::function<void()> mudou)
    : pausa_(relogio), buscar_(std::move(buscar)), mudou_(std::move(mudou)) {
  refazerLinhas();
}

void EstadoDaBusca::definirRecentes(std::vector<std::string> recentes) {
  recentes_ = std::move(recentes);
  refazerLinhas();
  if (mudou_) mudou_();
}

void EstadoDaBusca::textoMudou(std::string texto) {
  texto_ = std::move(texto);
  selecao_ = 0;
  pausa_.cancel();
  // The stored results stay on screen during the pause; only the switch to or from the recent
  // searches shows at once.
  refazerLinhas();
  pausa_.start(kPausaDaBusca, [this] { buscarAgora(texto_); });
  if (mudou_) mudou_();
}

void EstadoDaBusca::buscarAgora(std::string texto) {
  // A direct call must drop the waiting pause, or the same text would be searched again when it
  // ends.
  pausa_.cancel();
  texto_ = std::move(texto);
  const std::uint64_t serie = ++serie_;
  ++buscasFeitas_;
  core::detach(executar(this, vivo_.token(), serie, buscar_(texto_)), "EstadoDaBusca");
}

core::Task<void> EstadoDaBusca::executar(EstadoDaBusca* self, core::LifetimeToken vivo, std::uint64_t serie,
                                         core::Task<catalogue::CatalogSearchResult> tarefa) {
  catalogue::CatalogSearchResult r = co_await tarefa;
  // The token is tested before self is touched, since the owner may be gone after the wait. If
  // search 4 ends after search 5 has started, 4 differs from serie_ and its results are dropped.
  if (!vivo || serie != self->serie_) co_return;
  filtrarResultadosAdultos(r, self->adultos_);
  self->resultado_ = std::move(r);
  self->selecao_ = 0;
  self->refazerLinhas();
  if (self->mudou_) self->mudou_();
}

void EstadoDaBusca::refazerLinhas() {
  linhas_ = linhasDaBusca(texto_, resultado_, recentes_);
  selecionaveis_ = linhasSelecionaveis(linhas_);
  // A shorter list can leave the selection past its end. An empty list also gives 0, which is why
  // the readers test for emptiness first.
  if (selecao_ >= static_cast<int>(selecionaveis_.size())) selecao_ = 0;
}

std::optional<std::size_t> EstadoDaBusca::linhaSelecionada() const {
  if (selecionaveis_.empty()) return std::nullopt;
  return selecionaveis_[static_cast<std::size_t>(selecao_)];
}

bool EstadoDaBusca::mover(int passo) {
  if (selecionaveis_.empty()) return false;
  selecao_ = moverComVolta(selecao_, passo, selecionaveis_.size());
  if (mudou_) mudou_();
  return true;
}

bool EstadoDaBusca::selecionarLinha(std::size_t linha) {
  auto it = std::find(selecionaveis_.begin(), selecionaveis_.end(), linha);
  if (it == selecionaveis_.end()) return false;
  const int nova = static_cast<int>(it - selecionaveis_.begin());
  // Pointer moves within the selected row end here, without a needless notification.
  if (nova == selecao_) return false;
  selecao_ = nova;
  if (mudou_) mudou_();
  return true;
}

}  // namespace narvo::browse
