// narvo-m3u-dump FILE|URL: reads a playlist as the player does and prints its catalogue (the
// guide address, the category lists and the row lists) as one JSON object, for inspection.
// Errors go to stderr with addresses masked; the exit status is then 1.
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/core/cache/row_json_writer.hpp"
#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/sources/playlist_bytes.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/cache/json_encoding.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/platform/safe_file.hpp"

namespace {

using narvo::sources::CatalogoM3u;
using narvo::sources::CatalogoM3uPtr;

// The text goes out in pieces of about kFlushBytes: a big catalogue's JSON is as large as the
// playlist, and holding it whole would double what the tool needs.
constexpr std::size_t kFlushBytes = 1 << 20;

void flushIfFull(std::string& out, std::ostream& to) {
  if (out.size() < kFlushBytes) return;
  to.write(out.data(), static_cast<std::streamsize>(out.size()));
  out.clear();
}

void writeRows(std::string& out, std::ostream& to, const char* name, const narvo::core::CatalogueRows& rows) {
  narvo::core::RowJsonWriter writer;
  out += ",\n\"";
  out += name;
  out += "\":[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i) out += ",\n";
    writer.appendRow(out, rows[i]);
    flushIfFull(out, to);
  }
  out += "]";
}

void writeJson(const CatalogoM3u& c, std::ostream& to) {
  std::string out = "{\"guide_url\":";
  if (c.guideUrl) narvo::core::appendJsonString(out, *c.guideUrl);
  else out += "null";
  out += ",\n\"dropped_entries\":" + std::to_string(c.droppedEntries);
  writeRows(out, to, "live_categories", *c.liveCategories);
  writeRows(out, to, "vod_categories", *c.vodCategories);
  writeRows(out, to, "series_categories", *c.seriesCategories);
  writeRows(out, to, "live", *c.live);
  writeRows(out, to, "vod", *c.vod);
  writeRows(out, to, "series", *c.series);
  out += "}\n";
  to.write(out.data(), static_cast<std::streamsize>(out.size()));
}

CatalogoM3uPtr download(const std::string& url) {
  narvo::core::markMainThread();
  narvo::core::HttpClient client(narvo::core::HttpClient::Options{.baseUrl = url});
  const std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("narvo-m3u-dump-" + std::to_string(::getpid()));
  narvo::core::PersistentCacheService persistent(narvo::core::PersistentCacheOptions{.folder = scratch / "content_cache"});
  narvo::sources::CarregadorDaListaM3uOptions o;
  o.client = &client;
  o.accountUrlOf = [url](const std::string&) { return std::optional<std::string>(url); };
  o.persistentCache = &persistent;
  o.supportFolder = scratch;
  narvo::sources::CarregadorDaListaM3u loader(std::move(o));

  CatalogoM3uPtr result;
  std::exception_ptr failure;
  bool done = false;
  auto run = [](narvo::sources::CarregadorDaListaM3u* l, std::string u, CatalogoM3uPtr* r, std::exception_ptr* f,
                bool* d) -> narvo::core::Task<void> {
    try {
      *r = co_await l->fetchAndParse(u);
    } catch (...) {
      *f = std::current_exception();
    }
    *d = true;
  };
  narvo::core::detach(run(&loader, url, &result, &failure, &done), "narvo-m3u-dump");
  while (!done) g_main_context_iteration(nullptr, TRUE);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  if (failure) std::rethrow_exception(failure);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: narvo-m3u-dump FILE|URL\n");
    return 2;
  }
  const std::string source = argv[1];
  try {
    CatalogoM3uPtr catalogue;
    if (source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0) {
      catalogue = download(source);
    } else {
      int error = 0;
      auto bytes = narvo::core::readWholeFile(source, error);
      if (!bytes) {
        std::fprintf(stderr, "narvo-m3u-dump: cannot read %s: %s\n", source.c_str(), std::strerror(error));
        return 1;
      }
      // A local file has no base address: relative entries are left out.
      catalogue = std::make_shared<const CatalogoM3u>(
          narvo::sources::parsePlaylistBytes(std::make_shared<const std::string>(std::move(*bytes)), ""));
    }
    writeJson(*catalogue, std::cout);
    std::cout.flush();
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "narvo-m3u-dump: %s\n", narvo::core::sanitizeForLog(narvo::core::exceptionText(e)).c_str());
    return 1;
  }
}
