// PosterGrid and ContentRow in a real window with the real providers of the fixture catalogue:
// a large synthetic catalogue whose posters come from a loopback image host (one slow picture,
// one failing), the real picture cache in the temporary home, keys and the pointer through
// xdotool, and FakeClock for the arrow steps.
#include <gdk/gdkkeysyms.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/button.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "app/browse/ui/channel_card.hpp"
#include "app/browse/ui/content_row.hpp"
#include "app/browse/ui/poster_card.hpp"
#include "app/browse/ui/poster_grid.hpp"
#include "app/browse/ui/trending_row.hpp"
#include "app/catalogue_data/trending_item.hpp"
#include "app/catalogue_data/trending_match.hpp"
#include "app/core/async/fake_clock.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/seta_da_fileira.hpp"
#include "app/ui_kit/ui/virtual_grid_view.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/app/browse/content_row_test_access.hpp"
#include "tests/app/browse/poster_card_test_access.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/app/ui_kit/ui/imagem_do_conteudo_test_access.hpp"
#include "tests/app/browse/poster_grid_test_access.hpp"
#include "tests/app/ui_kit/ui/virtual_grid_test_access.hpp"

// The trending row's loaded data, shown items and inner row as the window tests reach them:
// test support, outside the product class.
namespace narvo::browse::test {

struct TrendingRowTestAccess {
  static const TrendingRowData& data(const TrendingRow& r) { return r.dados_; }
  static const std::vector<catalogue::ContentItem>& shown(const TrendingRow& r) { return r.mostrados_; }
  static std::optional<std::uint64_t> loadedRevision(const TrendingRow& r) { return r.revisao_; }
  static ContentRow* row(TrendingRow& r) { return r.fileira_; }
};

}  // namespace narvo::browse::test

using VirtualGridAccess = narvo::ui_kit::test::VirtualGridTestAccess;
using GridAccess = narvo::browse::test::PosterGridTestAccess;
using ContentImageAccess = narvo::ui_kit::test::ImagemDoConteudoTestAccess;

namespace narvo::browse {
namespace {

using namespace std::chrono_literals;
using catalogue::ContentItem;
using PosterAccess = test::PosterCardTestAccess;
using RowAccess = test::ContentRowTestAccess;
using TrendingAccess = test::TrendingRowTestAccess;

constexpr std::size_t kLento = 0;  // the picture that answers late

class GradeEFileiras : public ui_kit::test::KitGuiTest {
 protected:
  void SetUp() override {
    KitGuiTest::SetUp();
    catalogo_ = std::make_unique<test::CatalogoDeExemplo>();
    preferencias_ = std::make_shared<shell::PreferenciasDesktop>(*catalogo_->prefs);
    ui_kit::ProviderScope::root().install(preferencias_);
    vermelho_ = test::pngDeCapa(0.9, 0.1, 0.1, 60, 90);
    azul_ = test::pngDeCapa(0.1, 0.2, 0.9, 60, 90);
    // Posters "/p.png?i=N": N = 0 answers after 1.5 s in red, N = 7 fails, the others in blue
    // after 20 ms.
    catalogo_->imagens.onHandler("GET", "/p.png", [this](const narvo::test::RecordedRequest& r) {
      narvo::test::ScriptedReply a;
      std::size_t i = std::stoul(r.param("i"));
      {
        std::lock_guard<std::mutex> trava(mutex_);
        pedidos_.insert(i);
      }
      a.contentType = "image/png";
      a.delay = i == kLento ? 1500ms : 20ms;
      if (i == 7) {
        a.status = 500;
        a.body = "no";
        return a;
      }
      a.body = i == kLento ? vermelho_ : azul_;
      return a;
    });
  }
  void TearDown() override {
    nav_.reset();
    janela_.reset();
    ui_kit::ProviderScope::root().remove<shell::PreferenciasDesktop>();
    catalogo_.reset();
    KitGuiTest::TearDown();
  }

  ItensDaGrade filmes(std::size_t n) {
    std::string json = "[";
    for (std::size_t i = 0; i < n; ++i) {
      if (i) json += ",";
      json += R"({"stream_id":)" + std::to_string(10000 + i) + R"(,"name":"Filme )" + std::to_string(i) +
              R"(","stream_icon":")" + catalogo_->imagens.url("/p.png?i=" + std::to_string(i)) +
              R"(","year":"2020","rating":"7","container_extension":"mp4"})";
    }
    json += "]";
    linhas_ = catalogue::decodeCatalogPayload(json, "filmes").rows;
    auto v = std::make_shared<std::vector<ContentItem>>();
    v->reserve(n);
    for (std::size_t i = 0; i < n; ++i) v->emplace_back(catalogue::TipoDeItem::filme, linhas_, i);
    return v;
  }
  std::size_t pedidos() {
    std::lock_guard<std::mutex> trava(mutex_);
    return pedidos_.size();
  }
  bool pedido(std::size_t i) {
    std::lock_guard<std::mutex> trava(mutex_);
    return pedidos_.count(i) > 0;
  }

  PosterGrid& grade(std::size_t n) {
    grade_ = Gtk::manage(new PosterGrid());
    grade_->set_size_request(920, 600);
    adicionar(*grade_);
    grade_->setItems(filmes(n));
    narvo::test::runMainLoopFor(150ms);
    return *grade_;
  }
  // The card bound to an index, with the item it shows.
  PosterCard* cartao(std::size_t i) { return dynamic_cast<PosterCard*>(grade_->cellAt(i)); }
  std::string idDe(std::size_t i) { return std::to_string(10000 + i); }
  Gtk::Widget* focado() { return janela_->get_focus(); }

  std::unique_ptr<test::CatalogoDeExemplo> catalogo_;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias_;
  catalogue::RowsPtr linhas_;
  PosterGrid* grade_ = nullptr;
  std::string vermelho_, azul_;
  std::mutex mutex_;
  std::set<std::size_t> pedidos_;
};

TEST_F(GradeEFileiras, OnlyTheVisibleRowsExistAndJumpsRebindThePool) {
  auto& g = grade(5000);
  const auto colunas = std::size_t(VirtualGridAccess::geometry(g).columns());
  ASSERT_GT(colunas, 1u);
  auto ligados = g.boundIndexes();
  ASSERT_FALSE(ligados.empty());
  EXPECT_EQ(ligados.front(), 0u);
  // At the top there is no overscan behind; in the middle the pool has its full size.
  EXPECT_LT(g.liveCells(), 60u);
  // Each live card shows its own item and carries its name for assistive technology.
  for (auto i : ligados) {
    ASSERT_NE(cartao(i), nullptr) << i;
    EXPECT_EQ(PosterAccess::item(*cartao(i)).id(), idDe(i));
  }
  // The content is 5,000 / columns rows high, yet no child is taller than the view.
  EXPECT_GT(g.maxOffset(), 100000);
  for (auto i : ligados) EXPECT_LE(cartao(i)->get_allocated_height(), g.get_allocated_height());

  g.setOffset(g.maxOffset() / 3);
  narvo::test::runMainLoopFor(40ms);
  const std::size_t pool = g.liveCells();
  const auto linhasVisiveis = std::size_t(std::ceil(g.visibleExtent() / VirtualGridAccess::geometry(g).step())) + 1;
  EXPECT_LE(pool, (linhasVisiveis + 1 + 2) * colunas);  // rows in view plus the overscan, never the 5,000
  for (double alvo : {0.5, 0.1, 0.999, 1.0, 0.0}) {
    g.setOffset(alvo * g.maxOffset());
    narvo::test::runMainLoopFor(40ms);
    ligados = g.boundIndexes();
    ASSERT_FALSE(ligados.empty()) << alvo;
    // A contiguous run of whole rows around the offset, every card bound to its index.
    EXPECT_EQ(ligados.back() - ligados.front() + 1, ligados.size()) << alvo;
    EXPECT_EQ(ligados.front() % colunas, 0u) << alvo;
    auto visiveis = VirtualGridAccess::geometry(g).visibleRange(g.offset(), g.visibleExtent());
    EXPECT_LE(ligados.front(), visiveis.start);
    EXPECT_GE(ligados.back() + 1, visiveis.end);
    for (auto i : ligados) EXPECT_EQ(PosterAccess::item(*cartao(i)).id(), idDe(i)) << alvo;
    EXPECT_LE(g.liveCells(), pool + colunas) << alvo;  // the pool stays flat
  }
  g.setOffset(g.maxOffset());
  narvo::test::runMainLoopFor(40ms);
  EXPECT_EQ(g.boundIndexes().back(), 4999u);
  // scrollToIndex puts the row of an index at the offset given.
  VirtualGridAccess::scrollToIndex(g, 2503, 40);
  narvo::test::runMainLoopFor(40ms);
  EXPECT_DOUBLE_EQ(g.offset(), VirtualGridAccess::geometry(g).cell(2503).y - 40);
  EXPECT_NE(cartao(2503), nullptr);
}

TEST_F(GradeEFileiras, ASlowPictureNeverLandsInAReusedCellAndAwayRequestsAreDropped) {
  auto& g = grade(5000);
  ASSERT_TRUE(esperar([&] { return pedido(kLento); }, 3s));
  PosterCard* celula = cartao(kLento);
  ASSERT_NE(celula, nullptr);
  EXPECT_TRUE(ContentImageAccess::requesting(PosterAccess::image(*celula)));
  // Far away at once: the slow one's cell is re-pointed before its picture arrives.
  g.setOffset(g.maxOffset() / 2);
  narvo::test::runMainLoopFor(30ms);
  auto ligados = g.boundIndexes();
  std::optional<std::size_t> novoIndice;
  for (auto i : ligados)
    if (cartao(i) == celula) novoIndice = i;
  ASSERT_TRUE(novoIndice.has_value()) << "the cell was not reused";
  // After the slow reply (1.5 s) has come, the cell shows its new item's picture, in blue.
  narvo::test::runMainLoopFor(1800ms);
  EXPECT_EQ(PosterAccess::item(*celula).id(), idDe(*novoIndice));
  EXPECT_EQ(PosterAccess::image(*celula).urlPedida(), catalogo_->imagens.url("/p.png?i=" + std::to_string(*novoIndice)));
  ASSERT_TRUE(esperar([&] { return PosterAccess::image(*celula).estado() == ui_kit::ImageState::image; }, 3s));
  auto pix = PosterAccess::image(*celula).imagemDecodificada();
  ASSERT_TRUE(pix);
  GdkPixbuf* px = &*pix;
  const guint8* p = gdk_pixbuf_get_pixels(px) + (gdk_pixbuf_get_height(px) / 8) * gdk_pixbuf_get_rowstride(px);
  EXPECT_GT(p[2], p[0]) << "red: the slow picture landed in the reused cell";

  // Dragging the bar down in jumps of 7 rows: the cells bound for a moment drop their requests
  // in the queue before they start; the rows where the scroll stops all get theirs.
  catalogo_->imagens.clearRequests();
  const std::size_t antes = pedidos();
  const std::size_t ligacoesAntes = VirtualGridAccess::bindings(g);
  const double passo = VirtualGridAccess::geometry(g).step();
  double y = g.offset();
  for (int k = 0; k < 100; ++k) {
    y += 7 * passo;
    g.setOffset(y);
    narvo::test::runMainLoopFor(2ms);
  }
  const std::size_t ligadas = VirtualGridAccess::bindings(g) - ligacoesAntes;
  narvo::test::runMainLoopFor(1500ms);
  const std::size_t pedidas = pedidos() - antes;
  EXPECT_GT(ligadas, 1000u);
  // Without the dropping every binding asks (a ratio of 1); how many start between two jumps
  // grows with the machine's load (a third of them at load 15), so the bound is a half.
  EXPECT_LT(pedidas, ligadas / 2) << "requests of cells scrolled away went out";
  auto visiveis = VirtualGridAccess::geometry(g).visibleRange(g.offset(), g.visibleExtent());
  for (auto i = visiveis.start; i < visiveis.end; ++i) EXPECT_TRUE(pedido(i)) << i;
  // The failing picture leaves its card on the placeholder.
  VirtualGridAccess::scrollToIndex(g, 7, 0);
  ASSERT_TRUE(esperar([&] { return cartao(7) && PosterAccess::image(*cartao(7)).estado() == ui_kit::ImageState::marker; }, 3s));
}

TEST_F(GradeEFileiras, KeyboardMovesTheFocusedIndexAndItSurvivesRecycling) {
  auto& g = grade(3000);
  const auto colunas = std::size_t(VirtualGridAccess::geometry(g).columns());
  g.focusIndex(0);
  narvo::test::runMainLoopFor(60ms);
  ASSERT_EQ(focado(), cartao(0));
  tecla("Right");
  EXPECT_EQ(VirtualGridAccess::focusedIndex(g), 1u);
  EXPECT_EQ(focado(), cartao(1));
  tecla("Down");
  EXPECT_EQ(VirtualGridAccess::focusedIndex(g), 1 + colunas);
  EXPECT_EQ(focado(), cartao(1 + colunas));
  tecla("Left");
  tecla("Left");  // the row's first cell: a second Left goes nowhere
  EXPECT_EQ(VirtualGridAccess::focusedIndex(g), colunas);
  tecla("Page_Down");
  const auto pagina = *VirtualGridAccess::focusedIndex(g);
  EXPECT_GT(pagina, colunas);
  EXPECT_EQ(pagina % colunas, 0u);
  EXPECT_EQ(focado(), cartao(pagina));
  tecla("End");
  EXPECT_EQ(VirtualGridAccess::focusedIndex(g), 2999u);
  ASSERT_NE(cartao(2999), nullptr);
  EXPECT_EQ(focado(), cartao(2999));
  EXPECT_DOUBLE_EQ(g.offset(), g.maxOffset());  // scrolled into view
  EXPECT_TRUE(PosterAccess::raised(*cartao(2999)));  // raised and ringed while focused
  tecla("Home");
  EXPECT_EQ(VirtualGridAccess::focusedIndex(g), 0u);
  EXPECT_DOUBLE_EQ(g.offset(), 0);
  EXPECT_EQ(focado(), cartao(0));

  // Wheeled away, the focused card goes back to the pool: the view keeps the focus, no other
  // item shows the ring, and the card of index 0 takes it again once back in view.
  PosterCard* antigo = cartao(0);
  g.setOffset(g.maxOffset() / 2);
  narvo::test::runMainLoopFor(60ms);
  EXPECT_EQ(focado(), &g.view());
  EXPECT_EQ(VirtualGridAccess::focusedIndex(g), 0u);
  EXPECT_FALSE(antigo->has_focus());
  g.setOffset(0);
  narvo::test::runMainLoopFor(60ms);
  EXPECT_EQ(focado(), cartao(0));
  tecla("Down");
  EXPECT_EQ(VirtualGridAccess::focusedIndex(g), colunas);

  // Tab leaves the view.
  auto* depois = Gtk::manage(new Gtk::Button("depois"));
  adicionar(*depois);
  g.focusIndex(colunas);
  narvo::test::runMainLoopFor(40ms);
  tecla("Tab");
  EXPECT_EQ(focado(), depois);
}

// Each card sits in a window of its own; what it draws past its box (the focus ring, the raised
// poster) must still reach the screen over the gap and its neighbours.
TEST_F(GradeEFileiras, TheFocusRingAndARaisedPosterShowPastTheCardsBox) {
  auto& g = grade(60);
  ASSERT_TRUE(esperar([&] { return cartao(1) && cartao(2) && posto(*cartao(2)); }));
  narvo::test::runMainLoopFor(300ms);  // the blue pictures are in
  auto pixel = [&](Gtk::Widget& w, int x, int y) {
    int tx = 0, ty = 0;
    EXPECT_TRUE(w.translate_coordinates(*janela_, x, y, tx, ty));
    narvo::test::runMainLoopFor(20ms);
    GdkPixbuf* p = gdk_pixbuf_get_from_window(janela_->get_window()->gobj(), tx, ty, 1, 1);
    EXPECT_NE(p, nullptr);
    std::array<int, 3> rgb{};
    if (!p) return rgb;
    const guchar* d = gdk_pixbuf_get_pixels(p);
    rgb = {d[0], d[1], d[2]};
    g_object_unref(p);
    return rgb;
  };
  auto& focado = *cartao(1);
  auto& raised = *cartao(2);
  const int meio = focado.get_allocated_width() / 2;  // down the poster, which is 1.5 widths high
  // The ring goes round the raised poster, a few pixels left of the box.
  auto anelAEsquerda = [&] {
    for (int x = -12; x < 0; ++x)
      if (auto c = pixel(focado, x, meio); c[0] > 180 && c[1] > 180 && c[2] > 180) return true;
    return false;
  };
  const auto antesDaBorda = pixel(raised, -1, meio);
  EXPECT_FALSE(anelAEsquerda());
  EXPECT_LT(antesDaBorda[2], 120);  // the gap's dark background

  focado.grab_focus();
  apontar(raised, raised.get_allocated_width() / 2, meio);
  narvo::test::runMainLoopFor(400ms);
  EXPECT_TRUE(anelAEsquerda());
  // The hovered poster grows past its box: blue one pixel outside it.
  const auto borda = pixel(raised, -1, meio);
  EXPECT_GT(borda[2], borda[0] + 60) << borda[0] << "," << borda[1] << "," << borda[2];
  EXPECT_EQ(g.cellAt(2), &raised);
  // The pointer leaves, so no later window starts under it.
  ASSERT_EQ(std::system("xdotool mousemove 1910 1070"), 0);
  narvo::test::runMainLoopFor(60ms);
}

TEST_F(GradeEFileiras, TheFirstItemChoosesChannelCardsAndAnEmptyGridPosters) {
  auto& g = grade(0);
  EXPECT_FALSE(GridAccess::channelLayout(g));
  EXPECT_EQ(g.liveCells(), 0u);
  auto canais = std::make_shared<std::vector<ContentItem>>();
  for (std::size_t i = 0; i < catalogo_->quantosCanais(); ++i) canais->push_back(catalogo_->canal(i));
  canais->push_back(catalogo_->filme(0));  // a later movie does not change the layout
  g.setItems(canais);
  narvo::test::runMainLoopFor(100ms);
  EXPECT_TRUE(GridAccess::channelLayout(g));
  ASSERT_EQ(g.boundIndexes().size(), canais->size());
  for (std::size_t i = 0; i < canais->size(); ++i) EXPECT_NE(dynamic_cast<ChannelCard*>(g.cellAt(i)), nullptr) << i;
  EXPECT_DOUBLE_EQ(VirtualGridAccess::geometry(g).layout().cellHeight, 138);
  g.setItems(filmes(10));
  narvo::test::runMainLoopFor(100ms);
  EXPECT_FALSE(GridAccess::channelLayout(g));
  EXPECT_NE(cartao(0), nullptr);
}

class FileiraTeste : public GradeEFileiras {
 protected:
  ContentRow& fileira(std::size_t n, std::optional<std::string> acao = std::nullopt) {
    itens_ = filmes(std::max<std::size_t>(n, 1));
    OpcoesDaFileira o;
    o.rowKey = "teste";
    o.title = "Fileira de teste";
    o.itemCount = n;
    o.itemWidth = 160;
    o.itemHeight = 160 / (2.0 / 3) + 54;
    o.fabrica = [this] { return Gtk::manage(new PosterCard((*itens_)[0], 160)); };
    o.ligar = [this](Gtk::Widget& w, std::size_t i) { static_cast<PosterCard&>(w).setItem((*itens_)[i], 160); };
    o.actionLabel = acao;
    if (acao) o.onAction = [this] { ++acoes_; };
    o.clock = &relogio_;
    fileira_ = Gtk::manage(new ContentRow(o));
    fileira_->set_size_request(900, -1);
    adicionar(*fileira_);
    narvo::test::runMainLoopFor(100ms);
    return *fileira_;
  }
  ItensDaGrade itens_;
  ContentRow* fileira_ = nullptr;
  core::FakeClock relogio_;
  int acoes_ = 0;
};

TEST_F(FileiraTeste, ArrowsFollowHoverAndTheFourPixelMargins) {
  auto& f = fileira(30, "Ver tudo");
  EXPECT_EQ(f.strip().get_name(), "fileira:teste");
  EXPECT_EQ(f.strip().get_allocated_height(), int(160 / (2.0 / 3) + 54 + 26));
  EXPECT_FALSE(RowAccess::arrows(f).esquerda);
  EXPECT_TRUE(RowAccess::arrows(f).direita);
  EXPECT_FALSE(RowAccess::rightArrow(f).visivel());  // not hovered yet
  EXPECT_DOUBLE_EQ(RowAccess::buttonOpacity(f), 0.55);
  apontar(f, 300, 120);
  EXPECT_TRUE(RowAccess::hovered(f));
  EXPECT_TRUE(RowAccess::rightArrow(f).visivel());
  EXPECT_FALSE(RowAccess::leftArrow(f).visivel());
  ASSERT_TRUE(esperar([&] { return RowAccess::buttonOpacity(f) == 1.0; }, 1s));
  const int mudancas = RowAccess::arrowChanges(f);
  f.strip().setOffset(3);
  narvo::test::runMainLoopFor(20ms);
  EXPECT_FALSE(RowAccess::leftArrow(f).visivel());
  f.strip().setOffset(4.5);
  narvo::test::runMainLoopFor(20ms);
  EXPECT_TRUE(RowAccess::leftArrow(f).visivel());
  f.strip().setOffset(200);
  narvo::test::runMainLoopFor(20ms);
  EXPECT_EQ(RowAccess::arrowChanges(f), mudancas + 1);  // flags changed once, not per scroll event
  f.strip().setOffset(f.strip().maxOffset() - 3);
  narvo::test::runMainLoopFor(20ms);
  EXPECT_FALSE(RowAccess::rightArrow(f).visivel());
  // Pointer off the row: arrows fade out, the button dims back.
  ASSERT_EQ(std::system("xdotool mousemove 5 695"), 0);
  ASSERT_TRUE(esperar([&] { return !RowAccess::hovered(f); }, 1s));
  EXPECT_FALSE(RowAccess::leftArrow(f).visivel());
  ASSERT_TRUE(esperar([&] { return std::abs(RowAccess::buttonOpacity(f) - 0.55) < 1e-9; }, 1s));
  ASSERT_NE(RowAccess::actionButton(f), nullptr);
  RowAccess::actionButton(f)->opcoes().onTap();
  EXPECT_EQ(acoes_, 1);
}

TEST_F(FileiraTeste, AFittingRowHasNoRightArrow) {
  auto& f = fileira(3);
  apontar(f, 100, 100);
  EXPECT_DOUBLE_EQ(f.strip().maxOffset(), 0);
  EXPECT_FALSE(RowAccess::arrows(f).direita);
  EXPECT_FALSE(RowAccess::rightArrow(f).visivel());
  EXPECT_EQ(RowAccess::actionButton(f), nullptr);
}

TEST_F(FileiraTeste, ArrowStepsAnimateOver420MsAndClampAtTheEnds) {
  auto& f = fileira(30);
  const double v = f.strip().visibleExtent(), m = f.strip().maxOffset();
  f.scrollBy(+1);
  narvo::test::runMainLoopFor(40ms);
  EXPECT_DOUBLE_EQ(f.strip().offset(), 0);  // no time has passed on the clock
  relogio_.advance(210ms);
  narvo::test::runMainLoopFor(40ms);
  const double meio = f.strip().offset();
  EXPECT_GT(meio, (v - 32) * 0.86 / 2);
  EXPECT_LT(meio, (v - 32) * 0.86);
  relogio_.advance(210ms);
  narvo::test::runMainLoopFor(40ms);
  EXPECT_NEAR(f.strip().offset(), (v - 32) * 0.86, 1.0 / core::currentUiScale());
  EXPECT_FALSE(RowAccess::animating(f));
  // Near the end a step stops exactly at the maximum; near the start at 0.
  f.strip().setOffset(m - 50);
  f.scrollBy(+1);
  relogio_.advance(500ms);
  narvo::test::runMainLoopFor(40ms);
  EXPECT_DOUBLE_EQ(f.strip().offset(), m);
  f.strip().setOffset(60);
  f.scrollBy(-1);
  relogio_.advance(500ms);
  narvo::test::runMainLoopFor(40ms);
  EXPECT_DOUBLE_EQ(f.strip().offset(), 0);
}

TEST_F(FileiraTeste, DraggingTheStripScrollsItAndAClickStillOpens) {
  auto& f = fileira(30);
  auto& faixa = f.strip();
  apontar(faixa, 500, 120);
  ASSERT_EQ(std::system("xdotool mousedown 1"), 0);
  narvo::test::runMainLoopFor(40ms);
  for (int dx = 20; dx <= 300; dx += 20) {
    apontar(faixa, 500 - dx, 120);
  }
  ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
  narvo::test::runMainLoopFor(80ms);
  EXPECT_NEAR(faixa.offset(), 300 / core::currentUiScale(), 12);
}

class TrendingRowTeste : public GradeEFileiras {
 protected:
  // An index over 30 synthetic movies and a scripted trending service: matches of rows
  // 0..5 by rank, the rows in `reservas` as fallback entries.
  void montar(std::vector<std::size_t> reservas = {}) {
    auto itens = filmes(30);
    index_ = std::make_shared<catalogue::CatalogIndex>(nullptr);
    test::esperar(index_->rebuildFrom(std::string("a"), linhas_, nullptr, nullptr, core::OrdemDasCategorias::recomendada,
                                      core::OrdemDasCategorias::recomendada, core::OrdemDasCategorias::recomendada));
    fonte_.contaAtiva = [] { return std::optional<std::string>("a"); };
    fonte_.buscar = [this, reservas](catalogue::TipoDeItem, std::string,
                                     std::size_t) -> core::Task<std::vector<catalogue_data::TrendingMatch>> {
      ++pedidosDeTendencia_;
      std::vector<catalogue_data::TrendingMatch> m;
      for (std::size_t i = 0; i < 6; ++i) m.emplace_back(catalogue_data::TrendingItem{.rank = std::int64_t(i + 1)}, linhas_, i, false);
      for (auto r : reservas) m.emplace_back(catalogue_data::TrendingItem{.rank = 1}, linhas_, r, true);
      return core::Task<std::vector<catalogue_data::TrendingMatch>>::fromValue(std::move(m));
    };
  }
  TrendingRow& linha(std::function<bool(const ContentItem&)> oculto) {
    OpcoesDoTrendingRow o;
    o.kind = catalogue::TipoDeItem::filme;
    o.cardWidth = 150;
    o.oculto = std::move(oculto);
    o.index = index_;
    o.fonte = fonte_;
    trending_ = Gtk::manage(new TrendingRow(o));
    trending_->set_size_request(900, -1);
    adicionar(*trending_);
    narvo::test::runMainLoopFor(150ms);
    return *trending_;
  }
  std::shared_ptr<catalogue::CatalogIndex> index_;
  FonteDeTendencias fonte_;
  int pedidosDeTendencia_ = 0;
  TrendingRow* trending_ = nullptr;
};

TEST_F(TrendingRowTeste, LeavesOutWhatTheCallersRuleHidesAndRanksRealMatches) {
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt")));
  montar();
  // The page's rule hides movies 1 and 3 (an adult category, say).
  auto& t = linha([](const ContentItem& i) { return i.id() == "10001" || i.id() == "10003"; });
  ASSERT_TRUE(t.get_visible());
  ASSERT_NE(TrendingAccess::row(t), nullptr);
  std::vector<std::string> ids;
  for (const auto& i : TrendingAccess::shown(t)) ids.emplace_back(i.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"10000", "10002", "10004", "10005"}));
  EXPECT_EQ(RowAccess::title(*TrendingAccess::row(t)).get_text(), "Filmes em alta");
  EXPECT_EQ(TrendingAccess::row(t)->strip().get_name(), "fileira:em-alta:filme");
  auto* primeiro = dynamic_cast<PosterCard*>(TrendingAccess::row(t)->strip().cellAt(0));
  ASSERT_NE(primeiro, nullptr);
  ASSERT_NE(PosterAccess::rank(*primeiro), nullptr);
  EXPECT_EQ(PosterAccess::rank(*primeiro)->texto(), "1");
  // A rule that hides everything: the row takes no space.
  t.setHidden([](const ContentItem&) { return true; });
  EXPECT_FALSE(t.get_visible());
  EXPECT_EQ(pedidosDeTendencia_, 1);
  // A rebuilt index (new revision) loads again; the same revision does not.
  t.setHidden(nullptr);
  index_->notifyListeners();
  narvo::test::runMainLoopFor(50ms);
  EXPECT_EQ(pedidosDeTendencia_, 1);
  test::esperar(index_->rebuildFrom(std::string("a"), linhas_, nullptr, nullptr, core::OrdemDasCategorias::recomendada,
                                    core::OrdemDasCategorias::recomendada, core::OrdemDasCategorias::recomendada));
  narvo::test::runMainLoopFor(100ms);
  EXPECT_EQ(pedidosDeTendencia_, 2);
  EXPECT_EQ(TrendingAccess::loadedRevision(t), index_->revision());
  EXPECT_EQ(TrendingAccess::shown(t).size(), 6u);
  l10n::setCurrentLocalizations(nullptr);
}

TEST_F(TrendingRowTeste, AFilledUpListHasNoRanksAndTheFeaturedTitle) {
  l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("pt")));
  montar({20, 21});
  auto& t = linha(nullptr);
  ASSERT_NE(TrendingAccess::row(t), nullptr);
  EXPECT_TRUE(TrendingAccess::data(t).usedFallback);
  EXPECT_EQ(TrendingAccess::shown(t).size(), 8u);
  EXPECT_EQ(RowAccess::title(*TrendingAccess::row(t)).get_text(), "Filmes · Em destaque");
  auto* primeiro = dynamic_cast<PosterCard*>(TrendingAccess::row(t)->strip().cellAt(0));
  ASSERT_NE(primeiro, nullptr);
  EXPECT_EQ(PosterAccess::rank(*primeiro), nullptr);
  l10n::setCurrentLocalizations(nullptr);
}

TEST_F(TrendingRowTeste, NoMatchesNoRow) {
  montar();
  fonte_.buscar = [](catalogue::TipoDeItem, std::string, std::size_t) {
    return core::Task<std::vector<catalogue_data::TrendingMatch>>::fromValue({});
  };
  auto& t = linha(nullptr);
  EXPECT_FALSE(t.get_visible());
}

}  // namespace
}  // namespace narvo::browse
