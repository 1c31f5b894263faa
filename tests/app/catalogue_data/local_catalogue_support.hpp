#pragma once
// The fixture of the preload and refresh tests: the provider's fixture (fake server, real caches,
// FakeClock) with a ContentDatabase on a temporary file and a ContentPreloader over them.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/catalogue_data/content_database.hpp"
#include "app/catalogue_data/content_preloader.hpp"
#include "app/catalogue_data/preload_progress.hpp"
#include "app/ui_kit/images/image_cache_manager.hpp"
#include "tests/app/catalogue/xtream_provider_support.hpp"

namespace narvo::catalogue_data::test {

class LocalCatalogueTest : public catalogue::test::XtreamProviderTest {
 protected:
  void TearDown() override {
    if (preloader) preloader->cancelRunning();
    narvo::test::runMainLoopUntil([] { return false; }, std::chrono::milliseconds(100));
    XtreamProviderTest::TearDown();
  }

  // Call after start(); databaseFile defaults to "<data>/bancos/narvo_content.db".
  void makeLocalParts(std::filesystem::path databaseFile = {}) {
    if (databaseFile.empty()) databaseFile = home_.dataHome() / "bancos" / kContentDatabaseFile;
    database = std::make_unique<ContentDatabase>(ContentDatabaseOptions{.file = databaseFile});
    ContentPreloaderOptions o;
    o.clock = &clock;
    o.database = database.get();
    o.persistentCache = &cache;
    o.capacity = capacity_.get();
    o.imageCache = [this] { return images; };
    o.openPreferences = [this] { return core::Task<core::AppPreferences*>::fromValue(prefs_.get()); };
    preloader = std::make_unique<ContentPreloader>(std::move(o));
    preloader->progress().addListener([this] { published.push_back(preloader->progress().value()); });
  }

  std::vector<int> steps() const {
    std::vector<int> out;
    for (const auto& p : published) out.push_back(p.step);
    return out;
  }
  // Rows of the mirror that satisfy where, read through a connection of the test's own.
  std::int64_t rowsIn(const std::string& where) {
    if (!std::filesystem::is_regular_file(database->file())) return 0;
    core::SqliteDb db = core::SqliteDb::open(database->file());
    return db.queryInt("SELECT COUNT(*) FROM content WHERE " + where).value_or(0);
  }
  static bool logged(const std::string& message) {
    for (const auto& r : catalogue::test::LogCapture::instance().records())
      if (r.message() == message) return true;
    return false;
  }

  std::unique_ptr<ContentDatabase> database;
  std::unique_ptr<ContentPreloader> preloader;
  std::shared_ptr<ui_kit::ImageCacheManager> images;  // none: no warm-up
  std::vector<PreloadProgress> published;
};

}  // namespace narvo::catalogue_data::test
