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
    e.tocandoAqui = selecionado && categoriaTocando == s.title;
    out.push_back(std::move(e));
  }
  return out;
}

namespace {

std::uint64_t assinaturaDasFavoritas(const catalogue::KeySet& favoritas) {
  std::uint64_t h = 1469598103934665603ull;
  for (const std::string& k : favoritas.keys()) {
    for (unsigned char c : k) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0xff) * 1099511628211ull;
  }
  return h ^ favoritas.size();
}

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
  if (efetiva == kPastaFavoritas) chave.favoritas = assinaturaDasFavoritas(favoritas);
  chave.parental = assinaturaParental(adultos.estado(), desbloqueadas);
  std::vector<std::string> tokens = filterTokens(filtro);

  // The same request, or the smallest kept result this filter narrows.
  auto melhor = guardados_.end();
  for (auto it = guardados_.begin(); it != guardados_.end(); ++it) {
    if (!(it->chave == chave)) continue;
    if (it->tokens == tokens) {
      guardados_.splice(guardados_.begin(), guardados_, it);
      return guardados_.front().canais;
    }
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
      const auto slot = static_cast<std::uint32_t>(c.rowIndex() - tabela.first);
      if (algumaOculta && oculta[tabela.categoryAt(slot)]) continue;
      if (!tokens.empty() && !compactNameHasTokens(tabela.compactAt(slot), tokens)) continue;
      lista->push_back(c);
    }
    examinados_ += base->size();
    resultado = std::move(lista);
  }

  const std::size_t proprios = resultado.get() == base.get() ? 0 : resultado->size();
  guardados_.push_front(Guardado{std::move(chave), std::move(tokens), resultado, proprios});
  itensGuardados_ += proprios;
  while (guardados_.size() > 1 && (guardados_.size() > capacidade_ || itensGuardados_ > limiteDeItens_)) {
    itensGuardados_ -= guardados_.back().proprios;
    guardados_.pop_back();
  }
  return resultado;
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
  const long long alvo = ((c + passo + n) % n + n) % n;
  return static_cast<std::size_t>(alvo);
}

double liveListScrollOffset(std::size_t indice, double alturaDaJanela, double extensaoMaxima) {
  const double offset = static_cast<double>(indice) * kExtensaoDoCanal - alturaDaJanela / 3;
  return std::clamp(offset, 0.0, std::max(0.0, extensaoMaxima));
}

double larguraDoPainelAoVivo(double w) {
  if (w >= 3000) return 520;
  if (w >= 2200) return 460;
  if (w >= 1300) return 400;
  return 340;
}

double larguraDaColunaAoVivo(double w, double h, double lateral) {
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
  if (repeticao) return AcaoAoVivo::nada;
  switch (tecla) {
    case TeclaAoVivo::escape: return naRaiz ? AcaoAoVivo::nada : AcaoAoVivo::voltarParaRaiz;
    case TeclaAoVivo::f: return AcaoAoVivo::telaCheia;
    case TeclaAoVivo::m: return AcaoAoVivo::alternarMudo;
    default: return AcaoAoVivo::nada;
  }
}

}  // namespace narvo::browse
