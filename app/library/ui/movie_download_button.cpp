/*
 * Keeps a download button and its progress line in step with the queue's item. reler turns the
 * item into a state with the label, icon, line and click action, and both the drawing and clicar
 * read that stored state. The queue's notifications call reler again, and clicar runs the chosen
 * action as a detached task.
 */
#include "app/library/ui/movie_download_button.hpp"

#include <algorithm>
#include <chrono>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/library/ui/download_widget_parts.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::library {

using detail::corDe;
using detail::depoisDoClique;

MovieDownloadButton::MovieDownloadButton(std::string downloadId, Iniciar iniciar)
    : id_(std::move(downloadId)), iniciar_(std::move(iniciar)) {
  add(caixa_);
  semJanelaPropria(linha_);
  linha_.set_size_request(-1, core::scaledPx(2.5) + core::scaledPx(3));
  linha_.set_valign(Gtk::ALIGN_END);
  // Keeps show_all from revealing the line; its visibility follows estado_.progressLine.
  linha_.set_no_show_all(true);
  linha_.signal_draw().connect(sigc::mem_fun(*this, &MovieDownloadButton::desenharLinha), false);
  add_overlay(linha_);
  set_overlay_pass_through(linha_, true);
  set_halign(Gtk::ALIGN_START);
  reler();
  show_all();
  linha_.set_visible(estado_.progressLine);
  if (auto* fila = downloadsOf(this)) ui_kit::listenWhileAlive(*this, *fila, [this] { reler(); });
}

void MovieDownloadButton::reler() {
  DownloadsProvider* fila = downloadsOf(this);
  // Without a queue the state is computed from no item at all.
  MovieDownloadButtonState novo = movieDownloadButtonState(fila ? fila->findById(id_) : std::nullopt);
  if (!botao_) {
    ui_kit::ButtonOptions o;
    o.label = novo.label;
    o.icon = novo.icon;
    o.variant = ui_kit::VarianteDoBotao::secundario;
    o.onPressed = [this] { depoisDoClique(*this, [this] { clicar(); }); };
    botao_ = Gtk::manage(new ui_kit::BotaoDesktop(o));
    caixa_.pack_start(*botao_, Gtk::PACK_SHRINK);
    botao_->show();
  } else if (novo.label != estado_.label || novo.icon != estado_.icon) {
    // Changed in place, so the pointer's hover and the keyboard focus stay on it.
    botao_->definirRotuloEIcone(novo.label, novo.icon);
  }
  // Stored only after the comparison above, which needs the previous label and icon.
  estado_ = std::move(novo);
  linha_.set_visible(estado_.progressLine);
  linha_.queue_draw();
}

bool MovieDownloadButton::desenharLinha(const Cairo::RefPtr<Cairo::Context>& cr) {
  const double w = linha_.get_allocated_width(), h = linha_.get_allocated_height();
  const double inset = core::scaled(10), altura = core::scaled(2.5), baixo = core::scaled(3);
  // A widget narrower than both insets gives a width of 0, not a negative one. At a scale of 1, a
  // width of 120 leaves a track of 100, and a lineValue of 0.4 fills 40 of it.
  const double largura = std::max(0.0, w - 2 * inset);
  const double y = h - baixo - altura;
  ui_kit::caminhoArredondado(cr, inset, y, largura, altura, altura / 2);
  cr->set_source_rgba(1, 1, 1, 0.15);
  cr->fill();
  if (estado_.lineValue > 0) {
    ui_kit::caminhoArredondado(cr, inset, y, largura * estado_.lineValue, altura, altura / 2);
    ui_kit::definirCor(cr, corDe(kCorDeDownload), 1);
    cr->fill();
  }
  return true;
}

void MovieDownloadButton::clicar() {
  // The lambda captures nothing and gets the widget and token as parameters: the coroutine's frame
  // keeps parameters, while captures would go with the lambda object when clicar returns.
  auto tarefa = [](MovieDownloadButton* self, core::LifetimeToken vivo) -> core::Task<void> {
    DownloadsProvider* fila = downloadsOf(self);
    // Action and id are copied before any wait, since the widget may be gone when the task
    // resumes.
    const DownloadClick click = self->estado_.click;
    const std::string id = self->id_;
    std::optional<std::string> texto;
    switch (click) {
      case DownloadClick::deleteFile:
        if (fila) co_await fila->excluirArquivoDoItem(id);
        break;
      case DownloadClick::cancel:
        if (fila) co_await fila->cancel(id);
        break;
      case DownloadClick::resume:
        if (fila) texto = co_await fila->resume(id);
        break;
      case DownloadClick::start:
      case DownloadClick::enqueue:
        if (self->iniciar_) {
          core::Task<std::optional<std::string>> pedido = self->iniciar_();
          texto = co_await pedido;
        }
        break;
    }
    // Deleting and cancelling leave texto empty, so only a resume or a new request can bring a
    // notice, and not once the widget is gone.
    if (texto && vivo) {
      ui_kit::ToastOptions aviso;
      aviso.duration = std::chrono::seconds(4);
      aviso.icon = "info_outline";
      ui_kit::mostrarAviso(*texto, aviso);
    }
  };
  detachDownloadAction(tarefa(this, ui_kit::widgetLifetime(*this)));
}

}  // namespace narvo::library
