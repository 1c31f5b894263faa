// The live screens' rows, player bar and guide card in a real window over the fixture
// catalogue (fake Xtream-style server with its guide, the real providers), real pointer and keys
// through xdotool.
#include <gtkmm/scrolledwindow.h>

#include "app/browse/programa_ao_vivo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/browse/ui/barra_do_player_ao_vivo.hpp"
#include "app/browse/ui/cartao_do_guia.hpp"
#include "app/browse/ui/channel_card.hpp"
#include "app/browse/ui/cabecalho_da_pasta.hpp"
#include "app/browse/ui/linha_de_canal.hpp"
#include "app/browse/ui/linha_de_pasta.hpp"
#include "app/browse/ui/linhas_ao_vivo.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/sources/guide_text.hpp"
#include "tests/app/browse/catalogo_de_exemplo.hpp"
#include "tests/app/browse/channel_card_test_access.hpp"
#include "tests/app/ui_kit/ui/kit_gui_support.hpp"
#include "tests/app/ui_kit/ui/widgets_criados.hpp"

namespace narvo::browse {
namespace {

using namespace std::chrono_literals;
using sources::EpgProgramme;
using ui_kit::test::listar;
using ui_kit::test::widgetNamed;
using ui_kit::test::WidgetsCriados;

EpgProgramme programa(std::string titulo, sources::GuideTime inicio, std::chrono::minutes duracao,
                      std::string descricao = "") {
  EpgProgramme p;
  p.title = sources::GuideText(std::string_view(titulo));
  p.start = inicio;
  p.stop = inicio + duracao;
  if (!descricao.empty()) p.description = sources::GuideText(std::string_view(descricao));
  return p;
}

class LinhasAoVivo : public ui_kit::test::KitGuiTest {
 protected:
  void SetUp() override {
    KitGuiTest::SetUp();
    l10n::setCurrentLocalizations(l10n::lookupAppLocalizations(l10n::AppLocale("en")));
    catalogo_ = std::make_unique<test::CatalogoDeExemplo>();
  }
  void TearDown() override {
    nav_.reset();  // the rows go before the providers they listen to
    janela_.reset();
    catalogo_.reset();
    l10n::setCurrentLocalizations(nullptr);
    KitGuiTest::TearDown();
  }
  template <class W>
  W& mostrar(W* w, int largura = 420) {
    int largo = 0, alto = 0;
    w->get_size_request(largo, alto);
    w->set_size_request(largura, alto);
    w->set_halign(Gtk::ALIGN_START);
    adicionar(*w);
    return *w;
  }

  std::unique_ptr<test::CatalogoDeExemplo> catalogo_;
};

TEST_F(LinhasAoVivo, AChannelRowShowsItsNumberProgrammeAndMarks) {
  int ativacoes = 0, duplos = 0;
  auto& com = mostrar(Gtk::manage(new LinhaDeCanal(catalogo_->canal(0), true, [&] { ++ativacoes; }, [&] { ++duplos; })));
  auto& sem = mostrar(Gtk::manage(new LinhaDeCanal(catalogo_->canal(2), false, [] {})));
  EXPECT_EQ(com.get_allocated_height(), core::scaledPx(kAlturaDaLinhaDeCanal));
  EXPECT_EQ(com.numero().get_text(), "1");
  EXPECT_EQ(sem.numero().get_text(), "") << "no number: an empty column";
  ASSERT_TRUE(com.programa());
  EXPECT_EQ(com.linhaDoPrograma().get_text(), com.programa()->title.str());
  EXPECT_FALSE(sem.programa());
  EXPECT_EQ(sem.linhaDoPrograma().get_text(), "No guide information");
  EXPECT_TRUE(com.mostraEqualizador());
  EXPECT_FALSE(sem.mostraEqualizador());
  EXPECT_DOUBLE_EQ(com.opacidadeDoFundo() > 0 ? 1 : 0, 1);
  EXPECT_EQ(com.opcoes().semanticLabel, std::string(catalogo_->canal(0).displayName()));

  // Looked up when bound and when the guide notifies, never while drawing.
  const int consultas = com.consultasAoGuia();
  com.queue_draw();
  narvo::test::runMainLoopFor(150ms);
  EXPECT_EQ(com.consultasAoGuia(), consultas);
  catalogo_->guia->notifyListeners();
  EXPECT_EQ(com.consultasAoGuia(), consultas + 1);
  // Re-pointed (a virtual list's bind) at the channel the guide does not know.
  com.definir(catalogo_->canal(2), false, [&] { ++ativacoes; });
  EXPECT_EQ(com.consultasAoGuia(), consultas + 2);
  EXPECT_FALSE(com.programa());
  EXPECT_FALSE(com.mostraEqualizador());
  com.definir(catalogo_->canal(0), true, [&] { ++ativacoes; }, [&] { ++duplos; });

  // The favourite star follows the provider.
  EXPECT_FALSE(sem.mostraEstrela());
  wait(catalogo_->catalogo->toggleFavoriteChannel(std::string(catalogo_->canal(2).id())));
  narvo::test::runMainLoopFor(50ms);
  EXPECT_TRUE(sem.mostraEstrela());

  // Click, Enter and double click.
  clicarNoMeio(com);
  EXPECT_EQ(ativacoes, 1);
  com.grab_focus();
  tecla("Return");
  EXPECT_EQ(ativacoes, 2);
  clicarNoMeio(com, 1, 2);
  EXPECT_EQ(duplos, 1);
}

// A virtual list binds its rows and cards again and again, and the guide notifies them: each
// bind to another channel makes a new logo, each lookup a new programme bar. Once gone, none of
// the old ones is left.
TEST_F(LinhasAoVivo, ReboundRowsAndCardsLeaveNoOldLogoOrBar) {
  WidgetsCriados criados;
  auto& linha = mostrar(Gtk::manage(new LinhaDeCanal(catalogo_->canal(0), false, [] {})));
  auto& cartao = mostrar(Gtk::manage(new ChannelCard(catalogo_->canal(0), 260)));
  for (int i = 0; i < 3; ++i) {
    for (std::size_t c : {2u, 1u, 0u}) {
      linha.definir(catalogo_->canal(c), false, [] {});
      cartao.setItem(catalogo_->canal(c), 260);
    }
    catalogo_->guia->notifyListeners();
  }
  ASSERT_TRUE(test::ChannelCardTestAccess::bar(cartao)) << "the first channel has a programme";
  narvo::test::runMainLoopFor(100ms);
  delete &linha;
  delete &cartao;
  EXPECT_TRUE(esperar([&] { return criados.vivos().empty(); }, 5s)) << "still alive:" << listar(criados.vivos());
}

TEST_F(LinhasAoVivo, ParkedRowsLookTheGuideUpOnlyWhenTheyShowAgain) {
  auto& linha = mostrar(Gtk::manage(new LinhaDeCanal(catalogo_->canal(0), false, [] {})));
  const int consultas = linha.consultasAoGuia();
  linha.set_child_visible(false);  // how the virtual list parks a cell
  narvo::test::runMainLoopFor(50ms);
  ASSERT_FALSE(linha.get_mapped());
  catalogo_->guia->notifyListeners();
  catalogo_->guia->notifyListeners();
  EXPECT_EQ(linha.consultasAoGuia(), consultas);
  linha.set_child_visible(true);
  ASSERT_TRUE(esperar([&] { return linha.get_mapped(); }));
  EXPECT_EQ(linha.consultasAoGuia(), consultas + 1);
}

TEST_F(LinhasAoVivo, FolderRowAndHeader) {
  int ativacoes = 0;
  auto& pasta = mostrar(Gtk::manage(new LinhaDePasta("Esportes", 12, [&] { ++ativacoes; })));
  auto& favoritas = mostrar(Gtk::manage(new LinhaDePasta("Favoritos", 1, [] {}, true, false, true)));
  auto& trancada = mostrar(Gtk::manage(new LinhaDePasta("Adultos", 3, [] {}, false, true)));
  EXPECT_EQ(pasta.get_allocated_height(), core::scaledPx(kAlturaDaLinhaDePasta));
  EXPECT_EQ(pasta.contagem().get_text(), "12 channels");
  EXPECT_EQ(favoritas.contagem().get_text(), "1 channel");
  EXPECT_EQ(pasta.opcoes().semanticLabel, "Esportes, 12 channels");
  EXPECT_EQ(pasta.icone().get_text(), "folder");
  EXPECT_EQ(favoritas.icone().get_text(), "star");
  EXPECT_EQ(pasta.final().get_text(), "chevron_right");
  EXPECT_EQ(trancada.final().get_text(), "lock");
  EXPECT_EQ(pasta.tocando(), nullptr);
  ASSERT_NE(favoritas.tocando(), nullptr);
  EXPECT_EQ(widgetNamed(&favoritas, "pasta_tocando"), favoritas.tocando());
  clicarNoMeio(pasta);
  EXPECT_EQ(ativacoes, 1);

  auto& raiz = mostrar(Gtk::manage(new CabecalhoDaPasta("Canais", 40, false)));
  auto& dentro = mostrar(Gtk::manage(new CabecalhoDaPasta("Favoritos", 2, true, true)));
  EXPECT_EQ(raiz.caixaDoIcone(), nullptr);
  ASSERT_NE(dentro.caixaDoIcone(), nullptr);
  EXPECT_EQ(widgetNamed(&dentro, "cabecalho_da_pasta_icone"), dentro.caixaDoIcone());
  EXPECT_EQ(dentro.icone().get_text(), "star");
  EXPECT_EQ(raiz.contagem().get_text(), "40 channels");
  dentro.definir("Notícias", 5, true, false);
  EXPECT_EQ(dentro.icone().get_text(), "folder_open");
  EXPECT_EQ(dentro.titulo().get_text(), "Notícias");
}

TEST_F(LinhasAoVivo, PlayerBarShowsMuteAndVolumeAndRunsItsCallbacks) {
  std::vector<std::string> chamadas;
  std::vector<double> volumes;
  AcoesDaBarraAoVivo acoes;
  acoes.aoMudarVolume = [&](double v) { volumes.push_back(v); };
  acoes.aoAlternarMudo = [&] { chamadas.push_back("mudo"); };
  acoes.aoAnterior = [&] { chamadas.push_back("anterior"); };
  acoes.aoProximo = [&] { chamadas.push_back("proximo"); };
  acoes.aoTelaCheia = [&] { chamadas.push_back("tela"); };
  acoes.aoTocarOuPausar = [&] { chamadas.push_back("tocar"); };
  auto& barra = mostrar(Gtk::manage(new BarraDoPlayerAoVivo(false, 0.6, true, acoes)), 640);
  EXPECT_EQ(barra.iconeDeTocar(), "pause");
  EXPECT_EQ(barra.iconeDoMudo(), "volume_up");
  EXPECT_DOUBLE_EQ(barra.slider().valor(), 0.6);
  EXPECT_EQ(barra.botaoAnterior().opcoes().tooltip, "Previous   PgDn");
  EXPECT_EQ(barra.botaoProximo().opcoes().tooltip, "Next   PgUp");
  EXPECT_EQ(barra.botaoDeMudo().opcoes().tooltip, "Mute   M");
  EXPECT_EQ(barra.botaoDeTelaCheia().opcoes().tooltip, "Fullscreen   F");
  EXPECT_EQ(barra.slider().get_allocated_width(), core::scaledPx(100));

  // Muted: the slider shows 0 and the icon volume-off; the volume given stays the caller's.
  barra.definir(true, 0.6, false);
  EXPECT_DOUBLE_EQ(barra.slider().valor(), 0.0);
  EXPECT_EQ(barra.iconeDoMudo(), "volume_off");
  EXPECT_EQ(barra.botaoDeMudo().opcoes().tooltip, "Unmute   M");
  EXPECT_EQ(barra.iconeDeTocar(), "play_arrow");
  // A volume of 0 shows volume-off while not muted.
  barra.definir(false, 0.0, true);
  EXPECT_EQ(barra.iconeDoMudo(), "volume_off");
  EXPECT_EQ(barra.botaoDeMudo().opcoes().tooltip, "Mute   M");
  barra.definir(false, 0.6, true);

  for (auto* b : {&barra.botaoDeTocar(), &barra.botaoAnterior(), &barra.botaoProximo(), &barra.botaoDeMudo(),
                  &barra.botaoDeTelaCheia()})
    clicarNoMeio(*b);
  EXPECT_EQ(chamadas, (std::vector<std::string>{"tocar", "anterior", "proximo", "mudo", "tela"}));
  // A press at the slider's right end asks for full volume.
  apontar(barra.slider(), barra.slider().get_allocated_width() - 1, barra.slider().get_allocated_height() / 2);
  ASSERT_EQ(std::system("xdotool click 1"), 0);
  narvo::test::runMainLoopFor(100ms);
  ASSERT_FALSE(volumes.empty());
  EXPECT_DOUBLE_EQ(volumes.back(), 1.0);
}

TEST_F(LinhasAoVivo, GuideCardOfEveryShape) {
  const auto agora = std::chrono::system_clock::now();
  auto& vazio = mostrar(Gtk::manage(new CartaoDoGuia(std::nullopt, {})));
  EXPECT_TRUE(vazio.semGuia());
  EXPECT_FALSE(vazio.progresso());

  std::vector<EpgProgramme> seguintes;
  for (int i = 0; i < 8; ++i)
    seguintes.push_back(programa("Seguinte " + std::to_string(i), agora + std::chrono::hours(i + 1),
                                 i == 0 ? 45min : i == 1 ? 120min : 90min));
  auto& cheio = mostrar(Gtk::manage(new CartaoDoGuia(
      programa("Agora", agora - 30min, 60min, "  Uma partida decisiva.  "), seguintes, agora)));
  EXPECT_FALSE(cheio.semGuia());
  ASSERT_TRUE(cheio.progresso());
  EXPECT_NEAR(*cheio.progresso(), 0.5, 0.001);
  ASSERT_NE(cheio.descricao(), nullptr);
  EXPECT_EQ(cheio.descricao()->get_text(), "Uma partida decisiva.");
  ASSERT_EQ(cheio.linhasSeguintes().size(), kProgramasSeguintesNoCartao);
  EXPECT_EQ(cheio.linhasSeguintes()[0].duracao->get_text(), "45min");
  EXPECT_EQ(cheio.linhasSeguintes()[1].duracao->get_text(), "2h");
  EXPECT_EQ(cheio.linhasSeguintes()[2].duracao->get_text(), "1h 30min");
  EXPECT_EQ(cheio.linhasSeguintes()[0].hora->get_text(), horaDoPrograma(seguintes[0].start));
  ASSERT_NE(cheio.horario(), nullptr);
  EXPECT_EQ(cheio.horario()->get_text(), horaDoPrograma(agora - 30min) + " – " + horaDoPrograma(agora + 30min));

  // Blank description not shown; ended programme full; coming without current: only the list.
  auto& branco = mostrar(Gtk::manage(new CartaoDoGuia(programa("Fim", agora - 2h, 60min, "   "), {}, agora)));
  EXPECT_EQ(branco.descricao(), nullptr);
  EXPECT_DOUBLE_EQ(*branco.progresso(), 1.0);
  auto& soSeguintes = mostrar(Gtk::manage(new CartaoDoGuia(std::nullopt, {seguintes[0]}, agora)));
  EXPECT_FALSE(soSeguintes.semGuia());
  EXPECT_EQ(soSeguintes.titulo(), nullptr);
  EXPECT_EQ(soSeguintes.linhasSeguintes().size(), 1u);
}

}  // namespace
}  // namespace narvo::browse
