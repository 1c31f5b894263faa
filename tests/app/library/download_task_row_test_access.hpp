#pragma once
// A queue row's texts, buttons and bar as the window tests reach them: test support, outside the
// product class.
#include <string>
#include <vector>

#include "app/library/ui/download_task_row.hpp"
#include "app/ui_kit/ui/botao_de_icone_desktop.hpp"

namespace narvo::library::test {

struct DownloadTaskRowTestAccess {
  static const DownloadItem& item(const DownloadTaskRow& r) { return r.item_; }
  static const std::string& infoText(const DownloadTaskRow& r) { return r.infoTexto_; }
  static const std::string& statusText(const DownloadTaskRow& r) { return r.estadoTexto_; }
  // The buttons shown, in order.
  static std::vector<DownloadCommand> commands(const DownloadTaskRow& r) {
    std::vector<DownloadCommand> out;
    for (const auto& [c, b] : r.listaDeBotoes_) out.push_back(c);
    return out;
  }
  static ui_kit::BotaoDeIconeDesktop* buttonFor(const DownloadTaskRow& r, DownloadCommand command) {
    for (const auto& [c, b] : r.listaDeBotoes_)
      if (c == command) return b;
    return nullptr;
  }
  static const BarraDoDownload& progressBar(const DownloadTaskRow& r) { return r.barra_; }
};

}  // namespace narvo::library::test
