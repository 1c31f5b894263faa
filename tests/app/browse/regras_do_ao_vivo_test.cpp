// The live TV page's rules over a catalogue built in memory (live sections, an adult folder,
// favourites), the real parental provider with a PIN in a temporary secure store, and real
// preferences.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/browse/canais_da_pasta.hpp"
#include "app/browse/regras_do_ao_vivo.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/catalogue/key_set.hpp"
#include "app/catalogue/search_text.hpp"
#include "tests/app/browse/canais_da_pasta_test_access.hpp"
#include "tests/app/settings/parental_test_support.hpp"

namespace narvo::browse {
namespace {

using CacheAccess = test::CanaisDaPastaTestAccess;
using catalogue::CatalogIndex;
using catalogue::ContentItem;
using engine::EncodableList;
using engine::EncodableMap;

// ContentItems are built from this shared pointer plus a row index, as the zap test does, so one
// list can back many items.
catalogue::RowsPtr linhas(const std::vector<EncodableMap>& maps) {
  EncodableList list(maps.begin(), maps.end());
  return std::make_shared<const core::CatalogueRows>(core::CatalogueRows::fromEncodable(list));
}

// n channels, runs of 8 over `pastas` folders: folder 3 adult, names with accents and numbers.
std::vector<EncodableMap> canais(int n, int pastas) {
  // The names repeat every 8 channels and a folder run is also 8 long, so a full run holds every
  // name once. That is why a filter on one name can reach every folder.
  static const char* nomes[] = {"Notícias", "Esporte", "Filmes", "Música", "Novela", "Desenho", "Noite", "Série"};
  std::vector<EncodableMap> out;
  for (int i = 0; i < n; ++i) {
    // With 8 folders, i = 24 to 31 gives 24 / 8 = 3, so ids 25 to 32 land in the adult folder. For
    // 400 channels there are 50 runs: folders 0 and 1 get seven (56 channels), the others six
    // (48). With fewer than four folders none is adult.
    const int p = (i / 8) % pastas;
    std::string pasta = p == 3 ? "Adultos XXX" : "Pasta " + std::to_string(p);
    // Ids start at 1, so a channel's id is one more than its position in the list.
    out.push_back(EncodableMap{{"stream_id", i + 1},
                               {"num", i + 1},
                               {"name", std::string(nomes[i % 8]) + " " + std::to_string(i)},
                               {"category_name", pasta}});
  }
  return out;
}

// Keeps the list order, so comparing two results checks their order as well as their members.
std::vector<std::string> ids(const std::vector<ContentItem>& v) {
  std::vector<std::string> out;
  for (const auto& c : v) out.emplace_back(c.id());
  return out;
}

// Each test starts from 400 channels in 8 folders with no parental provider, so nothing is locked
// until comPin() hands over a state that blocks adult folders.
class RegrasDoAoVivoTest : public settings::test::ParentalTest {
 protected:
  void SetUp() override {
    settings::test::ParentalTest::SetUp();
    // The rebuild is asynchronous; without the wait the tests would read the sections before they
    // are filled.
    wait(indice.rebuildFrom(std::string("acc"), nullptr, nullptr, linhas(canais(400, 8)), {}, {}, {}));
    adultos.definirEstado(estadoParentalDe(nullptr));
  }
  // The plain rule: folder, then the hidden categories, then every filter token.
  std::vector<ContentItem> referencia(std::string_view pasta, const std::string& filtro,
                                      const catalogue::KeySet& favoritas, bool ocultarAdulto) {
    // Worked out afresh on every call with nothing kept between calls, so a stale or wrongly
    // narrowed result in CanaisDaPasta shows up as a difference.
    std::vector<ContentItem> base;
    if (pasta == kPastaFavoritas) {
      // Walks the catalogue and not the favourites set: the result follows catalogue order, and an
      // id without a channel, such as 77777, drops out.
      for (const auto& c : indice.channels())
        if (favoritas.contains(c.id())) base.push_back(c);
    } else if (const auto* s = secaoDaPasta(indice.channelSections(), pasta)) {
      base = s->items;
    } else {
      // Reached for the root and also for a key that matches no section, such as "canal:Sumiu",
      // which therefore lists every channel.
      base = indice.channels();
    }
    const auto tokens = filterTokens(filtro);
    const std::vector<std::string_view> vistas(tokens.begin(), tokens.end());
    std::vector<ContentItem> out;
    for (const auto& c : base) {
      // Compares the category name directly instead of asking the memoised adult test, so the
      // expected list does not depend on the code being checked.
      if (ocultarAdulto && c.categoryDisplayName() == "Adultos XXX") continue;
      // The name is normalised before matching, which lets "NOTICIAS 1" find "Notícias 16" despite
      // case and accent. A blank filter has to let every channel through.
      if (catalogue::matchesSearchTokens(catalogue::normalizeSearchText(c.name()), vistas)) out.push_back(c);
    }
    return out;
  }
  // Creates the PIN, switches control and adult blocking on, and only then gives the state to
  // adultos. A later change to the provider needs another definirEstado, as the switched-off case
  // in the adult folder test does.
  std::shared_ptr<settings::ParentalControlProvider> comPin() {
    auto p = start();
    EXPECT_TRUE(wait(p->createPin("0427")));
    wait(p->setEnabled(true));
    wait(p->setBlockAdult(true));
    adultos.definirEstado(estadoParentalDe(p.get()));
    return p;
  }

  CatalogIndex indice{nullptr};
  TesteAdultoMemorizado adultos;
  // The empty set of unlocked folders. Entries are folder titles such as "Adultos XXX", not
  // section keys.
  PastasDesbloqueadas nenhuma;
  catalogue::KeySet favoritas{{"9", "2", "25", "30", "77777"}};  // 25 and 30 are adult; 77777 is gone
};

// A remembered key can outlive its folder, so an unknown key, an empty one or a bare title has to
// fall back to the root instead of giving an empty page.
TEST_F(RegrasDoAoVivoTest, FolderKeysResolveToTheRootUnlessFavouritesOrAnExistingSection) {
  const auto& secoes = indice.channelSections();
  ASSERT_EQ(secoes.size(), 8u);
  const std::string chave = secoes[2].key;
  struct Caso {
    std::string pasta;
    std::string efetiva;
  };
  const Caso casos[] = {{"__raiz__", "__raiz__"},         {"__favoritas__", "__favoritas__"}, {chave, chave},
                        {"canal:Sumiu", "__raiz__"},      {"", "__raiz__"},
                        {secoes[2].title, "__raiz__"}};  // a name is not a key
  for (const auto& c : casos) EXPECT_EQ(pastaEfetiva(c.pasta, secoes), c.efetiva) << c.pasta;
  // Spaces alone count as no filter, so the root still shows its folders. One real letter turns
  // the root into a channel list, and inside a folder the folder list is not shown even without a
  // filter.
  EXPECT_TRUE(mostraListaDePastas("__raiz__", "   "));
  EXPECT_FALSE(mostraListaDePastas("__raiz__", " a"));
  EXPECT_FALSE(mostraListaDePastas(chave, ""));
}

TEST_F(RegrasDoAoVivoTest, ChannelsOfEachFolderAndTheRootFilterMatchThePlainRule) {
  // One cache serves all 24 folder and filter pairs in turn, so a result kept for one pair and
  // wrongly reused for another would fail here.
  CanaisDaPasta canaisDaPasta;
  const auto& secoes = indice.channelSections();
  const std::string pastas[] = {"__raiz__", "__favoritas__", secoes[1].key, "canal:Sumiu"};
  for (const std::string& pasta : pastas)
    for (const std::string filtro : {"", "no", "NOTICIAS 1", "música 3", "zzz", "  "}) {
      SCOPED_TRACE(pasta + " / " + filtro);
      auto lista = canaisDaPasta.canais(indice, pasta, filtro, favoritas, adultos, nenhuma);
      EXPECT_EQ(ids(*lista), ids(referencia(pasta, filtro, favoritas, false)));
    }
  // Favourites in catalogue order, without the id the catalogue no longer has.
  EXPECT_EQ(ids(*canaisDaPasta.canais(indice, "__favoritas__", "", favoritas, adultos, nenhuma)),
            (std::vector<std::string>{"2", "9", "25", "30"}));
  // The filter at the root reaches every folder.
  auto raiz = canaisDaPasta.canais(indice, "__raiz__", "noticias", favoritas, adultos, nenhuma);
  // Every folder holds at least one "Notícias" channel, so the categories found must number 8, the
  // adult one included because nothing is hidden here.
  std::set<std::string> categorias;
  for (const auto& c : *raiz) categorias.emplace(c.categoryDisplayName());
  EXPECT_EQ(categorias.size(), 8u);
}

// Watches the cache through two figures: how many channels it has examined in total and how many
// results it keeps. The total only grows, so each check adds the cost expected of the latest call.
TEST_F(RegrasDoAoVivoTest, KeptResultsAreSharedNarrowedBoundedAndDroppedWithTheIndexRevision) {
  CanaisDaPasta canaisDaPasta(4);
  // Unfiltered with nothing hidden: the index's own vector, no copy and nothing examined.
  auto tudo = canaisDaPasta.canais(indice, "__raiz__", "", favoritas, adultos, nenhuma);
  // The same data pointer proves that the list is shared with the index; equal contents would not
  // tell it from a copy.
  EXPECT_EQ(tudo->data(), indice.channels().data());
  EXPECT_EQ(CacheAccess::examined(canaisDaPasta), 0u);

  auto n = canaisDaPasta.canais(indice, "__raiz__", "no", favoritas, adultos, nenhuma);
  EXPECT_EQ(CacheAccess::examined(canaisDaPasta), 400u);
  // A longer filter (and one with another word) works through the kept result only.
  auto noti = canaisDaPasta.canais(indice, "__raiz__", "noti", favoritas, adultos, nenhuma);
  // Every channel that matches "noti" also matches "no", so walking the n->size() channels already
  // found is enough.
  EXPECT_EQ(CacheAccess::examined(canaisDaPasta), 400u + n->size());
  auto noti1 = canaisDaPasta.canais(indice, "__raiz__", "noti 1", favoritas, adultos, nenhuma);
  EXPECT_EQ(CacheAccess::examined(canaisDaPasta), 400u + n->size() + noti->size());
  EXPECT_EQ(ids(*noti1), ids(referencia("__raiz__", "noti 1", favoritas, false)));
  // Back to a kept filter: the same list, nothing examined.
  const auto antes = CacheAccess::examined(canaisDaPasta);
  // Compares the shared pointers, not the contents: the kept list itself must come back.
  EXPECT_EQ(canaisDaPasta.canais(indice, "__raiz__", "no", favoritas, adultos, nenhuma), n);
  EXPECT_EQ(CacheAccess::examined(canaisDaPasta), antes);
  // A shorter filter is not narrowed from a longer one.
  auto o = canaisDaPasta.canais(indice, "__raiz__", "o", favoritas, adultos, nenhuma);
  EXPECT_EQ(ids(*o), ids(referencia("__raiz__", "o", favoritas, false)));
  // The result for "no" may lack channels that "o" admits, so the whole catalogue of 400 has to be
  // examined again.
  EXPECT_EQ(CacheAccess::examined(canaisDaPasta), antes + 400u);

  // Ten more distinct filters overflow the limit of 4 results given to the constructor, so older
  // ones must have been dropped.
  for (int i = 0; i < 10; ++i) canaisDaPasta.canais(indice, "__raiz__", "n" + std::to_string(i), favoritas, adultos, nenhuma);
  EXPECT_EQ(CacheAccess::kept(canaisDaPasta), 4u);
  // Bounded by the channels the copies hold too.
  CanaisDaPasta poucos(24, 300);
  for (const char* f : {"no", "o", "e", "s", "i"}) poucos.canais(indice, "__raiz__", f, favoritas, adultos, nenhuma);
  // The check allows 400 and not 300 because a single result can hold as many channels as the
  // catalogue has. Fewer than five kept results then shows that at least one of the five filters
  // was dropped.
  EXPECT_LE(CacheAccess::keptItems(poucos), 400u);
  EXPECT_LT(CacheAccess::kept(poucos), 5u);

  // A new build of the index (another list) is a new base.
  wait(indice.rebuildFrom(std::string("acc"), nullptr, nullptr, linhas(canais(40, 4)), {}, {}, {}));
  auto novo = canaisDaPasta.canais(indice, "__raiz__", "no", favoritas, adultos, nenhuma);
  EXPECT_EQ(ids(*novo), ids(referencia("__raiz__", "no", favoritas, false)));
  // A change of the favourite ids is a new favourites list.
  catalogue::KeySet outras{{"1"}};
  EXPECT_EQ(ids(*canaisDaPasta.canais(indice, "__favoritas__", "", outras, adultos, nenhuma)),
            std::vector<std::string>{"1"});
}

// Runs one cache through locked, unlocked and switched-off states. The filters and favourites
// repeat while the hidden categories change, so a result kept under one state must not answer for
// another.
TEST_F(RegrasDoAoVivoTest, AdultFolderIsLockedAndItsChannelsHiddenEverywhereUntilUnlocked) {
  auto p = comPin();
  CanaisDaPasta canaisDaPasta;
  const auto& secoes = indice.channelSections();
  const auto adulta = std::find_if(secoes.begin(), secoes.end(), [](const auto& s) { return s.title == "Adultos XXX"; });
  // Has to stop the test when the section is missing, because adulta is dereferenced further down.
  ASSERT_NE(adulta, secoes.end());
  EXPECT_TRUE(pastaBloqueada(adultos, "Adultos XXX", nenhuma));
  EXPECT_FALSE(pastaBloqueada(adultos, "Pasta 1", nenhuma));
  for (const std::string pasta : {"__raiz__", "__favoritas__"})
    for (const std::string filtro : {"", "no"}) {
      SCOPED_TRACE(pasta + " / " + filtro);
      // With the folder locked, the favourites shrink from 2, 9, 25 and 30 to 2 and 9.
      EXPECT_EQ(ids(*canaisDaPasta.canais(indice, pasta, filtro, favoritas, adultos, nenhuma)),
                ids(referencia(pasta, filtro, favoritas, true)));
    }
  const ContentItem canalAdulto = adulta->items.front();
  // A locked folder is not opened through one of its channels; the caller is sent to the root
  // instead.
  EXPECT_EQ(pastaDoCanal(canalAdulto, secoes, adultos, nenhuma), "__raiz__");

  // Unlocked on this page: shown again, and its channels open their folder.
  const PastasDesbloqueadas aberta{"Adultos XXX"};
  EXPECT_FALSE(pastaBloqueada(adultos, "Adultos XXX", aberta));
  EXPECT_EQ(ids(*canaisDaPasta.canais(indice, "__raiz__", "no", favoritas, adultos, aberta)),
            ids(referencia("__raiz__", "no", favoritas, false)));
  EXPECT_EQ(pastaDoCanal(canalAdulto, secoes, adultos, aberta), adulta->key);

  // Control switched off: nothing locked, the same cache gives the full lists.
  wait(p->setEnabled(false));
  // adultos is handed the state again after the switch; the favourites then give all four existing
  // channels, even though the PIN still exists.
  adultos.definirEstado(estadoParentalDe(p.get()));
  EXPECT_FALSE(pastaBloqueada(adultos, "Adultos XXX", nenhuma));
  EXPECT_EQ(canaisDaPasta.canais(indice, "__favoritas__", "", favoritas, adultos, nenhuma)->size(), 4u);
}

TEST_F(RegrasDoAoVivoTest, ChannelFolderIsTheFirstSectionOfItsCategoryOrTheRoot) {
  const auto& secoes = indice.channelSections();
  // Takes the last channel of each section, so the answer has to come from its category and not
  // from being first in the folder. The adult section gives its own key too, since nothing is
  // locked in this test.
  for (const auto& s : secoes) EXPECT_EQ(pastaDoCanal(s.items.back(), secoes, adultos, nenhuma), s.key) << s.title;
  // A channel of another catalogue whose category this one lacks.
  CatalogIndex outro(nullptr);
  wait(outro.rebuildFrom(std::string("b"), nullptr, nullptr,
                         linhas({EncodableMap{{"stream_id", 5}, {"name", "X"}, {"category_name", "Nenhuma Daqui"}}}), {},
                         {}, {}));
  // This catalogue also has a channel with id 5, yet the answer is the root: the folder is found
  // by category, not by id.
  EXPECT_EQ(pastaDoCanal(outro.channels()[0], secoes, adultos, nenhuma), "__raiz__");
}

// The entries are the favourites followed by the sections in index order, so section i sits at
// entry i + 1. A locked folder stays in the list with its lock mark and its full count.
TEST_F(RegrasDoAoVivoTest, FolderListPutsFavouritesFirstAndMarksLocksAndThePlayingFolder) {
  comPin();
  const auto& secoes = indice.channelSections();
  const ContentItem tocando = secoes[5].items[0];
  // The favourites count and whether the playing channel is a favourite are passed in, not worked
  // out from the favoritas set, which is why 3 comes back unchanged.
  auto entradas = entradasDasPastas(nullptr, secoes, 3, &tocando, true, adultos, nenhuma);
  ASSERT_EQ(entradas.size(), secoes.size() + 1);
  EXPECT_TRUE(entradas[0].favoritas);
  EXPECT_EQ(entradas[0].chave, "__favoritas__");
  EXPECT_EQ(entradas[0].contagem, 3u);
  EXPECT_TRUE(entradas[0].tocandoAqui);
  for (std::size_t i = 0; i < secoes.size(); ++i) {
    const auto& e = entradas[i + 1];
    EXPECT_EQ(e.chave, secoes[i].key);
    EXPECT_EQ(e.contagem, secoes[i].items.size());
    EXPECT_EQ(e.bloqueada, secoes[i].title == "Adultos XXX");
    // The playing channel marks two entries: its own folder here and the favourites above, because
    // it was passed as a favourite.
    EXPECT_EQ(e.tocandoAqui, i == 5);
  }
  // Without favourites their entry is left out, so the first entry is already a section, whose key
  // starts with "canal:".
  EXPECT_TRUE(entradasDasPastas(nullptr, secoes, 0, nullptr, false, adultos, nenhuma)[0].chave.starts_with("canal:"));
}

TEST(RegrasDoAoVivoZapTest, StepsWrapAndWithoutSelectionMinusOneLandsOnTheSecondToLast) {
  CatalogIndex indice(nullptr);
  std::vector<ContentItem> cinco, um;
  {
    auto rows = linhas(canais(5, 1));
    for (std::size_t i = 0; i < 5; ++i) cinco.emplace_back(catalogue::TipoDeItem::canal, rows, i);
    // A copy of the third channel, with id 3. It equals cinco[2] but lives at another address,
    // which the last zap case relies on.
    um.push_back(cinco[2]);
  }
  struct Caso {
    const std::vector<ContentItem>* lista;
    const ContentItem* selecionado;
    int passo;
    std::optional<std::size_t> alvo;
  };
  // A selection that is absent or not in the list acts like position -1: a step of +1 gives 0, and
  // a step of -1 gives -2, which wraps to 3 in a list of five. The last case finds um[0] in cinco
  // by equality at position 2, so one step back is 1.
  const Caso casos[] = {
      {&cinco, nullptr, +1, 0},     {&cinco, nullptr, -1, 3},     {&cinco, &cinco[0], -1, 4},
      {&cinco, &cinco[4], +1, 0},   {&cinco, &cinco[2], +1, 3},   {&cinco, &cinco[2], -1, 1},
      {&um, nullptr, +1, 0},        {&um, nullptr, -1, 0},        {&um, &um[0], +1, 0},
      {&um, &cinco[0], -1, 0},      {&cinco, &um[0], -1, 1},
  };
  const std::vector<ContentItem> vazia;
  int n = 0;
  for (const auto& c : casos) EXPECT_EQ(alvoDoZap(*c.lista, c.selecionado, c.passo), c.alvo) << n++;
  // An empty list has no position to wrap to, so there is no target, with or without a selection.
  EXPECT_EQ(alvoDoZap(vazia, nullptr, 1), std::nullopt);
  EXPECT_EQ(alvoDoZap(vazia, &cinco[0], -1), std::nullopt);

  // The full-screen view starts on the selected channel, or on it put in front.
  auto dentro = inicioDaTelaCheia(cinco, &cinco[3]);
  ASSERT_TRUE(dentro);
  EXPECT_EQ(dentro->indice, 3u);
  EXPECT_EQ(dentro->canais.size(), 5u);
  // Channel 1 is not in the one-channel list, so it is put before channel 3 and the view starts at
  // index 0.
  auto fora = inicioDaTelaCheia(um, &cinco[0]);
  ASSERT_TRUE(fora);
  EXPECT_EQ(fora->indice, 0u);
  EXPECT_EQ(ids(fora->canais), (std::vector<std::string>{"1", "3"}));
  // With nothing selected there is no channel to start on, so no start is returned.
  EXPECT_FALSE(inicioDaTelaCheia(cinco, nullptr));
}

TEST(RegrasDoAoVivoLayoutTest, RevealOffsetAndWidths) {
  struct Offset {
    std::size_t indice;
    double janela, maximo, esperado;
  };
  // The offset stays between 0 and the list's maximum: row 100 stops at 5000, row 3 is near enough
  // to the top to stay at 0, and a list that cannot scroll gives 0 for row 10.
  for (const auto& c : {Offset{0, 600, 5000, 0}, Offset{10, 600, 5000, 460}, Offset{100, 600, 5000, 5000},
                        Offset{3, 600, 5000, 0}, Offset{10, 600, 0, 0}})
    EXPECT_DOUBLE_EQ(liveListScrollOffset(c.indice, c.janela, c.maximo), c.esperado) << c.indice;
  struct Largura {
    double w, lateral;
  };
  // Each breakpoint belongs to the wider step: 3000 gives 520 while 2999 still gives 460, and
  // below 1300 the panel stays at 340.
  for (const auto& c : {Largura{3000, 520}, Largura{2999, 460}, Largura{2200, 460}, Largura{2199, 400},
                        Largura{1300, 400}, Largura{1299, 340}, Largura{600, 340}})
    EXPECT_EQ(larguraDoPainelAoVivo(c.w), c.lateral) << c.w;
  // 1360 less the panel's 400 leaves 960, and another 56 goes to spacing, giving 904. When the
  // panel is wider than the window the width stops at 0 instead of going negative.
  EXPECT_DOUBLE_EQ(larguraDaColunaAoVivo(1360, 820, 400), 904);
  EXPECT_DOUBLE_EQ(larguraDaColunaAoVivo(300, 820, 340), 0);
  EXPECT_DOUBLE_EQ(larguraDaColunaAoVivo(3840, 1000, 520), 1170);  // 1.17 x H
  // 1.17 x 600 is 702, below the floor of 1100 that the height limit keeps, so a low but wide
  // window still gets 1100.
  EXPECT_DOUBLE_EQ(larguraDaColunaAoVivo(3840, 600, 520), 1100);
}

TEST(RegrasDoAoVivoNavegacaoTest, WatchingAndBackRulesFollowSectionPagesAndPlayers) {
  struct Caso {
    bool aoVivo, semPaginas;
    int players;
    bool visivel;
  };
  // The page counts as visible only when its section is chosen, no page lies over it and no player
  // is open; a single player is enough to hide it.
  for (const auto& c : {Caso{true, true, 0, true}, Caso{false, true, 0, false}, Caso{true, false, 0, false},
                        Caso{true, true, 1, false}, Caso{true, true, 2, false}})
    EXPECT_EQ(paginaAoVivoVisivel(c.aoVivo, c.semPaginas, c.players), c.visivel);
  EXPECT_TRUE(assistindoAoVivo(true, true, true));
  EXPECT_FALSE(assistindoAoVivo(false, true, true));
  EXPECT_FALSE(assistindoAoVivo(true, false, true));  // selected, paused
  EXPECT_FALSE(assistindoAoVivo(true, true, false));
  // Back is taken over inside a folder, favourites included, and left alone at the root or when
  // the first flag is off.
  EXPECT_TRUE(interceptaVoltarAoVivo(true, "canal:X"));
  EXPECT_TRUE(interceptaVoltarAoVivo(true, "__favoritas__"));
  EXPECT_FALSE(interceptaVoltarAoVivo(true, "__raiz__"));
  EXPECT_FALSE(interceptaVoltarAoVivo(false, "canal:X"));
}

TEST(RegrasDoAoVivoTeclasTest, KeysAreIgnoredInTheFieldOnReleaseAndOnRepeatButPaging) {
  using T = TeclaAoVivo;
  using A = AcaoAoVivo;
  struct Caso {
    T tecla;
    bool soltura, repeticao, campo, raiz;
    A acao;
  };
  // Paging goes on while the key is held, but F, M and Escape ignore repeats so that holding them
  // does not toggle again and again. Releases and keys typed in the field do nothing, and Escape
  // acts only inside a folder.
  const Caso casos[] = {
      {T::pageUp, false, false, false, true, A::zaparMais},   {T::pageDown, false, true, false, true, A::zaparMenos},
      {T::pageUp, false, true, false, false, A::zaparMais},   {T::pageUp, true, false, false, false, A::nada},
      {T::pageUp, false, false, true, false, A::nada},        {T::f, false, false, false, true, A::telaCheia},
      {T::f, false, true, false, true, A::nada},              {T::m, false, false, false, true, A::alternarMudo},
      {T::m, false, false, true, true, A::nada},              {T::escape, false, false, false, true, A::nada},
      {T::escape, false, false, false, false, A::voltarParaRaiz}, {T::escape, false, true, false, false, A::nada},
      {T::outra, false, false, false, false, A::nada},
  };
  int n = 0;
  for (const auto& c : casos) EXPECT_EQ(acaoDaTeclaAoVivo(c.tecla, c.soltura, c.repeticao, c.campo, c.raiz), c.acao) << n++;
}

}  // namespace
}  // namespace narvo::browse
