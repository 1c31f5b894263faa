#pragma once
// The downloads page's state, rows and counters as the window tests reach them: test support,
// outside the product class.
#include <cstdint>
#include <string>
#include <vector>

#include "app/library/downloads_screen_model.hpp"
#include "app/library/ui/download_task_row.hpp"
#include "app/library/ui/downloads_screen.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/botao_desktop.hpp"

namespace narvo::library::test {

struct DownloadsScreenTestAccess {
  static DownloadsTab currentTab(const DownloadsScreen& s) { return shownTab(s.escolha_, s.ordemDaFila_.size()); }
  // The queue row of an item id, or null.
  static DownloadTaskRow* row(const DownloadsScreen& s, const std::string& id) {
    auto it = s.linhas_.find(id);
    return it == s.linhas_.end() ? nullptr : it->second;
  }
  // What the completed tab lists, in order: "filme:<id>", "serie:<key>" and "episodio:<id>".
  static std::vector<std::string> completedEntries(const DownloadsScreen& s) { return s.entradas_; }
  // The completed tab's widget for one of those entries, or null.
  static ui_kit::AreaInterativaDesktop* completedEntry(const DownloadsScreen& s, const std::string& key) {
    auto it = s.widgetsDosConcluidos_.find(key);
    return it == s.widgetsDosConcluidos_.end() ? nullptr : it->second;
  }
  // which: "pausar", "retomar", "pasta", "limpar", "busca".
  static bool buttonVisible(const DownloadsScreen& s, const std::string& which) {
    if (which == "pausar") return s.pausarTudo_->get_visible();
    if (which == "retomar") return s.retomarTudo_->get_visible();
    if (which == "pasta") return s.abrirPasta_->get_visible();
    if (which == "limpar" || which == "busca") return s.ferramentas_.get_visible();
    return false;
  }
  // Rows added, removed or moved, and rows whose shown state changed.
  static std::uint64_t queueRebuilds(const DownloadsScreen& s) { return s.reconstrucoesDaFila_; }
  static std::uint64_t rowUpdates(const DownloadsScreen& s) { return s.atualizacoesDeLinha_; }
};

}  // namespace narvo::library::test
