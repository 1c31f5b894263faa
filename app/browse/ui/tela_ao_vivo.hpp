#pragma once
// The live TV page (TelaAoVivo) of the shell section aoVivo, kept alive by the shell while other
// sections show: a side panel with the folder header, the filter field and either the folder
// list (favourites, then the live sections) or the channel list of the open folder (or of every
// folder while a filter is typed), and a right column with the inline video, the player bar on
// hover, the selected channel's information row and its guide card.
//
// Its rules are the headless ones of regras_do_ao_vivo; the channel lists come from CanaisDaPasta,
// so a keystroke never works through every channel twice. The page works out by itself whether
// it is the one looked at (section, pages pushed over it, players open), and only then streams,
// runs a watch period and keeps the display awake. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/entry.h>
#include <gtkmm/entrybuffer.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/revealer.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/stack.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/browse/canais_da_pasta.hpp"
#include "app/browse/regras_do_ao_vivo.hpp"
#include "app/catalogue/catalog_index.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/playback/ui/player_video_view.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}
namespace narvo::sources {
class EpgService;
}
namespace narvo::core {
class SettingsProvider;
}
namespace narvo::library {
class ContentProgressProvider;
}
namespace narvo::settings {
class ParentalControlProvider;
}
namespace narvo::shell {
class NavegacaoDesktop;
class PreferenciasDesktop;
}
namespace narvo::ui_kit {
class BotaoDesktop;
class CampoDeTextoDesktop;
class VirtualGrid;
}

namespace narvo::browse {

class BarraDoPlayerAoVivo;
class CabecalhoDaPasta;
class LiveWatchTracker;

// What the page reads, found in its provider scope when it is made (tests pass their own).
struct FontesDoAoVivo {
  std::shared_ptr<catalogue::CatalogIndex> indice;
  std::shared_ptr<catalogue::XtreamProvider> provedor;          // favourites, stream addresses
  std::shared_ptr<settings::ParentalControlProvider> parental;  // none: nothing locked
  std::shared_ptr<shell::NavegacaoDesktop> navegacao;
  std::shared_ptr<shell::PreferenciasDesktop> preferencias;     // volume and mute
  std::shared_ptr<sources::EpgService> guia;
  std::shared_ptr<library::ContentProgressProvider> progresso;  // recent channels, watch periods
  std::shared_ptr<core::SettingsProvider> ajustes;              // the live stream format
  // The PIN prompt (askParentalPin) and the parental gate of a channel (passParentalGate).
  std::function<core::Task<bool>(Gtk::Widget*)> pedirPin;
  std::function<core::Task<bool>(Gtk::Widget*, catalogue::ContentItem)> portao;
  // The full-screen view over a list from a start index; completes with the channel it showed
  // last (none: unchanged).
  std::function<core::Task<std::optional<catalogue::ContentItem>>(std::vector<catalogue::ContentItem>, int)> telaCheia;
  // The stream address of a channel (liveStreamUrl when empty).
  std::function<std::optional<std::string>(const catalogue::ContentItem&)> enderecoDoCanal;
  // The inline video's engine, clock and lifecycle (tests).
  playback::PlayerVideoViewOptions video;
  // The display lock the watching rule takes and releases (ScreenAwakeLock::instance() when empty).
  std::function<void(bool)> telaAcesa;
};
FontesDoAoVivo fontesDoAoVivoDe(Gtk::Widget& contexto);

namespace test {
struct TelaAoVivoTestAccess;
}

class TelaAoVivo : public Gtk::EventBox {
  // The tests reach the page's state and parts through it.
  friend struct test::TelaAoVivoTestAccess;

 public:
  explicit TelaAoVivo(FontesDoAoVivo fontes);
  ~TelaAoVivo() override;

  core::Task<void> tocarCanal(catalogue::ContentItem canal, bool revelar = false);
  void zaparCanal(const std::vector<catalogue::ContentItem>& lista, int passo);
  void abrirPasta(const std::string& chave);
  core::Task<void> abrirPastaProtegida(catalogue::CategorySection secao);
  void voltarParaRaiz();
  core::Task<void> abrirTelaCheia(std::vector<catalogue::ContentItem> lista);
  std::string pastaDoCanal(const catalogue::ContentItem& canal);
  bool pastaBloqueada(const std::string& nome);
  ListaDeCanais canaisDaPasta(const std::string& chave);

  // The demo's screenshots choose a filter and a channel through them.
  void definirFiltro(const std::string& texto);
  const std::vector<catalogue::ContentItem>& canaisVisiveis() const { return *canaisVisiveis_; }

 protected:
  void on_size_allocate(Gtk::Allocation& a) override;
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void on_hierarchy_changed(Gtk::Widget* anterior) override;

 private:
  std::string filtro() const;
  bool mostraPastas() const;
  bool barraVisivel() const;
  Gtk::Entry& campoDoFiltro();
  // Handles a key as the page's focus wrapper would (false: left to others).
  bool tratarTecla(GdkEventKey* ev);
  void primeiroQuadro();
  void pedidoDeCanal();
  void pedidoDeFoco();
  void preSelecionar();
  void reconstruir();
  void atualizarListas();
  void atualizarColuna();
  void atualizarVideo();
  void atualizarGuia();
  void aplicarRegras();
  void aoMudarOProvedor();
  void aplicarLarguras();
  void revelar(const catalogue::ContentItem& canal);
  void depoisDoQuadro(std::function<void()> trabalho);
  const std::vector<catalogue::CategorySection>& secoes() const;
  bool visivel() const;
  bool naRaiz() const;
  std::size_t favoritas() const;
  bool ehFavorita(const catalogue::ContentItem& canal) const;
  void montarLateral();
  void montarColuna();

  FontesDoAoVivo fontes_;
  std::string pastaAtual_{kPastaRaiz};
  ListaDeCanais canaisVisiveis_;
  std::optional<catalogue::ContentItem> canalSelecionado_;
  bool tocando_ = false;
  bool assistindo_ = false;
  bool ponteiroNoVideo_ = false;
  bool interceptandoVoltar_ = false;
  bool visivel_ = false;
  PastasDesbloqueadas pastasDesbloqueadas_;
  std::unique_ptr<LiveWatchTracker> rastreador_;
  CanaisDaPasta canaisDaPasta_;
  TesteAdultoMemorizado adultos_;
  std::vector<EntradaDaPasta> entradas_;
  std::string chaveDaLista_;  // "canais_ao_vivo_" + the effective folder: a new one starts at the top
  std::size_t favoritasVistas_ = 0;
  bool selecionadaFavorita_ = false;
  std::string programaDoCartao_;  // what the guide card shows, so an equal answer keeps it
  double larguraLogica_ = 0, alturaLogica_ = 0;
  double lateralAplicada_ = -1, colunaAplicada_ = -1;
  bool mostrado_ = false;

  Gtk::Stack pilha_;
  Gtk::Label semCanais_;
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  // Side panel.
  Gtk::Box lateral_{Gtk::ORIENTATION_VERTICAL};
  CabecalhoDaPasta* cabecalho_ = nullptr;
  Glib::RefPtr<Gtk::EntryBuffer> textoDoFiltro_;
  ui_kit::CampoDeTextoDesktop* campo_ = nullptr;
  Gtk::Stack listas_;
  ui_kit::VirtualGrid* pastas_ = nullptr;
  ui_kit::VirtualGrid* canais_ = nullptr;
  Gtk::Label listaVazia_;
  // Right column.
  Gtk::ScrolledWindow rolagemDaColuna_;
  Gtk::Box coluna_{Gtk::ORIENTATION_VERTICAL};
  Gtk::EventBox areaDoVideo_;
  Gtk::Box molduraDoVideo_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Overlay sobreposicao_;
  // Not managed: it must go while its own children are still there (before the overlay).
  std::unique_ptr<playback::PlayerVideoView> video_;
  Gtk::Revealer revelador_;
  BarraDoPlayerAoVivo* barra_ = nullptr;
  Gtk::Box informacoes_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box lugarDoLogo_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box textos_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Label nome_, detalhes_;
  ui_kit::BotaoDesktop* favorito_ = nullptr;
  ui_kit::BotaoDesktop* telaCheiaBotao_ = nullptr;
  Gtk::Box lugarDoCartao_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Widget* cartao_ = nullptr;

  sigc::connection teclas_, soltas_;
  guint teclaPressionada_ = 0;
  ui_kit::NotifierConnection ligacaoDoIndice_, ligacaoDoProvedor_, ligacaoDoParental_, ligacaoDaNavegacao_, ligacaoDoCanal_,
      ligacaoDoFoco_, ligacaoDasPreferencias_, ligacaoDoGuia_;
  core::LifetimeGuard vivo_;
};

// The section page the shell builds for aoVivo.
std::unique_ptr<Gtk::Widget> construirTelaAoVivo(Gtk::Widget& contexto);

}  // namespace narvo::browse
