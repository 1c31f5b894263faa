// narvo-epg-dump FILE|URL: reads a programme guide as the player does (plain or gzip XMLTV,
// the window around now) and prints every channel with its programme on air and the next one,
// for inspection. Errors go to stderr with addresses masked; the exit status is then 1.
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/sources/epg_guide.hpp"
#include "app/sources/epg_service.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/errors/exception.hpp"
#include "app/core/log/log_sanitizer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace narvo::sources;

// Formats in the machine's local time zone. The text is 16 characters for a four-digit year, well
// within the buffer.
std::string timeText(GuideTime t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
  return buf;
}

// An absent programme still gives a line, such as "  now: -", so each channel prints the same
// three rows.
std::string line(const char* label, const std::optional<EpgProgramme>& p) {
  if (!p) return std::string("  ") + label + ": -\n";
  return std::string("  ") + label + ": " + timeText(p->start) + " - " + timeText(p->stop) + "  " + p->title.str() + "\n";
}

// The guide downloaded into a scratch folder, as the service does it.
fs::path download(const std::string& url, const fs::path& scratch) {
  narvo::core::markMainThread();
  EpgService service(EpgServiceOptions{.cacheFolder = scratch});
  // The file takes the service's own cache name for this address.
  const fs::path file = scratch / EpgService::guideCacheFileName(url);
  std::exception_ptr failure;
  bool done = false;
  // The lambda captures nothing: the coroutine keeps its parameters in its own frame, so it does
  // not depend on the closure. The pointers lead to locals of download(), which stay valid because
  // the loop below runs until done is set, on success and on failure alike.
  auto run = [](EpgService* s, std::string u, fs::path f, std::exception_ptr* error, bool* d) -> narvo::core::Task<void> {
    try {
      co_await s->downloadGuide(u, f, {});
    } catch (...) {
      *error = std::current_exception();
    }
    *d = true;
  };
  narvo::core::detach(run(&service, url, file, &failure, &done), "narvo-epg-dump");
  while (!done) g_main_context_iteration(nullptr, TRUE);
  // Rethrown here, outside the detached task, so that the catch in main() can report it.
  if (failure) std::rethrow_exception(failure);
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: narvo-epg-dump FILE|URL\n");
    return 2;
  }
  const std::string source = argv[1];
  // The process id keeps two runs at the same time out of each other's folder.
  const fs::path scratch = fs::temp_directory_path() / ("narvo-epg-dump-" + std::to_string(::getpid()));
  int status = 0;
  try {
    fs::path file = source;
    if (source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0) file = download(source, scratch);
    // One instant serves the parse window and both lookups, so "now" and "next" agree with each
    // other.
    const GuideTime now = std::chrono::system_clock::now();
    const auto channels = parseXmltvFile(file, now);
    // Collected in full before printing, so an exception halfway leaves stdout empty.
    std::string out;
    for (const EpgChannelPtr& c : channels) {
      out += c->id + "\t" + c->displayName + (c->isAmbiguous ? "\t(ambiguous)" : "") + "\t" +
             std::to_string(c->programmes.size()) + " programmes\n";
      out += line("now", programmeOnAir(*c, now));
      const auto next = programmesAfter(*c, now, 1);
      out += line("next", next.empty() ? std::nullopt : std::optional<EpgProgramme>(next.front()));
    }
    std::cout << out << channels.size() << " channels\n";
  } catch (const std::exception& e) {
    std::fprintf(stderr, "narvo-epg-dump: %s\n", narvo::core::sanitizeForLog(narvo::core::exceptionText(e)).c_str());
    status = 1;
  }
  std::error_code ignored;
  // Reached after success and failure alike, once the file has been parsed. For a local file the
  // folder was not created, which is no error here.
  fs::remove_all(scratch, ignored);
  return status;
}
