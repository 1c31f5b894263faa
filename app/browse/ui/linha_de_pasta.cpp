/*
 * Builds and refreshes one folder row: an icon box, the title above the channel count, an
 * equaliser mark and a trailing icon. The constructor creates and packs the widgets once, then
 * passes its arguments to definir, which sets everything that depends on the folder. Calling
 * definir again therefore reuses the same widgets for another folder.
 */
#include "app/browse/ui/linha_de_pasta.hpp"

#include <atkmm/object.h>

#include <utility>

#include "app/browse/programa_ao_vivo.hpp"
#include "app/browse/ui/linhas_ao_vivo.hpp"
#include "app/core/binding/scaled_app_binding.hpp"
#include "app/ui_kit/ui/desenho.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/tema_do_kit.hpp"

namespace narvo::browse {

using detail::caixaDeIcone;
using detail::contagemDeCanais;
using detail::iconeColorido;
using detail::kBrancoDoNome;
using detail::kCinzaDaPasta;
using detail::kDourado;
using detail::kVermelhoDaLinha;
using detail::umaLinha;
using ui_kit::hex;

namespace {

// Used for the lock icon only.
constexpr ui_kit::Cor kAmbar = hex(0xF5A524);

}  // namespace

LinhaDePasta::LinhaDePasta(std::string titulo, int quantidadeDeCanais, std::function<void()> aoAtivar,
                           bool pastaDeFavoritos, bool bloqueada, bool tocandoAqui) {
  get_style_context()->add_class("nv-linha-de-pasta");
  set_size_request(-1, core::scaledPx(kAlturaDaLinhaDePasta));
  linha_.set_margin_start(core::scaledPx(8));
  linha_.set_margin_end(core::scaledPx(10));
  linha_.pack_start(caixaDoIcone_, Gtk::PACK_SHRINK);
  umaLinha(titulo_);
  umaLinha(contagem_);
  ui_kit::estiloDoTexto(titulo_, kBrancoDoNome, 13.5, 600);
  ui_kit::estiloDoTexto(contagem_, ui_kit::paleta::textoApagado, 12);
  textos_.set_valign(Gtk::ALIGN_CENTER);
  textos_.set_spacing(core::scaledPx(2));
  textos_.set_margin_start(core::scaledPx(12));
  textos_.pack_start(titulo_, Gtk::PACK_SHRINK);
  textos_.pack_start(contagem_, Gtk::PACK_SHRINK);
  linha_.pack_start(textos_, Gtk::PACK_EXPAND_WIDGET);
  iconeColorido(tocando_, "equalizer", 18, kVermelhoDaLinha);
  tocando_.set_name("pasta_tocando");
  tocando_.set_margin_start(core::scaledPx(8));
  // The show_all further down would otherwise reveal the mark before definir has decided on it.
  tocando_.set_no_show_all(true);
  linha_.pack_start(tocando_, Gtk::PACK_SHRINK);
  final_.set_margin_start(core::scaledPx(6));
  linha_.pack_start(final_, Gtk::PACK_SHRINK);
  add(linha_);
  linha_.show_all();
  definir(std::move(titulo), quantidadeDeCanais, std::move(aoAtivar), pastaDeFavoritos, bloqueada, tocandoAqui);
}

void LinhaDePasta::definir(std::string titulo, int quantidadeDeCanais, std::function<void()> aoAtivar,
                           bool pastaDeFavoritos, bool bloqueada, bool tocandoAqui) {
  // Both branches set the icon, its colour and the background, so a row that goes from favourites
  // to an ordinary folder keeps nothing of the star.
  if (pastaDeFavoritos)
    caixaDeIcone(caixaDoIcone_, icone_, 40, 10, "star", 20, kDourado, hex(0xE5B84B, 0.16));
  else
    caixaDeIcone(caixaDoIcone_, icone_, 40, 10, "folder", 20, kCinzaDaPasta, ui_kit::branco(0.07));
  titulo_.set_text(titulo);
  const std::string contagem = contagemDeCanais(quantidadeDeCanais);
  contagem_.set_text(contagem);
  tocando_.set_visible(tocandoAqui);
  // The lock changes only the trailing icon. aoAtivar is installed below in either case, so what a
  // tap on a locked folder does is up to the caller.
  if (bloqueada)
    iconeColorido(final_, "lock", 16, kAmbar);
  else
    iconeColorido(final_, "chevron_right", 20, ui_kit::paleta::textoApagado);
  ui_kit::InteractiveAreaOptions o;
  o.onTap = std::move(aoAtivar);
  // Joins both labels into one accessible name: with the fallback count text, "Filmes" and 12 give
  // "Filmes, 12 canais".
  o.semanticLabel = titulo + ", " + contagem;
  definirOpcoes(std::move(o));
}

}  // namespace narvo::browse
