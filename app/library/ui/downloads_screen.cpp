/*
 * Shows the queue and the completed downloads as two pages under one scroll, with a summary, bulk
 * actions, tabs and a search field above them. A provider notification runs atualizar, which
 * splits the items and passes the parts to the header, tabs, queue and completed updaters. Queue
 * rows are kept by id and updated in place, while the completed page is rebuilt when its signature
 * changes. User actions run as coroutines against the provider or the services, and the lists
 * catch up through the next notification.
 */
#include "app/library/ui/downloads_screen.hpp"

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/library/completed_view.hpp"
#include "app/library/disk_space_service.hpp"
#include "app/library/download_controls.hpp"
#include "app/library/download_item.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/downloads_screen_model.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/library/ui/download_thumbnail.hpp"
#include "app/library/ui/downloads_screen_parts.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/campo_de_texto_desktop.hpp"
#include "app/ui_kit/ui/chip_desktop.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/dialogo_desktop.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/rolagem_suave_desktop.hpp"

namespace narvo::library {

// The head of a series group: a click opens or closes it.
class DownloadedSeriesTile : public ui_kit::AreaInterativaDesktop {
 public:
  DownloadedSeriesTile(const SeriesGroup& grupo, bool aberto, std::function<void()> alternar,
                       std::function<void()> excluir);

 private:
  void aplicarCartao(const ui_kit::EstadoDaInteracao& e);
  bool desenharSeta(const Cairo::RefPtr<Cairo::Context>& cr);
  // Set once by the constructor; opening or closing a group produces a new tile.
  bool aberto_;
  Gtk::Box cartao_;
  Gtk::DrawingArea seta_;
  double giro_;  // 0 closed, 1 open (half a turn)
  ui_kit::FrameTicker tique_{seta_};
};

// A completed download: a click plays it; in group form it is indented under its series.
class DownloadedItemTile : public ui_kit::AreaInterativaDesktop {
 public:
  DownloadedItemTile(const DownloadItem& item, bool emGrupo);
  const DownloadItem& item() const { return item_; }

 private:
  void aoMudarEstado(const ui_kit::EstadoDaInteracao& e);
  void tocar();
  DownloadItem item_;
  Gtk::Box cartao_;
  Gtk::DrawingArea circulo_;
  // Current strength of the play circle, from 0 to 1, written by the fade and read when drawing.
  double opacidadeDoCirculo_ = 0;
  // The hover state the latest fade was started for, which tells a real change from a repeated
  // one.
  bool sobre_ = false;
  bool tocando_ = false;  // one play at a time, so a double click opens one player
  // Declared after circulo_, which it is built from: members are made in this order and destroyed
  // in reverse, so the ticker goes before its widget.
  ui_kit::FrameTicker tique_{circulo_};
};

using detail::botaoSecundario;
using detail::depois;

namespace {

// Page names in the stack: the constructor registers the pages under them and atualizarAbas
// selects by them, so both must use the same constants.
constexpr const char* kPaginaDaFila = "fila";
constexpr const char* kPaginaDosConcluidos = "concluidos";
constexpr double kLarguraEstreita = 860;  // logical px of the screen's own width

}  // namespace

DownloadsScreen::DownloadsScreen() : Gtk::Box(Gtk::ORIENTATION_VERTICAL), busca_(Gtk::EntryBuffer::create()) {
  set_margin_start(core::scaledPx(32));
  set_margin_end(core::scaledPx(32));
  set_margin_top(core::scaledPx(24));

  // Header.
  auto* esquerda = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  titulo_.set_text(screen_texts::title());
  titulo_.set_xalign(0);
  ui_kit::estiloDoTexto(titulo_, ui_kit::paleta::textoClaro, 28, 700);
  esquerda->pack_start(titulo_, Gtk::PACK_SHRINK);
  resumo_.set_xalign(0);
  resumo_.set_margin_top(core::scaledPx(6));
  resumo_.set_line_wrap(true);  // narrow windows take a second line
  ui_kit::estiloDoTexto(resumo_, ui_kit::hex(kCorSecundaria), 13);
  esquerda->pack_start(resumo_, Gtk::PACK_SHRINK);
  cabecalho_.pack_start(*esquerda, true, true);
  botoes_.set_spacing(core::scaledPx(10));
  botoes_.set_valign(Gtk::ALIGN_CENTER);
  pausarTudo_ = botaoSecundario(screen_texts::pauseAll(), "pause_rounded", [this] {
    depois(*this, [this]() -> core::Task<void> {
      // Without a provider in scope the click ends in an already finished task.
      if (auto* fila = downloadsOf(this)) return fila->pauseAll();
      return core::Task<void>::fromValue();
    });
  });
  retomarTudo_ = botaoSecundario(screen_texts::resumeAll(), "play_arrow_rounded",
                                 [this] { depois(*this, [this] { return resumeAll(); }); });
  abrirPasta_ = botaoSecundario(screen_texts::openFolder(), "folder_open_rounded",
                                [this] { depois(*this, [this] { return openFolder(); }); });
  for (auto* b : {pausarTudo_, retomarTudo_, abrirPasta_}) {
    // Keeps the show_all at the end of the constructor from revealing these buttons. Pause and
    // resume are shown by atualizarCabecalho according to the queue; the folder button is shown
    // once, just below.
    b->set_no_show_all(true);
    botoes_.pack_start(*b, Gtk::PACK_SHRINK);
  }
  abrirPasta_->show();
  cabecalho_.pack_start(botoes_, Gtk::PACK_SHRINK);
  pack_start(cabecalho_, Gtk::PACK_SHRINK);

  // Tabs, search and delete all.
  linhaDasAbas_.set_margin_top(core::scaledPx(20));
  linhaDasAbas_.set_size_request(-1, core::scaledPx(38));  // the same height with or without the search field
  chips_.set_valign(Gtk::ALIGN_CENTER);
  chips_.set_spacing(core::scaledPx(8));
  linhaDasAbas_.pack_start(chips_, true, true);
  ferramentas_.set_spacing(core::scaledPx(10));
  // The box stays out of show_all because atualizarAbas decides when it is visible. Its children
  // therefore need their own show calls further down.
  ferramentas_.set_no_show_all(true);
  ui_kit::FieldOptions oc;
  oc.controller = busca_;
  oc.hint = screen_texts::searchHint();
  oc.prefixIcon = "search";
  oc.clearButton = true;
  oc.height = 36;
  oc.onChanged = [this](const std::string&) {
    // Typing filters the completed page alone; the counts in the header and tabs cover the
    // unfiltered lists.
    if (auto* fila = downloadsOf(this)) atualizarConcluidos(splitDownloads(fila->items()).completed);
  };
  campo_ = Gtk::manage(new ui_kit::CampoDeTextoDesktop(oc));
  campo_->set_size_request(core::scaledPx(280), -1);
  campo_->set_valign(Gtk::ALIGN_CENTER);
  ferramentas_.pack_start(*campo_, Gtk::PACK_SHRINK);
  limpar_ = botaoSecundario(screen_texts::deleteAll(), "delete_sweep_outlined",
                            [this] { depois(*this, [this] { return confirmDeleteCompleted(); }); },
                            ui_kit::VarianteDoBotao::fantasma);
  limpar_->set_valign(Gtk::ALIGN_CENTER);
  ferramentas_.pack_start(*limpar_, Gtk::PACK_SHRINK);
  campo_->show_all();
  limpar_->show();
  linhaDasAbas_.pack_start(ferramentas_, Gtk::PACK_SHRINK);
  pack_start(linhaDasAbas_, Gtk::PACK_SHRINK);

  // Body: the two lists under one scroll, cross-faded.
  rolagem_.set_margin_top(core::scaledPx(16));
  rolagem_.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  rolagemSuave_ = std::make_unique<ui_kit::RolagemSuaveDesktop>(rolagem_, Gtk::ORIENTATION_VERTICAL, 1.0);
  pilha_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  pilha_.set_transition_duration(200);
  // The stack takes the height of the visible page, so a short list doesn't scroll through the
  // empty height of a longer hidden one.
  pilha_.set_vhomogeneous(false);
  listaDaFila_.set_spacing(core::scaledPx(10));
  listaDaFila_.set_margin_bottom(core::scaledPx(32));
  paginaDaFila_.pack_start(listaDaFila_, Gtk::PACK_SHRINK);
  // The queue's empty state is built once and toggled by atualizarFila, unlike the completed
  // page's, which is made anew on a rebuild.
  vazioDaFila_ = estadoVazio();
  vazioDaFila_->set_no_show_all(true);
  paginaDaFila_.pack_start(*vazioDaFila_, true, true);
  pilha_.add(paginaDaFila_, kPaginaDaFila);
  paginaDosConcluidos_.set_spacing(core::scaledPx(10));
  paginaDosConcluidos_.set_margin_bottom(core::scaledPx(32));
  pilha_.add(paginaDosConcluidos_, kPaginaDosConcluidos);
  rolagem_.add(pilha_);
  pack_start(rolagem_, true, true);
  show_all();

  // Comes after the widgets are built, since atualizar uses the buttons, the tools and the empty
  // state through pointers set above. The direct call after it fills the page without waiting for
  // a notification.
  if (auto* fila = downloadsOf(this)) ui_kit::listenWhileAlive(*this, *fila, [this] { atualizar(); });
  atualizar();
  // The timer first fires after a full interval, so the first reading is started by hand.
  detachDownloadAction(refreshFreeSpace());
  temporizador_ = Glib::signal_timeout().connect_seconds(
      [this] {
        detachDownloadAction(refreshFreeSpace());
        // True keeps the timer repeating.
        return true;
      },
      static_cast<unsigned>(kIntervaloDoEspacoLivre.count()));
  // Completed downloads whose file went away outside the application leave once the page is up.
  signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>&) {
        // The flag is set before the callback is queued, so further draws don't queue the check
        // again. The idle step lets the draw finish before the provider is asked to look at the
        // files.
        if (!conferido_) {
          conferido_ = true;
          Glib::signal_idle().connect_once(sigc::track_obj(
                                               [this] {
                                                 if (auto* fila = downloadsOf(this))
                                                   detachDownloadAction(fila->recheckFiles());
                                               },
                                               *this),
                                           ui_kit::kAfterEventPriority);
        }
        // False lets the draw emission go on; this handler paints nothing.
        return false;
      },
      true);
}

// The timer's callback holds a bare this, so it must be disconnected before the page goes away.
DownloadsScreen::~DownloadsScreen() { temporizador_.disconnect(); }

// Decides between the wide and the narrow layout from the width just given. The comparison is
// strict, so exactly 860 logical px still counts as wide.
void DownloadsScreen::on_size_allocate(Gtk::Allocation& a) {
  Gtk::Box::on_size_allocate(a);
  // Below this width the buttons would squeeze their captions to an ellipsis.
  const bool estreita = core::logicalWidthFor(a.get_width()) < kLarguraEstreita;
  if (estreita != estreita_) {
    // Changing orientations asks for a new layout, which must not happen in the middle of an
    // allocation, so it waits for an idle callback. Tracking drops the callback if the page is
    // destroyed first.
    Glib::signal_idle().connect_once(sigc::track_obj([this, estreita] { reorganizar(estreita); }, *this),
                                     ui_kit::kAfterEventPriority);
  }
}

void DownloadsScreen::reorganizar(bool estreita) {
  // Several allocations can queue the same change before the first callback runs; the later ones
  // end here.
  if (estreita == estreita_) return;
  estreita_ = estreita;
  const auto orientacao = estreita ? Gtk::ORIENTATION_VERTICAL : Gtk::ORIENTATION_HORIZONTAL;
  // Narrow stacks the buttons and tools below the title and tabs. They then align to the start and
  // get a top margin, which side by side they don't need.
  cabecalho_.set_orientation(orientacao);
  linhaDasAbas_.set_orientation(orientacao);
  botoes_.set_halign(estreita ? Gtk::ALIGN_START : Gtk::ALIGN_FILL);
  botoes_.set_margin_top(estreita ? core::scaledPx(14) : 0);
  ferramentas_.set_halign(estreita ? Gtk::ALIGN_START : Gtk::ALIGN_FILL);
  ferramentas_.set_margin_top(estreita ? core::scaledPx(12) : 0);
}

// Returns a managed widget, already shown, that the caller must put into a container. Each call
// builds a new one, so both pages can have their own.
Gtk::Widget* DownloadsScreen::estadoVazio() {
  auto* caixa = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  caixa->set_valign(Gtk::ALIGN_CENTER);
  caixa->set_halign(Gtk::ALIGN_CENTER);
  caixa->set_margin_top(core::scaledPx(48));
  auto* circulo = Gtk::manage(new Gtk::Box());
  circulo->set_size_request(core::scaledPx(84), core::scaledPx(84));
  circulo->set_halign(Gtk::ALIGN_CENTER);
  // A radius of 42 on an 84 px square makes a full circle.
  ui_kit::fundoArredondado(*circulo, ui_kit::hex(0xFFFFFF, 0.06), 42);
  auto* icone = ui_kit::criarIcone("download_for_offline", 40);
  ui_kit::estiloDoTexto(*icone, ui_kit::hex(kCorSecundaria));
  icone->set_halign(Gtk::ALIGN_CENTER);
  icone->set_valign(Gtk::ALIGN_CENTER);
  circulo->pack_start(*icone, true, true);
  caixa->pack_start(*circulo, Gtk::PACK_SHRINK);
  auto* titulo = ui_kit::rotuloComEstilo(screen_texts::emptyTitle(), ui_kit::paleta::textoClaro, 20, 600);
  titulo->set_halign(Gtk::ALIGN_CENTER);
  titulo->set_margin_top(core::scaledPx(20));
  caixa->pack_start(*titulo, Gtk::PACK_SHRINK);
  auto* dica = ui_kit::rotuloComEstilo(screen_texts::emptyHint(), ui_kit::hex(kCorSecundaria), 13.5);
  dica->set_halign(Gtk::ALIGN_CENTER);
  dica->set_justify(Gtk::JUSTIFY_CENTER);
  dica->set_margin_top(core::scaledPx(6));
  caixa->pack_start(*dica, Gtk::PACK_SHRINK);
  caixa->show_all();
  return caixa;
}

void DownloadsScreen::selectTab(DownloadsTab tab) {
  // Stores the user's wish; shownTab settles what is displayed from it and the queue's size.
  escolha_ = tab;
  atualizar();
}

void DownloadsScreen::toggleGroup(const std::string& key) {
  // erase returns how many keys it removed. A key that was open goes and the group closes; for a
  // closed one it returns 0 and the key is inserted. The changed set alters the signature, so the
  // completed page is rebuilt.
  if (!abertos_.erase(key)) abertos_.insert(key);
  if (auto* fila = downloadsOf(this)) atualizarConcluidos(splitDownloads(fila->items()).completed);
}

Gtk::Entry& DownloadsScreen::searchField() { return campo_->entrada(); }

// The single path from provider to widgets, run at construction, on notifications and on a tab
// change. With no provider in scope both lists are empty and the page shows its empty state.
void DownloadsScreen::atualizar() {
  DownloadsProvider* fila = downloadsOf(this);
  const DownloadLists listas = splitDownloads(fila ? fila->items() : std::vector<DownloadItem>{});
  atualizarFila(listas.queue);
  atualizarCabecalho(listas);
  atualizarAbas(listas);
  atualizarConcluidos(listas.completed);
}

void DownloadsScreen::atualizarCabecalho(const DownloadLists& listas) {
  const std::string resumo = summaryLine(listas, livres_);
  // Setting a label's text queues a new layout even for the same text, so an unchanged summary is
  // left alone.
  if (resumo_.get_text() != resumo) resumo_.set_text(resumo);
  pausarTudo_->set_visible(showPauseAll(listas.queue));
  retomarTudo_->set_visible(showResumeAll(listas.queue));
}

void DownloadsScreen::atualizarAbas(const DownloadLists& listas) {
  const DownloadsTab aba = shownTab(escolha_, listas.queue.size());
  // Holds what the chips show: tab and both counts. With 2 queued and 5 completed it ends in
  // ":2:5", and stays the same while a download merely progresses, so the chips aren't rebuilt on
  // such events.
  const std::string assinatura = std::to_string(int(aba)) + ":" + std::to_string(listas.queue.size()) + ":" +
                                 std::to_string(listas.completed.size());
  if (assinatura != assinaturaDasAbas_) {
    assinaturaDasAbas_ = assinatura;
    ui_kit::discardChildren(chips_);
    auto chip = [&](DownloadsTab qual, const std::string& rotulo, std::size_t contagem) {
      ui_kit::ChipOptions o;
      o.label = rotulo;
      o.selected = aba == qual;
      // A count of 0 shows no number at all.
      o.trailingText = contagem > 0 ? std::to_string(contagem) : "";
      o.onTap = [this, qual] { selectTab(qual); };
      auto* c = Gtk::manage(new ui_kit::ChipDesktop(o));
      chips_.pack_start(*c, Gtk::PACK_SHRINK);
      c->show();
    };
    chip(DownloadsTab::queue, screen_texts::queueTab(), listas.queue.size());
    chip(DownloadsTab::completed, screen_texts::completedTab(), listas.completed.size());
  }
  // Search and delete all have nothing to act on in the queue tab or with no completed downloads.
  ferramentas_.set_visible(aba == DownloadsTab::completed && !listas.completed.empty());
  const char* pagina = aba == DownloadsTab::queue ? kPaginaDaFila : kPaginaDosConcluidos;
  if (pilha_.get_visible_child_name() != pagina) pilha_.set_visible_child(pagina);
}

// Compares the order of ids with the one last shown. A different order drops, adds and moves rows;
// the same order sends the new states to the existing rows. linhas_ and ordemDaFila_ must keep
// describing the same ids, since the second case relies on it.
void DownloadsScreen::atualizarFila(const std::vector<DownloadItem>& fila) {
  std::vector<std::string> ordem;
  ordem.reserve(fila.size());
  for (const auto& item : fila) ordem.push_back(item.id);
  if (ordem != ordemDaFila_) {
    ++reconstrucoesDaFila_;
    std::set<std::string> ficam(ordem.begin(), ordem.end());
    for (auto it = linhas_.begin(); it != linhas_.end();) {
      if (ficam.contains(it->first)) {
        ++it;
        continue;
      }
      // The row leaves the container first, while the map entry still gives its pointer; erase
      // then returns the next valid iterator.
      ui_kit::discardChild(listaDaFila_, *it->second);
      it = linhas_.erase(it);
    }
    int posicao = 0;
    for (const auto& item : fila) {
      auto it = linhas_.find(item.id);
      if (it == linhas_.end()) {
        auto* linha = Gtk::manage(new DownloadTaskRow(item));
        listaDaFila_.pack_start(*linha, Gtk::PACK_SHRINK);
        linha->show();
        it = linhas_.emplace(item.id, linha).first;
      } else if (it->second->setItem(item)) {
        ++atualizacoesDeLinha_;
      }
      // New rows are packed at the end and moved here. Going from a, b, c to c, d, a: b is
      // dropped, then c goes to 0, d is made and goes to 1, and a ends at 2.
      listaDaFila_.reorder_child(*it->second, posicao++);
    }
    ordemDaFila_ = std::move(ordem);
  } else {
    for (const auto& item : fila) {
      // at() finds a row for each id because an unchanged order means an earlier call created
      // them.
      if (linhas_.at(item.id)->setItem(item)) ++atualizacoesDeLinha_;
    }
  }
  vazioDaFila_->set_visible(fila.empty());
}

// Rebuilds the completed page from scratch, unless its signature matches the last one and forcar
// is off.
void DownloadsScreen::atualizarConcluidos(const std::vector<DownloadItem>& concluidos, bool forcar) {
  const CompletedView vista = completedView(concluidos, busca_->get_text().raw());
  // The signature covers the search text, the ids with their sizes, and the open group keys. Items
  // a with 100 bytes and b with no known size add "a|100,b|0,". A change to another field of an
  // item doesn't trigger a rebuild by itself.
  std::string assinatura = busca_->get_text().raw() + "\n";
  for (const auto& c : concluidos) assinatura += c.id + "|" + std::to_string(c.totalBytes.value_or(0)) + ",";
  for (const auto& k : abertos_) assinatura += "\n" + k;
  if (!forcar && assinatura == assinaturaDosConcluidos_) return;
  // Stored before the early returns below, so the empty and the no-results pages are also kept
  // until something changes.
  assinaturaDosConcluidos_ = assinatura;
  ++reconstrucoesDosConcluidos_;
  ui_kit::discardChildren(paginaDosConcluidos_);
  // Both collections describe the widgets just discarded, so they are emptied with them; the map
  // would otherwise keep stale pointers.
  entradas_.clear();
  widgetsDosConcluidos_.clear();
  if (concluidos.empty()) {
    paginaDosConcluidos_.pack_start(*estadoVazio(), true, true);
    return;
  }
  // There are completed downloads, but the search matched none, so a short text replaces the empty
  // state.
  if (vista.empty()) {
    auto* l = ui_kit::rotuloComEstilo(screen_texts::noResults(), ui_kit::hex(kCorSecundaria), 14);
    l->set_halign(Gtk::ALIGN_CENTER);
    l->set_margin_top(core::scaledPx(48));
    paginaDosConcluidos_.pack_start(*l, Gtk::PACK_SHRINK);
    l->show();
    return;
  }
  // Packs one tile and records its key in display order. The prefixes keep a film, a series and an
  // episode with the same id apart in the map.
  auto por = [&](const std::string& chave, ui_kit::AreaInterativaDesktop* w) {
    paginaDosConcluidos_.pack_start(*w, Gtk::PACK_SHRINK);
    w->show();
    entradas_.push_back(chave);
    widgetsDosConcluidos_[chave] = w;
  };
  for (const auto& filme : vista.movies) por("filme:" + filme.id, Gtk::manage(new DownloadedItemTile(filme, false)));
  for (const auto& grupo : vista.groups) {
    const bool aberto = groupOpen(vista, grupo.key, abertos_);
    // The callbacks outlive this call and its vista, so they capture copies of the key, title and
    // episodes.
    const std::string chave = grupo.key;
    const std::string titulo = grupo.title;
    const std::vector<DownloadItem> episodios = grupo.episodes;
    auto* cabeca = Gtk::manage(new DownloadedSeriesTile(
        grupo, aberto,
        [this, chave] {
          // Toggling rebuilds the page and discards the very tile that was clicked, so it waits
          // until the click's handler has returned.
          Glib::signal_idle().connect_once(sigc::track_obj([this, chave] { toggleGroup(chave); }, *this),
                                           ui_kit::kAfterEventPriority);
        },
        [this, titulo, episodios] {
          depois(*this, [this, titulo, episodios] { return confirmDeleteSeries(titulo, episodios); });
        }));
    por("serie:" + chave, cabeca);
    // Episodes get tiles only while their group is open, right after its head.
    if (aberto) {
      for (const auto& e : grupo.episodes) por("episodio:" + e.id, Gtk::manage(new DownloadedItemTile(e, true)));
    }
  }
}

core::Task<void> DownloadsScreen::refreshFreeSpace() {
  // Taken before the wait, because the page can be closed while the disk is being asked.
  core::LifetimeToken vivo = ui_kit::widgetLifetime(*this);
  std::optional<std::int64_t> livres = co_await DiskSpaceService::instance().freeBytes();
  // The token is tested first, so livres_ isn't read on a destroyed page. An unchanged value
  // leaves the header alone.
  if (!vivo || livres == livres_) co_return;
  livres_ = livres;
  DownloadsProvider* fila = downloadsOf(this);
  atualizarCabecalho(splitDownloads(fila ? fila->items() : std::vector<DownloadItem>{}));
}

core::Task<void> DownloadsScreen::resumeAll() {
  DownloadsProvider* fila = downloadsOf(this);
  if (!fila) co_return;
  // The ids are collected before the first wait, since the provider's items can change while one
  // is being resumed.
  std::vector<std::string> pausados;
  for (const auto& item : fila->items())
    if (item.status == DownloadStatus::paused) pausados.push_back(item.id);
  std::set<std::string> mostrados;
  for (const auto& id : pausados) {
    std::optional<std::string> recusa = co_await fila->resume(id);
    // A refusal is shown (once per text) and the other paused items still resume.
    if (recusa && mostrados.insert(*recusa).second) showDownloadError(*recusa);
  }
}

core::Task<void> DownloadsScreen::openFolder() {
  core::Result<std::filesystem::path> pasta = co_await DownloadStorage::instance().downloadsDirectory();
  // Without a downloads directory the action ends quietly.
  if (!pasta.isSuccess()) co_return;
  co_await openFolderInFileManager(pasta.valueOrThrow().string());
}

core::Task<void> DownloadsScreen::confirmDeleteCompleted() {
  core::LifetimeToken vivo = ui_kit::widgetLifetime(*this);
  ui_kit::ConfirmationOptions o;
  o.destructive = true;
  o.icon = "delete_sweep";
  bool sim = co_await ui_kit::mostrarConfirmacao(this, screen_texts::deleteAllTitle(), screen_texts::deleteAllMessage(),
                                                 screen_texts::deleteAll(), o);
  // The page can go away while the dialog is open, so the token is checked before this is used
  // again.
  if (!sim || !vivo) co_return;
  DownloadsProvider* fila = downloadsOf(this);
  if (!fila) co_return;
  // Remembers which items were completed before the deletion; by the later count a survivor may
  // have another status, so ids are compared.
  std::set<std::string> antes;
  for (const auto& item : fila->items())
    if (item.status == DownloadStatus::completed) antes.insert(item.id);
  int processados = co_await fila->deleteCompletedFiles();
  // Items whose file could not be removed stay in the list, failed with the deletion text.
  int ficaram = 0;
  for (const auto& item : fila->items())
    if (antes.contains(item.id)) ++ficaram;
  const DeleteAllOutcome resultado = deleteAllOutcome(processados, ficaram);
  ui_kit::ToastOptions aviso;
  aviso.icon = "delete_outline";
  ui_kit::mostrarAviso(resultado.message, aviso);
  if (resultado.failureMessage) showDownloadError(*resultado.failureMessage);
}

// Title and episodes are taken by value, so the coroutine frame keeps them across the dialog and
// the deletions.
core::Task<void> DownloadsScreen::confirmDeleteSeries(std::string titulo, std::vector<DownloadItem> itens) {
  const ConfirmationTexts t = deleteConfirmation(titulo);
  ui_kit::ConfirmationOptions o;
  o.destructive = true;
  o.icon = "delete_outline";
  bool sim = co_await ui_kit::mostrarConfirmacao(this, t.title, t.message, t.confirmLabel, o);
  if (!sim) co_return;
  DownloadsProvider* fila = downloadsOf(this);
  if (!fila) co_return;
  // Deletions run one after another: the next starts once the previous one has finished.
  for (const auto& item : itens) co_await fila->excluirArquivoDoItem(item.id);
}

using detail::botaoDeIcone;
using detail::botaoSecundario;
using detail::depois;
using detail::estiloDoCartao;
using detail::linhaCinza;
using detail::tituloDeUmaLinha;

DownloadedItemTile::DownloadedItemTile(const DownloadItem& item, bool emGrupo)
    : item_(item), cartao_(Gtk::ORIENTATION_HORIZONTAL) {
  // Episodes are indented under their series head and get a wide 96 x 54 cover; films use an
  // upright 62 x 92 one.
  if (emGrupo) set_margin_start(core::scaledPx(44));
  add(cartao_);
  auto* capa = Gtk::manage(new Gtk::Overlay());
  auto* miniatura = Gtk::manage(emGrupo ? new DownloadThumbnail(item, 96, 54) : new DownloadThumbnail(item, 62, 92));
  capa->add(*miniatura);
  semJanelaPropria(circulo_);
  circulo_.set_size_request(core::scaledPx(34), core::scaledPx(34));
  circulo_.set_halign(Gtk::ALIGN_CENTER);
  circulo_.set_valign(Gtk::ALIGN_CENTER);
  circulo_.signal_draw().connect(
      [this](const Cairo::RefPtr<Cairo::Context>& cr) {
        // Nothing is painted until a fade has raised the opacity above 0.
        if (opacidadeDoCirculo_ <= 0) return true;
        const double w = circulo_.get_allocated_width(), h = circulo_.get_allocated_height();
        cr->arc(w / 2, h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
        cr->set_source_rgba(0, 0, 0, 0.6 * opacidadeDoCirculo_);
        cr->fill();
        // The play triangle, 22 px.
        const double s = core::scaled(22) / 2;
        // The corners are offsets from the centre in units of s, half of 22 scaled px, so the
        // triangle grows with the interface scale.
        cr->move_to(w / 2 - s * 0.45, h / 2 - s * 0.6);
        cr->line_to(w / 2 + s * 0.65, h / 2);
        cr->line_to(w / 2 - s * 0.45, h / 2 + s * 0.6);
        cr->close_path();
        cr->set_source_rgba(1, 1, 1, opacidadeDoCirculo_);
        cr->fill();
        return true;
      },
      false);
  capa->add_overlay(circulo_);
  // Lets the pointer reach the cover below the circle.
  capa->set_overlay_pass_through(circulo_, true);
  capa->set_valign(Gtk::ALIGN_CENTER);
  cartao_.pack_start(*capa, Gtk::PACK_SHRINK);

  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  coluna->set_margin_start(core::scaledPx(16));
  coluna->set_margin_end(core::scaledPx(12));
  coluna->set_valign(Gtk::ALIGN_CENTER);
  const std::string selo = episodeTag(item);
  // Items without an episode tag get no label, so the title moves up instead of leaving a gap.
  if (!selo.empty()) {
    auto* l = ui_kit::rotuloComEstilo(selo, ui_kit::hex(kCorDaBarra, 0.8), 12, 600);
    l->set_margin_bottom(core::scaledPx(2));
    coluna->pack_start(*l, Gtk::PACK_SHRINK);
  }
  coluna->pack_start(*tituloDeUmaLinha(completedTileTitle(item), 14.5), Gtk::PACK_SHRINK);
  auto* info = linhaCinza(completedTileInfoLine(item));
  info->set_margin_top(core::scaledPx(4));
  coluna->pack_start(*info, Gtk::PACK_SHRINK);
  cartao_.pack_start(*coluna, true, true);

  auto* botoes = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
  botoes->set_valign(Gtk::ALIGN_CENTER);
  auto* tocarBotao = botaoSecundario(control_texts::play(), "play_arrow_rounded", [this] { tocar(); },
                                     ui_kit::VarianteDoBotao::secundario, true);
  tocarBotao->set_margin_end(core::scaledPx(4));
  botoes->pack_start(*tocarBotao, Gtk::PACK_SHRINK);
  botoes->pack_start(*botaoDeIcone("folder_open_rounded",
                                   control_texts::showInFolder(),
                                   [this] { depois(*this, [item = item_] { return DownloadActions::showInFolder(item); }); }),
                     Gtk::PACK_SHRINK);
  botoes->pack_start(*botaoDeIcone("delete_outline_rounded", control_texts::remove(),
                                   [this] {
                                     depois(*this, [this] { return DownloadActions::confirmDelete(this, item_, true); });
                                   }),
                     Gtk::PACK_SHRINK);
  cartao_.pack_start(*botoes, Gtk::PACK_SHRINK);

  ui_kit::InteractiveAreaOptions o;
  o.tooltip = item.displayName();
  o.semanticLabel = item.displayName();
  o.onTap = [this] { tocar(); };
  o.onDoubleTap = [] {};  // the first click already plays
  o.onSecondaryTap = [this](ui_kit::Ponto p) { detachDownloadAction(DownloadActions::showContextMenu(this, item_, p)); };
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{12, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aoMudarEstado(e); });
  show_all();
}

void DownloadedItemTile::aoMudarEstado(const ui_kit::EstadoDaInteracao& e) {
  estiloDoCartao(cartao_, e.hovered, ui_kit::hex(0xFFFFFF, 0.08), 10);
  // Skips a restart when the hover state is the same and the fade is running or complete. On a
  // fresh tile, not hovered with opacity 0, no animation starts.
  if (e.hovered == sobre_ && (tique_.running() || opacidadeDoCirculo_ == (sobre_ ? 1 : 0))) return;
  sobre_ = e.hovered;
  // The fade begins at the current opacity, so entering again at 0.3 rises from 0.3 to 1; t is
  // capped at 1 once us reaches 120000.
  const double de = opacidadeDoCirculo_, para = sobre_ ? 1 : 0;
  tique_.start([this, de, para](gint64 us) {
    const double t = std::min(1.0, us / 120000.0);
    opacidadeDoCirculo_ = de + (para - de) * t;
    circulo_.queue_draw();
    return t < 1;
  });
}

void DownloadedItemTile::tocar() {
  // Until the running playback task ends, further taps and presses of the play button are ignored.
  if (tocando_) return;
  tocando_ = true;
  // Tile and token are passed as parameters, which the coroutine frame copies; captures would die
  // with the lambda object when tocar returns.
  auto tarefa = [](DownloadedItemTile* self, core::LifetimeToken vivo) -> core::Task<void> {
    try {
      core::Task<void> jogar = DownloadActions::play(self, self->item_);
      co_await jogar;
    } catch (...) {
      // Clears the flag on failure too, or the tile could not be played again, then passes the
      // exception on.
      if (vivo) self->tocando_ = false;
      throw;
    }
    if (vivo) self->tocando_ = false;
  };
  detachDownloadAction(tarefa(this, ui_kit::widgetLifetime(*this)));
}

using detail::botaoDeIcone;
using detail::estiloDoCartao;
using detail::linhaCinza;
using detail::tituloDeUmaLinha;

DownloadedSeriesTile::DownloadedSeriesTile(const SeriesGroup& grupo, bool aberto, std::function<void()> alternar,
                                           std::function<void()> excluir)
    : aberto_(aberto), cartao_(Gtk::ORIENTATION_HORIZONTAL), giro_(aberto ? 1 : 0) {
  add(cartao_);
  DownloadItem capa;
  capa.contentType = "episode";
  capa.title = grupo.title;
  capa.seriesTitle = grupo.title;
  capa.thumbnailUrl = grupo.thumbnailUrl;
  cartao_.pack_start(*Gtk::manage(new DownloadThumbnail(capa, 62, 92)), Gtk::PACK_SHRINK);
  auto* coluna = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
  coluna->set_margin_start(core::scaledPx(16));
  coluna->set_margin_end(core::scaledPx(12));
  coluna->set_valign(Gtk::ALIGN_CENTER);
  coluna->pack_start(*tituloDeUmaLinha(grupo.title, 15), Gtk::PACK_SHRINK);
  auto* info = linhaCinza(seriesTileInfoLine(grupo));
  info->set_margin_top(core::scaledPx(4));
  coluna->pack_start(*info, Gtk::PACK_SHRINK);
  cartao_.pack_start(*coluna, true, true);
  auto* remover = botaoDeIcone("delete_outline_rounded", control_texts::remove(), std::move(excluir));
  remover->set_valign(Gtk::ALIGN_CENTER);
  remover->set_margin_end(core::scaledPx(4));
  cartao_.pack_start(*remover, Gtk::PACK_SHRINK);
  semJanelaPropria(seta_);
  seta_.set_size_request(core::scaledPx(24), core::scaledPx(24));
  seta_.set_valign(Gtk::ALIGN_CENTER);
  seta_.set_margin_end(core::scaledPx(6));
  seta_.signal_draw().connect(sigc::mem_fun(*this, &DownloadedSeriesTile::desenharSeta), false);
  cartao_.pack_start(seta_, Gtk::PACK_SHRINK);

  ui_kit::InteractiveAreaOptions o;
  o.tooltip = grupo.title;
  o.semanticLabel = grupo.title;
  // The owner's toggle callback moves into the tap handler; the tile itself doesn't change its
  // open state.
  o.onTap = std::move(alternar);
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{12, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicarCartao(e); });
  show_all();
}

void DownloadedSeriesTile::aplicarCartao(const ui_kit::EstadoDaInteracao& e) {
  estiloDoCartao(cartao_, e.hovered, ui_kit::hex(0xFFFFFF, aberto_ ? 0.18 : 0.08), 10);
}

bool DownloadedSeriesTile::desenharSeta(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = seta_.get_allocated_width(), h = seta_.get_allocated_height();
  cr->translate(w / 2, h / 2);
  // The turn is applied about the centre set by the translate above, so the order of the two calls
  // matters.
  cr->rotate(M_PI * ui_kit::curvaDaRolagem.transformar(giro_));
  const double s = core::scaled(5);
  cr->move_to(-s, -s / 2);
  cr->line_to(0, s / 2);
  cr->line_to(s, -s / 2);
  cr->set_line_width(core::scaled(2));
  cr->set_line_cap(Cairo::LINE_CAP_ROUND);
  cr->set_line_join(Cairo::LINE_JOIN_ROUND);
  ui_kit::definirCor(cr, ui_kit::paleta::textoSuave, 1);
  cr->stroke();
  return true;
}

}  // namespace narvo::library
