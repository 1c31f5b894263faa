/*
 * Shows the state of one download, looked up by id in the DownloadsProvider, as an icon button and
 * turns a click into the operation that state calls for. Each notification from the provider reads
 * the item again and replaces the cached state, which decides both the look and the next click.
 * Without a provider the button shows the state of an absent item and a click does nothing.
 */
#include "app/library/ui/episode_download_button.hpp"

#include "app/library/downloads_provider.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/library/ui/download_widget_parts.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::library {

using detail::corDe;
using detail::depoisDoClique;

EpisodeDownloadButton::EpisodeDownloadButton(std::string downloadId, Construtor construir)
    : id_(std::move(downloadId)), construir_(std::move(construir)) {
  set_halign(Gtk::ALIGN_CENTER);
  set_valign(Gtk::ALIGN_CENTER);
  reler();
  show_all();
  if (auto* fila = downloadsOf(this)) ui_kit::listenWhileAlive(*this, *fila, [this] { reler(); });
}

void EpisodeDownloadButton::reler() {
  DownloadsProvider* fila = downloadsOf(this);
  EpisodeDownloadButtonState novo = episodeDownloadButtonState(fila ? fila->findById(id_) : std::nullopt);
  // Colour is only passed in at construction, so a new icon or colour rebuilds the inner button,
  // while a new tooltip alone is set in place. montado_ forces the first build even when the state
  // equals the default one.
  const bool trocar = !montado_ || novo.icon != estado_.icon || novo.colour != estado_.colour;
  const bool dica = novo.tooltip != estado_.tooltip;
  estado_ = std::move(novo);
  if (trocar) {
    montado_ = true;
    // Focus has to be read before the old button is discarded, so that keyboard users keep their
    // place.
    const bool tinhaFoco = botao_ && botao_->has_focus();
    if (botao_) ui_kit::discardChild(*this, *botao_);
    ui_kit::IconButtonOptions o;
    o.icon = estado_.icon;
    o.tooltip = estado_.tooltip;
    o.size = 36;
    o.iconSize = 20;
    if (estado_.colour) o.iconColor = corDe(*estado_.colour);
    // Deferred because the action can lead back to reler(), which may discard the very button
    // still emitting the click.
    o.onPressed = [this] { depoisDoClique(*this, [this] { clicar(); }); };
    botao_ = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(o));
    pack_start(*botao_, Gtk::PACK_SHRINK);
    botao_->show();
    if (tinhaFoco) botao_->grab_focus();
  } else if (dica) {
    botao_->definirIcone(estado_.icon, estado_.tooltip);
  }
}

void EpisodeDownloadButton::clicar() {
  // self is a parameter, not a capture: the coroutine frame keeps its own copy, while this lambda
  // dies when clicar() returns. After a co_await only locals are used, as the button may be gone
  // by then.
  auto tarefa = [](EpisodeDownloadButton* self) -> core::Task<void> {
    DownloadsProvider* fila = downloadsOf(self);
    if (!fila) co_return;
    const std::string id = self->id_;
    std::optional<std::string> texto;
    switch (self->estado_.click) {
      case DownloadClick::deleteFile:
        co_await fila->excluirArquivoDoItem(id);
        break;
      case DownloadClick::cancel:
        co_await fila->cancel(id);
        break;
      case DownloadClick::resume:
        texto = co_await fila->resume(id);
        break;
      case DownloadClick::start:
      case DownloadClick::enqueue:
        if (self->construir_) {
          DownloadItem novo = self->construir_();
          texto = co_await fila->enqueue(std::move(novo));
        }
        break;
    }
    if (texto) showDownloadError(*texto);
  };
  detachDownloadAction(tarefa(this));
}

}  // namespace narvo::library
