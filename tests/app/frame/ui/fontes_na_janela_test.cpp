// The bundle's fonts in a real window: an "…_outlined" icon drawn in the Outlined face (not the
// filled glyph, not the ligature's letters), and every interface language name, its flag and a
// catalogue title in each script the catalogues carry drawn without a missing-glyph box.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdlib>
#include <filesystem>

#include "app/core/async/main_thread.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/frame/ui/raiz_do_aplicativo.hpp"
#include "app/l10n/ui_language.hpp"
#include "app/shell/ui/tema_base.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "tests/app/core/async/async_test_support.hpp"

using namespace narvo;
using namespace std::chrono_literals;
using narvo::test::runMainLoopFor;
using narvo::test::runMainLoopUntil;

namespace {

class FontesNaJanelaTest : public core::test::AsyncTest {
 protected:
  static void SetUpTestSuite() {
    const auto arquivo = std::filesystem::path(std::getenv("NARVO_BUNDLE_DIR")) / "data" / frame::kArquivoDasFontes;
    carregadas_ = frame::carregarFontesDoAplicativo(arquivo);
  }
  void SetUp() override {
    AsyncTest::SetUp();
    core::markMainThread();
    Gtk::Main::init_gtkmm_internals();
    core::ensureScaledBinding(core::globalUiZoomProvider());
    shell::instalarTemaBase();
    ASSERT_TRUE(carregadas_);
  }
  void TearDown() override {
    janela_.reset();
    runMainLoopFor(50ms);
    AsyncTest::TearDown();
  }
  void mostrar(Gtk::Widget& conteudo) {
    janela_ = std::make_unique<Gtk::Window>();
    janela_->set_default_size(900, 700);
    janela_->add(conteudo);
    janela_->show_all();
    ASSERT_TRUE(runMainLoopUntil([&] { return janela_->get_realized() && conteudo.get_allocated_width() > 1; }, 5s));
    runMainLoopFor(200ms);
  }

  static inline bool carregadas_ = false;
  std::unique_ptr<Gtk::Window> janela_;
};

struct Desenho {
  int largura = 0, altura = 0;
  std::vector<std::uint8_t> tinta;  // per pixel: how dark, over white
  long total() const {
    long t = 0;
    for (auto v : tinta) t += v;
    return t;
  }
};

// The widget's own drawing, black on white.
Desenho desenhar(Gtk::Widget& w) {
  Desenho d{w.get_allocated_width(), w.get_allocated_height(), {}};
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, d.largura, d.altura);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  gtk_widget_draw(w.gobj(), cr);
  cairo_surface_flush(s);
  for (int y = 0; y < d.altura; ++y) {
    const auto* linha = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                               y * cairo_image_surface_get_stride(s));
    for (int x = 0; x < d.largura; ++x) d.tinta.push_back(std::uint8_t(255 - ((linha[x] >> 8) & 0xFF)));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return d;
}

TEST_F(FontesNaJanelaTest, AnOutlinedIconIsTheOutlinedFacesGlyphNotTheFilledOne) {
  EXPECT_EQ(frame::familiaResolvida("Material Icons Outlined"), "Material Icons Outlined");
  EXPECT_EQ(frame::familiaResolvida("Material Icons Round"), "Material Icons Round");
  struct Par {
    const char* vazado;
    const char* cheio;
  } pares[] = {{"description_outlined", "description"}, {"shield_outlined", "shield"}, {"home_outlined", "home"}};
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  std::vector<std::pair<Gtk::Label*, Gtk::Label*>> rotulos;
  for (const Par& p : pares) {
    auto* linha = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    auto* vazado = ui_kit::criarIcone(p.vazado, 48);
    auto* cheio = ui_kit::criarIcone(p.cheio, 48);
    for (auto* r : {vazado, cheio}) {
      ui_kit::estiloProprio(*r, "color: black; background: white;");
      linha->pack_start(*r, Gtk::PACK_SHRINK);
    }
    coluna->pack_start(*linha, Gtk::PACK_SHRINK);
    rotulos.emplace_back(vazado, cheio);
  }
  mostrar(*coluna);
  for (std::size_t i = 0; i < rotulos.size(); ++i) {
    SCOPED_TRACE(pares[i].vazado);
    auto [vazado, cheio] = rotulos[i];
    // One glyph each: the ligature was shaped, not spelt out in letters.
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(vazado->get_layout()->gobj()), 0);
    EXPECT_EQ(vazado->get_layout()->get_line_count(), 1);
    EXPECT_EQ(vazado->get_allocated_width(), cheio->get_allocated_width());
    const Desenho a = desenhar(*vazado), b = desenhar(*cheio);
    ASSERT_EQ(a.tinta.size(), b.tinta.size());
    long diferentes = 0;
    for (std::size_t p = 0; p < a.tinta.size(); ++p) diferentes += std::abs(int(a.tinta[p]) - int(b.tinta[p])) > 96;
    EXPECT_GT(diferentes, long(a.tinta.size() / 20)) << "the outlined glyph differs from the filled one";
    // An outline leaves the inside of the shape empty: much less ink than the filled form.
    EXPECT_GT(a.total(), 0);
    EXPECT_LT(a.total(), b.total() * 8 / 10);
  }
}

TEST_F(FontesNaJanelaTest, EveryLanguageNameAndATitlePerScriptDrawWithoutBoxes) {
  std::vector<std::string> textos;
  for (const l10n::UiLanguage& l : l10n::uiLanguages()) {
    textos.push_back(l.nativeName);
    textos.push_back(l.flag);
  }
  const char* titulos[] = {
      "霸王别姬",                 // Chinese
      "千と千尋の神隠し",          // Japanese
      "기생충",                   // Korean
      "दंगल · मराठी पाऊल पडते पुढे",  // Devanagari
      "পথের পাঁচালী",              // Bengali
      "எந்திரன்",                  // Tamil
      "ਚੜ੍ਹਦੀ ਕਲਾ",                 // Gurmukhi
      "బాహుబలి",                  // Telugu
      "ฟ้าทะลายโจร",               // Thai
      "الرسالة",                   // Arabic
      "پاکستان کی کہانی",          // Urdu
      "הסיפור של ישראל",            // Hebrew
      "Брат 2",                    // Cyrillic
      "Ζορμπάς",                   // Greek
      "🎬 Filmes 24h 📺",           // emoji in a channel name
  };
  for (const char* t : titulos) textos.push_back(t);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  std::vector<Gtk::Label*> rotulos;
  for (const std::string& t : textos) {
    auto* r = Gtk::manage(new Gtk::Label(t));
    // The theme's family, as the language grid and the posters use it.
    ui_kit::estiloDoTexto(*r, std::nullopt, 13, 500);
    coluna->pack_start(*r, Gtk::PACK_SHRINK);
    rotulos.push_back(r);
  }
  mostrar(*coluna);
  for (Gtk::Label* r : rotulos)
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(r->get_layout()->gobj()), 0) << r->get_text();
}

}  // namespace
