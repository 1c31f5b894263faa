/*
 * Answers which channels a folder shows under a text filter, through a small cache ordered by last
 * use. A request becomes a key plus filter tokens; an exact hit is returned at once, otherwise the
 * list is built from a kept result that the filter narrows, from the favourites, or from the
 * index's own vector. Hidden categories and filter misses are then dropped, and the result enters
 * the cache before it is returned. Lists are shared pointers, so a caller's list outlives its
 * eviction.
 */
#include "app/browse/canais_da_pasta.hpp"

#include <algorithm>
#include <utility>

#include "app/catalogue/search_text.hpp"

namespace narvo::browse {

using catalogue::CategorySection;
using catalogue::ContentItem;

namespace {

// Xors in each byte and multiplies, in the manner of FNV-1a, with wrapping unsigned arithmetic.
// The 0xff step closes each key, so that the keys "ab", "c" and "a", "bc" do not feed the same
// bytes. The result depends on the order of the keys.
std::uint64_t assinaturaDasFavoritas(const catalogue::KeySet& favoritas) {
  std::uint64_t h = 1469598103934665603ull;
  for (const std::string& k : favoritas.keys()) {
    for (unsigned char c : k) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0xff) * 1099511628211ull;
  }
  return h ^ favoritas.size();
}

// Three flag characters, then each unlocked name behind a separator. PIN and switch on, adult
// filter off and X unlocked give "pl-", the separator and "X".
std::string assinaturaParental(const EstadoParental& e, const PastasDesbloqueadas& desbloqueadas) {
  std::string s{e.temPin ? 'p' : '-', e.ligado ? 'l' : '-', e.filtroAdulto ? 'a' : '-'};
  for (const std::string& n : desbloqueadas) {
    s.push_back('\x1f');
    s += n;
  }
  return s;
}

}  // namespace

ListaDeCanais CanaisDaPasta::canais(const catalogue::CatalogIndex& indice, std::string_view pasta,
                                    std::string_view filtro, const catalogue::KeySet& favoritas,
                                    TesteAdultoMemorizado& adultos, const PastasDesbloqueadas& desbloqueadas) {
  const auto& secoes = indice.channelSections();
  const std::string_view efetiva = pastaEfetiva(pasta, secoes);
  Chave chave;
  chave.indice = &indice;
  chave.revisao = indice.revision();
  chave.pasta = std::string(efetiva);
  // Left at 0 for other folders, so changing a favourite does not invalidate their kept results.
  if (efetiva == kPastaFavoritas) chave.favoritas = assinaturaDasFavoritas(favoritas);
  chave.parental = assinaturaParental(adultos.estado(), desbloqueadas);
  std::vector<std::string> tokens = filterTokens(filtro);

  // The same request, or the smallest kept result this filter narrows.
  auto melhor = guardados_.end();
  for (auto it = guardados_.begin(); it != guardados_.end(); ++it) {
    if (!(it->chave == chave)) continue;
    if (it->tokens == tokens) {
      // splice relinks the node without copying it; the front is the most recently used entry.
      guardados_.splice(guardados_.begin(), guardados_, it);
      return guardados_.front().canais;
    }
    // The strict comparison keeps the more recently used entry when two candidates have the same
    // size.
    if (filtroEstreita(it->tokens, tokens) && (melhor == guardados_.end() || it->canais->size() < melhor->canais->size()))
      melhor = it;
  }

  // The base: a narrowed kept result (already without the hidden channels), or the folder.
  ListaDeCanais base;
  bool semOcultos = false;
  if (melhor != guardados_.end()) {
    base = melhor->canais;
    semOcultos = true;
  } else if (efetiva == kPastaFavoritas) {
    base = std::make_shared<const std::vector<ContentItem>>(
        favoritesOf(indice, catalogue::TipoDeItem::canal, catalogue::KeySet{}, favoritas));
  } else {
    // Share the index's own vectors: the build stays alive as long as the list does.
    auto build = indice.snapshot();
    const auto& tipo = build->kinds[static_cast<int>(catalogue::TipoDeItem::canal)];
    const std::vector<ContentItem>* itens = &tipo.items;
    if (efetiva != kPastaRaiz)
      for (const CategorySection& s : tipo.sections)
        if (s.key == efetiva) itens = &s.items;
    // Aliasing constructor: the pointer leads to the vector inside the build but shares ownership
    // of the whole build.
    base = ListaDeCanais(build, itens);
  }

  // Hidden channels: a PIN exists and their category is adult and not unlocked. Asked once per
  // category of the index's table, then looked up by each channel's category number.
  const catalogue::detail::ItemTable& tabela = *indice.snapshot()->kinds[static_cast<int>(catalogue::TipoDeItem::canal)].table;
  std::vector<char> oculta;
  bool algumaOculta = false;
  if (!semOcultos && adultos.estado().temPin && tabela.precomputed()) {
    oculta.resize(tabela.categories.size());
    for (std::size_t i = 0; i < oculta.size(); ++i)
      algumaOculta |= static_cast<bool>(oculta[i] = pastaBloqueada(adultos, tabela.categories[i], desbloqueadas));
  }

  ListaDeCanais resultado = base;
  if (algumaOculta || !tokens.empty()) {
    auto lista = std::make_shared<std::vector<ContentItem>>();
    for (const ContentItem& c : *base) {
      if (!tabela.precomputed()) {
        if (!tokens.empty() && !compactNameHasTokens(c.compactSearchName(), tokens)) continue;
        lista->push_back(c);
        continue;
      }
      // Row numbers count from the table's first row: with first at 1200, row 1205 is slot 5.
      const auto slot = static_cast<std::uint32_t>(c.rowIndex() - tabela.first);
      if (algumaOculta && oculta[tabela.categoryAt(slot)]) continue;
      if (!tokens.empty() && !compactNameHasTokens(tabela.compactAt(slot), tokens)) continue;
      lista->push_back(c);
    }
    examinados_ += base->size();
    resultado = std::move(lista);
  }

  // A list shared with the index or with another entry counts 0, so the item limit weighs just the
  // copies made here.
  const std::size_t proprios = resultado.get() == base.get() ? 0 : resultado->size();
  guardados_.push_front(Guardado{std::move(chave), std::move(tokens), resultado, proprios});
  itensGuardados_ += proprios;
  // Drops from the least recently used end until both limits hold, but keeps the entry just added
  // even when it exceeds the item limit alone.
  while (guardados_.size() > 1 && (guardados_.size() > capacidade_ || itensGuardados_ > limiteDeItens_)) {
    itensGuardados_ -= guardados_.back().proprios;
    guardados_.pop_back();
  }
  return resultado;
}

}  // namespace narvo::browse
