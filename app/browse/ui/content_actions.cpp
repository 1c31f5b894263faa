/*
 * Carries out the actions that change or describe an item (favourite, watched, download) and
 * builds its context menu and details page builders. Providers are looked up from the widget
 * before the first wait, and the toggles and the download do not touch the widget after it. The
 * menu reads its facts once, turns each line into an entry with its own copies of what it needs,
 * and sends most entries back into the ContentActions methods as detached tasks.
 */
#include "app/browse/ui/content_actions.hpp"

#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>

#include "app/browse/content_menu.hpp"
#include "app/browse/ui/fatos_do_cartao.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/lista_de_opcoes_desktop.hpp"
#include "app/ui_kit/ui/desktop_messenger.hpp"

namespace narvo::browse {

using catalogue::ContentItem;
using catalogue::TipoDeItem;

namespace {

// Null when the scope has no provider. The shared pointer keeps the catalogue alive while a caller
// waits on it.
std::shared_ptr<catalogue::XtreamProvider> catalogoDe(Gtk::Widget* contexto) {
  return ui_kit::scopeOf(contexto).findOrNull<catalogue::XtreamProvider>();
}

// The page that stands in for a details screen nobody installed: the title, centred.
std::unique_ptr<Gtk::Widget> paginaProvisoria(const ContentItem& item) {
  auto rotulo = std::make_unique<Gtk::Label>(std::string(item.displayName()));
  rotulo->show();
  return rotulo;
}

// The id is taken by value because the task is detached: its frame must own the text after the
// menu entry is gone.
core::Task<void> excluirDownload(library::DownloadsProvider* fila, std::string id) {
  co_await fila->excluirArquivoDoItem(std::move(id));
}

// The menu's download: a refusal text becomes an error toast, and a queued movie ends with no
// message. An exception from downloadMovie is not caught here.
core::Task<void> baixarComAviso(Gtk::Widget* contexto, ContentItem filme) {
  core::Task<std::optional<std::string>> pedido = ContentActions::downloadMovie(contexto, std::move(filme));
  std::optional<std::string> recusa = co_await pedido;
  if (recusa) {
    ui_kit::ToastOptions aviso;
    aviso.error = true;
    ui_kit::mostrarAviso(*recusa, aviso);
  }
}

}  // namespace

// One shared instance, created on the first call. It is returned by reference so that a screen can
// be installed by assigning to its member.
TelasDeDetalhes& telasDeDetalhes() {
  static TelasDeDetalhes telas;
  return telas;
}

PageBuilder ContentActions::seriesDetailsRoute(ContentItem item, bool openToPlay) {
  // The installed screen is looked up when the page is built, not when the route is made, so one
  // installed in between is still used. The item is captured by copy since the builder may run
  // long after the caller has returned.
  return [item, openToPlay](Gtk::Widget& contexto) -> std::unique_ptr<Gtk::Widget> {
    if (telasDeDetalhes().serie) return telasDeDetalhes().serie(contexto, item, openToPlay);
    return paginaProvisoria(item);
  };
}

PageBuilder ContentActions::movieDetailsRoute(ContentItem item, bool openToPlay) {
  return [item, openToPlay](Gtk::Widget& contexto) -> std::unique_ptr<Gtk::Widget> {
    if (telasDeDetalhes().filme) return telasDeDetalhes().filme(contexto, item, openToPlay);
    return paginaProvisoria(item);
  };
}

core::Task<void> ContentActions::toggleFavorite(Gtk::Widget* contexto, ContentItem item) {
  auto catalogo = catalogoDe(contexto);
  if (!catalogo) co_return;
  const bool canal = item.kind() == TipoDeItem::canal;
  // Read before the toggle, since the toast is chosen by the state the item is leaving: a former
  // favourite gets heart_broken, any other item favorite. Channels are looked up by id, other
  // content by key.
  const bool eraFavorito = canal ? catalogo->isFavoriteChannel(item.id()) : catalogo->isFavoriteContent(item.key());
  if (canal) {
    core::Task<core::Result<void>> troca = catalogo->toggleFavoriteChannel(std::string(item.id()));
    co_await troca;
  } else {
    // Movies and series are toggled with their whole raw row, where a channel needs only its id.
    engine::EncodableValue linha = item.raw().toEncodable();
    core::Task<core::Result<void>> troca = catalogo->toggleFavorite(std::move(linha));
    co_await troca;
  }
  ui_kit::ToastOptions aviso;
  aviso.duration = std::chrono::seconds(2);
  aviso.icon = eraFavorito ? "heart_broken" : "favorite";
  ui_kit::mostrarAviso(favouriteCaption(eraFavorito), aviso);
}

core::Task<void> ContentActions::toggleWatched(Gtk::Widget* contexto, ContentItem item) {
  auto catalogo = catalogoDe(contexto);
  // Channels have no watched state, and the state belongs to an account, so without either
  // condition met nothing is changed.
  if (!catalogo || item.kind() == TipoDeItem::canal) co_return;
  auto conta = catalogo->activeAccountId();
  if (!conta) co_return;
  core::Task<core::Result<void>> troca = catalogo->toggleWatched(*conta, std::string(item.key()));
  co_await troca;
}

core::Task<std::optional<std::string>> ContentActions::downloadMovie(Gtk::Widget* contexto, ContentItem filme) {
  auto catalogo = catalogoDe(contexto);
  library::DownloadsProvider* fila = filaDeDownloads(contexto);
  if (!catalogo || !fila) throw core::Exception("No active account");
  library::DownloadItem item;
  // The queue is keyed by progressId, the same id menuEntries asks about for the downloaded and
  // downloading facts. The stream address below takes the item's plain id instead.
  item.id = std::string(filme.progressId());
  item.contentType = "movie";
  item.title = std::string(filme.displayName());
  item.thumbnailUrl = filme.posterUrl();
  item.fileExtension = filme.containerExtension();
  // Must come before the address is built, which takes the extension: an empty one becomes "mp4",
  // while "mkv" stays as it is.
  if (item.fileExtension.empty()) item.fileExtension = "mp4";
  // Always the server's address: a download never reads a local file.
  item.streamUrl = catalogo->buildStreamUrl(std::string(filme.id()), "movie", item.fileExtension);
  item.status = library::DownloadStatus::pending;
  item.progress = 0;
  item.createdAt = std::chrono::system_clock::now();
  core::Task<std::optional<std::string>> pedido = fila->enqueue(std::move(item));
  co_return co_await pedido;
}

core::Task<void> ContentActions::menuEntries(Gtk::Widget* contexto, ContentItem item, ui_kit::Ponto posicao) {
  auto catalogo = catalogoDe(contexto);
  library::DownloadsProvider* fila = filaDeDownloads(contexto);
  const TipoDeItem tipo = item.kind();
  // A fact keeps its default when its provider is missing or it does not apply: watched is not
  // asked for a channel, and the download facts are read for movies only.
  ContentMenuFacts fatos;
  if (catalogo) {
    fatos.favourite = tipo == TipoDeItem::canal ? catalogo->isFavoriteChannel(item.id())
                                                : catalogo->isFavoriteContent(item.key());
    auto conta = catalogo->activeAccountId();
    if (conta && tipo != TipoDeItem::canal) fatos.watched = catalogo->isWatched(*conta, item.key());
  }
  const std::string contentId(item.progressId());
  if (tipo == TipoDeItem::filme && fila) {
    fatos.downloaded = fila->isDownloaded(contentId);
    fatos.downloading = fila->isDownloading(contentId);
  }
  // The entries' actions run after the menu has closed, when the card may be gone.
  core::LifetimeToken vivo = ui_kit::widgetLifetime(*contexto);
  auto* alvo = contexto;
  // Wraps an action so that it starts only while the widget lives; the pointer is not used before
  // the token is tested. The wrapped lambdas are plain functions returning a task, and the item
  // goes into the action's by-value parameter, so the running task does not depend on the menu
  // entry's captures.
  auto comWidget = [vivo, alvo](std::function<core::Task<void>(Gtk::Widget*)> acao) {
    return [vivo, alvo, acao] {
      if (vivo) core::detach(acao(alvo), "ContentActions");
    };
  };
  std::vector<ui_kit::ItemDeMenuDesktop> itens;
  for (const ContentMenuLine& linha : contentMenuLines(tipo, fatos)) {
    if (linha.entry == ContentMenuEntry::divider) {
      itens.push_back(ui_kit::ItemDeMenuDesktop::separador());
      continue;
    }
    ui_kit::ItemDeMenuDesktop i;
    i.rotulo = linha.label;
    i.icone = linha.icon;
    i.desabilitado = linha.disabled;
    switch (linha.entry) {
      case ContentMenuEntry::play:
        i.acao = comWidget([item](Gtk::Widget* w) { return playContent(w, item); });
        break;
      case ContentMenuEntry::details:
        i.acao = comWidget([item](Gtk::Widget* w) { return openContent(w, item, false); });
        break;
      case ContentMenuEntry::favourite:
        i.acao = comWidget([item](Gtk::Widget* w) { return toggleFavorite(w, item); });
        break;
      case ContentMenuEntry::watched:
        i.acao = comWidget([item](Gtk::Widget* w) { return toggleWatched(w, item); });
        break;
      case ContentMenuEntry::download:
        if (linha.deletesDownload) {
          // Deleting needs only the queue and the id, so it is not tied to the card and still runs
          // when the card has gone.
          i.acao = [fila, contentId] {
            if (fila) core::detach(excluirDownload(fila, contentId), "ContentActions");
          };
        } else {
          i.acao = comWidget([item](Gtk::Widget* w) { return baixarComAviso(w, item); });
        }
        break;
      case ContentMenuEntry::copyTitle: {
        std::string titulo(item.displayName());
        // The title was copied out of the item, so this entry needs neither the item nor the
        // widget.
        i.acao = [titulo] { Gtk::Clipboard::get()->set_text(titulo); };
        break;
      }
      // Not reached, as dividers are added before the switch; listed so that the switch names each
      // entry kind used here.
      case ContentMenuEntry::divider:
        break;
    }
    itens.push_back(std::move(i));
  }
  core::Task<void> menu = ui_kit::showContextMenu(contexto, std::move(itens), posicao);
  co_await menu;
}

}  // namespace narvo::browse
