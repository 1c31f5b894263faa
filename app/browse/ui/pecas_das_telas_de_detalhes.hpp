#pragma once
// What the movie and the series page share besides their frame and header: the meta row, genre
// chips, plot and credits, and the row of similar titles. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrolledwindow.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <exception>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/browse/detalhes_do_conteudo.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"

namespace narvo::catalogue {
class CatalogIndex;
class XtreamProvider;
}
namespace narvo::library {
class ContentProgressProvider;
}
namespace narvo::shell {
class NavegacaoDesktop;
}
namespace narvo::settings {
class ParentalControlProvider;
}

namespace narvo::l10n {
class AppLocalizations;
}

namespace narvo::browse {

// An error toast of a failure the page met: its user text (core::shownErrorText, the one mapping
// from an error to what a user reads); the detail goes to the log as a warning of `onde`.
void avisarFalha(const std::exception_ptr& falha, std::string_view onde);
// A managed BotaoDesktop.
ui_kit::BotaoDesktop* botaoDosDetalhes(std::string rotulo, std::string icone, ui_kit::VarianteDoBotao variante,
                                       std::function<void()> acao, bool autofocus = false);
std::string rotuloDoFavorito(bool favorito);
std::string rotuloDoAssistido(bool assistido);

// A managed label on one line at its own width (rotuloComEstilo wraps and asks for 28 characters).
Gtk::Label* rotuloDeUmaLinha(const std::string& texto, std::optional<ui_kit::Cor> cor, double tamanho, int peso);

// Managed pieces of the text column.
Gtk::Label* tituloDosDetalhes(const std::string& titulo);
// One chip per genre, at most 5.
Gtk::Widget* buildGenreChips(const std::vector<std::string>& genres);
// A wrap of the action buttons, 10 px apart.
Gtk::Widget* linhaDeBotoes(const std::vector<Gtk::Widget*>& botoes);
// The plot as SinopseExpansivel (760 px at most).
Gtk::Widget* sinopseDosDetalhes(const std::string& plot);
// Director and cast lines, each only when non-empty; null when both are empty.
Gtk::Widget* creditosDosDetalhes(const std::string& director, const std::string& cast);
// The rating text with one decimal ("7,5" in Portuguese).
std::string textoDaNota(double nota);

// The meta row: rating, year, duration, `extra` (the season count), the category in grey, and
// the watched mark.
Gtk::Widget* linhaDeMetadadosDosDetalhes(const ValoresDoCabecalho& v, const catalogue::ContentItem& item,
                                         std::optional<std::string> extra, bool assistido);
// The logical width of the window `contexto` is in (1280 before it has one).
double larguraDaJanelaDe(Gtk::Widget& contexto);

// The providers both details pages follow, from the page's scope; each may be null.
std::tuple<std::shared_ptr<catalogue::XtreamProvider>, std::shared_ptr<library::ContentProgressProvider>,
           std::shared_ptr<catalogue::CatalogIndex>, std::shared_ptr<settings::ParentalControlProvider>,
           std::shared_ptr<shell::NavegacaoDesktop>>
detailsProviders(Gtk::Widget& contexto);
// Replaces the one child of `lugar` (none: empties it).
void trocarFilho(Gtk::Box& lugar, Gtk::Widget* novo);

// The catalogue page's hidden-category rule for similar titles of `item`'s kind: none when
// nothing is hidden (no PIN, control or filter off).
std::function<bool(const catalogue::ContentItem&)> ocultoComoNoCatalogo(const catalogue::CatalogIndex& index,
                                                                         catalogue::TipoDeItem kind,
                                                                         const settings::ParentalControlProvider* parental);

// The similar titles row ("semelhantes:filme:" / "semelhantes:serie:" + id) of poster cards at
// the width rule of `larguraDaJanela`; null when there are no titles. Each card opens its item.
Gtk::Widget* fileiraDeSemelhantes(const catalogue::ContentItem& item, std::vector<catalogue::ContentItem> titulos,
                                  double larguraDaJanela);

// The similar titles of a details page, found as the catalogue page hides them and packed at
// the end of `page` as their row, `marginTop` logical px below what is above; nothing without
// an index or titles. Both details pages show them alike.
struct SimilarTitlesRow {
  std::size_t count = 0;
  Gtk::Widget* row = nullptr;  // null when there are no titles
};
SimilarTitlesRow addSimilarTitles(Gtk::Box& page, const catalogue::CatalogIndex* index, const catalogue::ContentItem& item,
                                  const settings::ParentalControlProvider* parental, double windowWidth, double marginTop);

}  // namespace narvo::browse
