/*
 * Decides what the live TV page shows and does from values handed in by the caller, without
 * keeping state of its own. A stored folder key first goes through pastaEfetiva, and its result is
 * what the list and back rules expect. Folder locks are asked of the adult test together with the
 * unlocked names, both for the folder list and for finding a channel's folder. Channels are
 * matched by id, which zapping and the full-screen start share through posicaoDoCanal.
 */
#include "app/browse/regras_do_ao_vivo.hpp"

#include <algorithm>

#include "app/catalogue/item_table.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/catalogue/search_text.hpp"

namespace narvo::browse {

using catalogue::CategorySection;
using catalogue::ContentItem;

const CategorySection* secaoDaPasta(const std::vector<CategorySection>& secoes, std::string_view chave) {
  for (const CategorySection& s : secoes)
    if (s.key == chave) return &s;
  return nullptr;
}

// The returned view points at a constant or at the matching section's key, not at pastaAtual, so
// it must not outlive secoes.
std::string_view pastaEfetiva(std::string_view pastaAtual, const std::vector<CategorySection>& secoes) {
  if (pastaAtual == kPastaFavoritas) return kPastaFavoritas;
  if (const CategorySection* s = secaoDaPasta(secoes, pastaAtual)) return s->key;
  return kPastaRaiz;
}

bool mostraListaDePastas(std::string_view efetiva, std::string_view filtro) {
  return efetiva == kPastaRaiz && catalogue::trimText(filtro).empty();
}

bool pastaBloqueada(TesteAdultoMemorizado& adultos, std::string_view nome, const PastasDesbloqueadas& desbloqueadas) {
  return categoriaBloqueada(adultos, nome, nome, desbloqueadas);
}

std::string pastaDoCanal(const ContentItem& canal, const std::vector<CategorySection>& secoes,
                         TesteAdultoMemorizado& adultos, const PastasDesbloqueadas& desbloqueadas) {
  // Sections are named by the cleaned category name, which is what the channel shows too.
  const std::string_view nome = canal.categoryDisplayName();
  for (const CategorySection& s : secoes) {
    if (s.title != nome) continue;
    // A locked match ends the search: a later section with the same title is not tried, and the
    // result is the root.
    if (pastaBloqueada(adultos, s.title, desbloqueadas)) break;
    return s.key;
  }
  return std::string(kPastaRaiz);
}

std::vector<EntradaDaPasta> entradasDasPastas(const l10n::AppLocalizations* textos,
                                              const std::vector<CategorySection>& secoes, std::size_t favoritas,
                                              const ContentItem* selecionado, bool favoritaSelecionada,
                                              TesteAdultoMemorizado& adultos, const PastasDesbloqueadas& desbloqueadas) {
  std::vector<EntradaDaPasta> out;
  out.reserve(secoes.size() + 1);
  if (favoritas > 0) {
    EntradaDaPasta e;
    e.chave = std::string(kPastaFavoritas);
    e.contagem = favoritas;
    e.favoritas = true;
    // A playing favourite can be marked twice, here and on its category's entry below.
    e.tocandoAqui = selecionado && favoritaSelecionada;
    out.push_back(std::move(e));
  }
  const std::string_view categoriaTocando = selecionado ? selecionado->categoryDisplayName() : std::string_view();
  for (const CategorySection& s : secoes) {
    if (s.items.empty()) continue;
    EntradaDaPasta e;
    e.chave = s.key;
    e.titulo = specialCategoryCaption(textos, s.title);
    e.nome = s.title;
    e.contagem = s.items.size();
    e.bloqueada = pastaBloqueada(adultos, s.title, desbloqueadas);
    // Testing selecionado as well keeps an untitled section from matching the empty name used when
    // nothing is selected.
    e.tocandoAqui = selecionado && categoriaTocando == s.title;
    out.push_back(std::move(e));
  }
  return out;
}

std::optional<std::size_t> posicaoDoCanal(const std::vector<ContentItem>& lista, const ContentItem& canal) {
  const std::string_view id = canal.id();
  for (std::size_t i = 0; i < lista.size(); ++i)
    if (lista[i].id() == id) return i;
  return std::nullopt;
}

std::optional<std::size_t> alvoDoZap(const std::vector<ContentItem>& lista, const ContentItem* selecionado,
                                     int passo) {
  if (lista.empty()) return std::nullopt;
  const auto n = static_cast<long long>(lista.size());
  long long c = -1;
  if (selecionado)
    if (auto p = posicaoDoCanal(lista, *selecionado)) c = static_cast<long long>(*p);
  // Signed arithmetic lets the position go below zero, and the outer + n and % n bring a negative
  // remainder back into range. With 5 channels, -1 from index 0 gives 4; +1 with nothing selected
  // gives 0.
  const long long alvo = ((c + passo + n) % n + n) % n;
  return static_cast<std::size_t>(alvo);
}

double liveListScrollOffset(std::size_t indice, double alturaDaJanela, double extensaoMaxima) {
  // Places the channel a third of the way down: index 10 in a 600 px viewport gives 660 - 200 =
  // 460, while index 2 gives -68 and is clamped to 0.
  const double offset = static_cast<double>(indice) * kExtensaoDoCanal - alturaDaJanela / 3;
  // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
  return std::clamp(offset, 0.0, std::max(0.0, extensaoMaxima));
}

double larguraDoPainelAoVivo(double w) {
  if (w >= 3000) return 520;
  if (w >= 2200) return 460;
  if (w >= 1300) return 400;
  return 340;
}

double larguraDaColunaAoVivo(double w, double h, double lateral) {
  // For w 1920, h 1080 and a side of 400, the free width is 1464 and the cap 1263.6, so the cap
  // wins. Below a height of about 940 the cap stays at 1100.
  return std::clamp(w - lateral - kMargemDaColunaAoVivo, 0.0, std::max(1100.0, 1.17 * h));
}

bool paginaAoVivoVisivel(bool secaoAoVivo, bool semPaginas, int playersAbertos) {
  return secaoAoVivo && semPaginas && playersAbertos < 1;
}

bool assistindoAoVivo(bool temCanal, bool tocando, bool visivel) { return temCanal && tocando && visivel; }

bool interceptaVoltarAoVivo(bool visivel, std::string_view efetiva) { return visivel && efetiva != kPastaRaiz; }

std::optional<InicioDaTelaCheia> inicioDaTelaCheia(const std::vector<ContentItem>& lista,
                                                   const ContentItem* selecionado) {
  if (!selecionado) return std::nullopt;
  InicioDaTelaCheia out;
  if (auto p = posicaoDoCanal(lista, *selecionado)) {
    out.canais = lista;
    out.indice = *p;
  } else {
    out.canais.reserve(lista.size() + 1);
    // indice stays 0 and so points at the channel put in front; the listed channels move up by
    // one.
    out.canais.push_back(*selecionado);
    out.canais.insert(out.canais.end(), lista.begin(), lista.end());
  }
  return out;
}

AcaoAoVivo acaoDaTeclaAoVivo(TeclaAoVivo tecla, bool soltura, bool repeticao, bool noCampoDeTexto, bool naRaiz) {
  if (soltura || noCampoDeTexto) return AcaoAoVivo::nada;
  switch (tecla) {
    case TeclaAoVivo::pageUp: return AcaoAoVivo::zaparMais;
    case TeclaAoVivo::pageDown: return AcaoAoVivo::zaparMenos;
    default: break;
  }
  // Placed between the two switches so that holding Page Up or Page Down keeps zapping, while a
  // held F or M acts once instead of toggling repeatedly.
  if (repeticao) return AcaoAoVivo::nada;
  switch (tecla) {
    case TeclaAoVivo::escape: return naRaiz ? AcaoAoVivo::nada : AcaoAoVivo::voltarParaRaiz;
    case TeclaAoVivo::f: return AcaoAoVivo::telaCheia;
    case TeclaAoVivo::m: return AcaoAoVivo::alternarMudo;
    default: return AcaoAoVivo::nada;
  }
}

}  // namespace narvo::browse
