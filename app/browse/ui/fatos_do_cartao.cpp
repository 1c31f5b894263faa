/*
 * Turns a catalogue item into the flags of its card by asking each provider with the identifier it
 * goes by: the id for favourite channels, the key for other favourites and the watched mark, the
 * progress id for downloads and saved positions.
 */
#include "app/browse/ui/fatos_do_cartao.hpp"

#include "app/catalogue/xtream_provider.hpp"
#include "app/library/content_progress_provider.hpp"
#include "app/library/downloads_provider.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::browse {

using catalogue::TipoDeItem;

library::DownloadsProvider* filaDeDownloads(Gtk::Widget* contexto) {
  // The result is a bare pointer: this local owner ends at the return, so the queue lives only as
  // long as its other owners keep it.
  if (auto fila = ui_kit::scopeOf(contexto).findOrNull<library::DownloadsProvider>()) return fila.get();
  return library::DownloadsProvider::instance();
}

FatosDoCartao lerFatosDoCartao(Gtk::Widget* contexto, const catalogue::ContentItem& item) {
  FatosDoCartao f;
  auto& escopo = ui_kit::scopeOf(contexto);
  const std::string id(item.id());
  const std::string chave(item.key());
  const std::string progresso(item.progressId());
  if (auto catalogo = escopo.findOrNull<catalogue::XtreamProvider>()) {
    f.favorito = item.kind() == TipoDeItem::canal ? catalogo->isFavoriteChannel(id) : catalogo->isFavoriteContent(chave);
    auto conta = catalogo->activeAccountId();
    // Channels, and items read without an active account, keep the default false.
    if (conta && item.kind() != TipoDeItem::canal) f.assistido = catalogo->isWatched(*conta, chave);
  }
  if (item.kind() == TipoDeItem::filme)
    if (auto* fila = filaDeDownloads(contexto)) f.baixado = fila->isDownloaded(progresso);
  if (auto progressos = escopo.findOrNull<library::ContentProgressProvider>())
    f.temProgresso = progressos->getProgress(progresso).has_value();
  return f;
}

}  // namespace narvo::browse
