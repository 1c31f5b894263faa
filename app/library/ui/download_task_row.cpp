#include "app/library/ui/download_task_row.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/library/ui/download_actions.hpp"
#include "app/library/ui/download_widget_parts.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/descarte_de_filhos.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

namespace narvo::library {

using detail::corDe;
using detail::depoisDoClique;

DownloadTaskRow::DownloadTaskRow(const DownloadItem& item)
    : item_(item),
      cartao_(Gtk::ORIENTATION_HORIZONTAL),
      miniatura_(item, 62, 92),
      meio_(Gtk::ORIENTATION_VERTICAL),
      progresso_(Gtk::ORIENTATION_VERTICAL),
      estado_(Gtk::ORIENTATION_HORIZONTAL),
      botoes_(Gtk::ORIENTATION_HORIZONTAL) {
  add(cartao_);
  cartao_.pack_start(miniatura_, Gtk::PACK_SHRINK);
  meio_.set_margin_start(core::scaledPx(16));
  meio_.set_margin_end(core::scaledPx(12));
  meio_.set_valign(Gtk::ALIGN_CENTER);
  cartao_.pack_start(meio_, true, true);
  cartao_.pack_start(botoes_, Gtk::PACK_SHRINK);
  botoes_.set_valign(Gtk::ALIGN_CENTER);

  nome_.set_xalign(0);
  nome_.set_ellipsize(Pango::ELLIPSIZE_END);
  nome_.set_lines(1);
  ui_kit::estiloDoTexto(nome_, ui_kit::paleta::textoClaro, 14.5, 700);
  meio_.pack_start(nome_, Gtk::PACK_SHRINK);
  subtitulo_.set_xalign(0);
  subtitulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  subtitulo_.set_margin_top(core::scaledPx(2));
  subtitulo_.set_no_show_all(true);
  ui_kit::estiloDoTexto(subtitulo_, corDe(kCorSecundaria), 12);
  meio_.pack_start(subtitulo_, Gtk::PACK_SHRINK);

  progresso_.set_margin_top(core::scaledPx(10));
  progresso_.pack_start(barra_, Gtk::PACK_SHRINK);
  info_.set_margin_top(core::scaledPx(8));
  progresso_.pack_start(info_, Gtk::PACK_SHRINK);
  meio_.pack_start(progresso_, Gtk::PACK_SHRINK);

  estado_.set_margin_top(core::scaledPx(10));
  estado_.set_no_show_all(true);
  iconeDoEstado_ = ui_kit::criarIcone("error_outline", 16);
  iconeDoEstado_->set_valign(Gtk::ALIGN_START);
  estado_.pack_start(*iconeDoEstado_, Gtk::PACK_SHRINK);
  textoDoEstadoRotulo_.set_xalign(0);
  textoDoEstadoRotulo_.set_line_wrap(true);
  textoDoEstadoRotulo_.set_lines(2);
  textoDoEstadoRotulo_.set_ellipsize(Pango::ELLIPSIZE_END);
  textoDoEstadoRotulo_.set_margin_start(core::scaledPx(8));
  estado_.pack_start(textoDoEstadoRotulo_, true, true);
  meio_.pack_start(estado_, Gtk::PACK_SHRINK);

  ui_kit::InteractiveAreaOptions o;
  o.tooltip = item.displayName();
  o.semanticLabel = item.displayName();
  o.cursor = "default";
  o.onSecondaryTap = [this](ui_kit::Ponto p) { detachDownloadAction(DownloadActions::showContextMenu(this, item_, p)); };
  definirOpcoes(std::move(o));
  definirAnel(ui_kit::AnelDeFocoDesktop{12, 2, 2});
  definirConstrutor([this](const ui_kit::EstadoDaInteracao& e) { aplicarCartao(e); });
  show_all();
  aplicar(item, true);
}

void DownloadTaskRow::aplicarCartao(const ui_kit::EstadoDaInteracao& e) {
  const ui_kit::Cor borda = falhou_ ? corDe(kCorDeFalha, 0.35) : ui_kit::hex(0xFFFFFF, 0.08);
  const double fundo = e.hovered ? 0.07 : 0.035;
  ui_kit::estiloProprio(cartao_, "background-color: rgba(255,255,255," + std::to_string(fundo) +
                                     "); border: 1px solid " + borda.css() + "; border-radius: " +
                                     std::to_string(core::scaledPx(12)) + "px; padding: " +
                                     std::to_string(core::scaledPx(12)) + "px; transition: background-color 120ms linear;");
}

namespace {
// The fields a task row shows; the rest (addresses, dates) never change what it draws.
bool mesmoQueMostrado(const DownloadItem& a, const DownloadItem& b) {
  return a.status == b.status && a.progress == b.progress && a.totalBytes == b.totalBytes &&
         a.downloadedBytes == b.downloadedBytes && a.speed == b.speed && a.errorMessage == b.errorMessage &&
         a.filePath == b.filePath && a.title == b.title && a.seriesTitle == b.seriesTitle &&
         a.seasonNumber == b.seasonNumber && a.episodeNumber == b.episodeNumber && a.thumbnailUrl == b.thumbnailUrl &&
         a.contentType == b.contentType;
}
}  // namespace

bool DownloadTaskRow::setItem(const DownloadItem& item) {
  if (mesmoQueMostrado(item, item_)) {
    item_ = item;
    return false;
  }
  aplicar(item, false);
  return true;
}

void DownloadTaskRow::aplicar(const DownloadItem& item, bool tudo) {
  const DownloadItem antes = item_;
  item_ = item;
  if (tudo || antes.displayName() != item.displayName()) {
    nome_.set_text(item.displayName());
    ui_kit::InteractiveAreaOptions o = opcoes();
    o.tooltip = item.displayName();
    o.semanticLabel = item.displayName();
    definirOpcoes(std::move(o));
  }
  const bool episodioComTitulo = item.contentType == "episode" && !item.title.empty();
  if (episodioComTitulo) subtitulo_.set_text(item.title);
  subtitulo_.set_visible(episodioComTitulo);
  if (!tudo && (antes.thumbnailUrl != item.thumbnailUrl || antes.seriesTitle != item.seriesTitle))
    miniatura_.setItem(item);

  const bool comFalha = item.status == DownloadStatus::failed;
  if (tudo || comFalha != falhou_) {
    falhou_ = comFalha;
    aplicarCartao(estado());
  }
  const auto linha = taskRowStatusLine(item);
  progresso_.set_visible(!linha);
  estado_.set_visible(bool(linha));
  if (linha) {
    if (tudo || linha->text != estadoTexto_ || antes.status != item.status) {
      estadoTexto_ = linha->text;
      ui_kit::mostrarIcone(*iconeDoEstado_, linha->icon);
      ui_kit::estiloDoTexto(*iconeDoEstado_, corDe(linha->colour));
      textoDoEstadoRotulo_.set_text(linha->text);
      ui_kit::estiloDoTexto(textoDoEstadoRotulo_, corDe(linha->colour), 12.5);
    }
    iconeDoEstado_->show();
    textoDoEstadoRotulo_.show();
    infoTexto_.clear();
  } else {
    estadoTexto_.clear();
    barra_.definir(taskRowBar(item));
    std::string info = taskRowInfoLine(item);
    if (info != infoTexto_) {
      infoTexto_ = std::move(info);
      info_.definirTexto(infoTexto_);
    }
  }
  montarBotoes();
}

void DownloadTaskRow::montarBotoes() {
  const auto lista = taskRowButtons(item_);
  std::string assinatura;
  for (const auto& b : lista) assinatura += std::to_string(int(b.command)) + ",";
  if (assinatura == assinaturaDosBotoes_) return;
  assinaturaDosBotoes_ = assinatura;
  for (auto& [comando, botao] : listaDeBotoes_) ui_kit::discardChild(botoes_, *botao);
  listaDeBotoes_.clear();
  for (const auto& b : lista) {
    ui_kit::IconButtonOptions o;
    o.icon = b.icon;
    o.tooltip = b.tooltip;
    const DownloadCommand comando = b.command;
    o.onPressed = [this, comando] {
      // The row's last button removes without asking; cancel always asks.
      depoisDoClique(*this, [this, comando] { detachDownloadAction(DownloadActions::run(this, comando, item_, false)); });
    };
    auto* botao = Gtk::manage(new ui_kit::BotaoDeIconeDesktop(o));
    botoes_.pack_start(*botao, Gtk::PACK_SHRINK);
    botao->show();
    listaDeBotoes_.emplace_back(comando, botao);
  }
}

}  // namespace narvo::library
