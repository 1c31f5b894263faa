#pragma once
// The downloads tab: the folder with its free space, how many downloads run at once and clearing
// them all. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/rebuildable_section.hpp"

namespace narvo::shell {
class PreferenciasDesktop;
}

namespace narvo::settings {

namespace test {
struct DownloadsSectionTestAccess;
}

// Downloads tab.
class DownloadsSection : public RebuildableSection {
  // The tests reach its state through it.
  friend struct test::DownloadsSectionTestAccess;

 public:
  // picker: the shell's escolherPasta when empty.
  DownloadsSection(std::shared_ptr<shell::PreferenciasDesktop> desktop, EscolhaDePasta picker = {});

  core::Task<void> loadStorageInfo();
  core::Task<void> changeFolder();
  core::Task<void> resetFolder();
  core::Task<void> clearDownloads();
  const std::optional<std::int64_t>& freeBytes() const { return freeBytes_; }

 private:
  void build() override;
  std::shared_ptr<shell::PreferenciasDesktop> desktop_;
  EscolhaDePasta picker_;
  std::optional<std::string> folderPath_;
  std::optional<std::int64_t> freeBytes_;
};

// The tab's section over the app-wide objects of `contexto`'s scope.
std::unique_ptr<Gtk::Widget> buildDownloadsSection(Gtk::Widget& contexto);

}  // namespace narvo::settings
