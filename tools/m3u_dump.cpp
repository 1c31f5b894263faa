// narvo-m3u-dump FILE|URL: reads a playlist as the player does and prints its catalogue (the
// guide address, the category lists and the row lists) as one JSON object, for inspection.
// Errors go to stderr with addresses masked; the exit status is then 1.
#include <glib.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/cache/row_json_writer.hpp"
#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/sources/playlist_bytes.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/net/http_client.hpp"
#include "app/core/platform/safe_file.hpp"

namespace {

using narvo::sources::CatalogoM3u;
using narvo::sources::CatalogoM3uPtr;

// The JSON is as large as the playlist and encoding it is most of the tool's own time: the row
// lists are encoded in slices on every core and written in order. At most a few slices per
// thread are held at once, so the memory stays small whatever the catalogue's size.
constexpr std::size_t kSliceRows = 1024;

struct Piece {
  std::string before;  // literal text ahead of the rows
  const narvo::core::CatalogueRows* rows = nullptr;
  std::size_t begin = 0, end = 0;
};

void appendRows(const std::string& name, const narvo::core::CatalogueRows& rows, std::vector<Piece>& pieces) {
  pieces.push_back({",\n\"" + name + "\":["});
  for (std::size_t b = 0; b < rows.size(); b += kSliceRows)
    pieces.push_back({"", &rows, b, std::min(rows.size(), b + kSliceRows)});
  pieces.push_back({"]"});
}

std::vector<Piece> plan(const CatalogoM3u& c) {
  std::vector<Piece> pieces(1);
  std::string& head = pieces[0].before;
  head = "{\"guide_url\":";
  if (c.guideUrl) narvo::core::appendJsonString(head, *c.guideUrl);
  else head += "null";
  head += ",\n\"dropped_entries\":" + std::to_string(c.droppedEntries);
  appendRows("live_categories", *c.liveCategories, pieces);
  appendRows("vod_categories", *c.vodCategories, pieces);
  appendRows("series_categories", *c.seriesCategories, pieces);
  appendRows("live", *c.live, pieces);
  appendRows("vod", *c.vod, pieces);
  appendRows("series", *c.series, pieces);
  pieces.push_back({"}\n"});
  return pieces;
}

void encode(const Piece& piece, narvo::core::RowJsonWriter& writer, std::string& out) {
  out.assign(piece.before);
  for (std::size_t i = piece.begin; i < piece.end; ++i) {
    if (i) out += ",\n";
    writer.appendRow(out, (*piece.rows)[i]);
  }
}

// 0, or the errno of the write that failed.
int writeJson(const CatalogoM3u& c, int fd) {
  const std::vector<Piece> pieces = plan(c);
  std::size_t slices = 0;
  for (const Piece& p : pieces) slices += p.rows ? 1 : 0;
  // The cores this process may use (taskset, a container's CPU set), not the machine's.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const std::size_t cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                               : std::thread::hardware_concurrency();
  const std::size_t threads = std::clamp<std::size_t>(std::min(cores, slices), 1, 8);
  const std::size_t inFlight = 2 * threads;
  std::vector<std::string> texts(pieces.size());
  std::vector<char> ready(pieces.size(), 0);
  // Written texts go back for reuse: fresh slices of this size would each be a new mapping,
  // and page faults would cost more than the encoding.
  std::vector<std::string> spare;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0, written = 0;
  bool stop = false;
  auto work = [&] {
    narvo::core::RowJsonWriter writer;
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || next >= pieces.size() || next < written + inFlight; });
      if (stop || next >= pieces.size()) return;
      const std::size_t i = next++;
      std::string text;
      if (!spare.empty()) {
        text = std::move(spare.back());
        spare.pop_back();
      }
      lock.unlock();
      encode(pieces[i], writer, text);
      lock.lock();
      texts[i] = std::move(text);
      ready[i] = 1;
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);
  int error = 0;
  {
    std::unique_lock lock(mutex);
    while (error == 0 && written < pieces.size()) {
      changed.wait(lock, [&] { return ready[written] != 0; });
      std::string text = std::move(texts[written]);
      lock.unlock();
      error = narvo::core::writeAllToFd(fd, text);
      lock.lock();
      spare.push_back(std::move(text));
      ++written;
      changed.notify_all();
    }
    stop = true;
    changed.notify_all();
  }
  for (auto& w : workers) w.join();
  return error;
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
    if (const int error = writeJson(*catalogue, STDOUT_FILENO)) {
      std::fprintf(stderr, "narvo-m3u-dump: cannot write the output: %s\n", std::strerror(error));
      return 1;
    }
    // The process ends here: freeing a big catalogue row by row would only delay its exit.
    static const CatalogoM3uPtr* const keptUntilExit = new CatalogoM3uPtr(std::move(catalogue));
    (void)keptUntilExit;
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "narvo-m3u-dump: %s\n", narvo::core::sanitizeForLog(narvo::core::exceptionText(e)).c_str());
    return 1;
  }
}
