#pragma once
// The page of one movie ("filme:" + id): artwork, title, meta data, genres, plot and credits from
// the catalogue row enriched by the server's movie info; play or resume, start over, favourite,
// download, watched and trailer; then the similar titles. The saved progress is read from the
// store at creation, so resume shows for movies outside the continue row. With `openToPlay` the
// movie plays once after the first frame. Escape is left to the shell's back action.
//
// Providers come from the provider scope of the widget given at construction. Main thread.
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

#include "app/browse/detalhes_do_conteudo.hpp"
#include "app/browse/ui/cabecalho_dos_detalhes.hpp"
#include "app/browse/ui/moldura_dos_detalhes.hpp"
#include "app/browse/ui/pecas_das_telas_de_detalhes.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "engine/encodable_value.hpp"

namespace narvo::browse {

namespace test {
struct MovieDetailsScreenTestAccess;
}

class MovieDetailsScreen : public MolduraDosDetalhes {
  // The tests reach the state and the buttons through it.
  friend struct test::MovieDetailsScreenTestAccess;

 public:
  MovieDetailsScreen(Gtk::Widget& contexto, catalogue::ContentItem item, bool openToPlay = false);
  ~MovieDetailsScreen() override;

  // Clears the saved progress, then plays from the beginning.
  core::Task<void> startOver();
  core::Task<void> openTrailer();

 protected:
  void on_map() override;
  void aoMudarDeEscala() override;

 private:
  core::Task<void> loadMovieInfoForDetails(core::LifetimeToken vivo);
  core::Task<void> lerProgresso(core::LifetimeToken vivo);
  void montar();
  void atualizarEstado();
  void play();

  catalogue::ContentItem item_;
  bool openToPlay_;
  std::shared_ptr<catalogue::XtreamProvider> catalogo_;
  std::shared_ptr<library::ContentProgressProvider> progressos_;
  std::shared_ptr<catalogue::CatalogIndex> indice_;
  std::shared_ptr<settings::ParentalControlProvider> parental_;
  std::shared_ptr<shell::NavegacaoDesktop> navegacao_;

  std::optional<engine::EncodableMap> info_;
  bool loading_ = true;
  ValoresDoCabecalho valores_;
  bool resumable_ = false;
  std::optional<double> fracao_;
  bool favoritoMostrado_ = false, assistidoMostrado_ = false, resumivelMostrado_ = false;
  std::optional<double> fracaoMostrada_;
  bool montado_ = false;
  bool tocouAoAbrir_ = false;
  std::size_t semelhantes_ = 0;
  double larguraDaJanela_ = 1280;

  CabecalhoDosDetalhes* cabecalho_ = nullptr;
  Gtk::Box* meta_ = nullptr;
  ui_kit::BotaoDesktop* principal_ = nullptr;
  ui_kit::BotaoDesktop* recomecar_ = nullptr;
  ui_kit::BotaoDesktop* favorito_ = nullptr;
  ui_kit::BotaoDesktop* assistido_ = nullptr;
  ui_kit::BotaoDesktop* trailer_ = nullptr;
  Gtk::Label* restante_ = nullptr;
  Gtk::Widget* similares_ = nullptr;
  core::LifetimeGuard vida_;
};

// Installs both details screens in the content actions' page slots.
void instalarTelasDeDetalhes();

}  // namespace narvo::browse
