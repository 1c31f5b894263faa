// narvo-download URL TARGET [--parallel N]: runs the download engine alone on one job and prints
// its events, one line each ("<phase> <received> <total> [code|path]"). Exit 0 when the file is
// complete, 1 when the job failed, 2 on wrong arguments. Run it again after a kill and it
// resumes from "<TARGET>.parcial".
#include <glib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/async/main_thread.hpp"
#include "app/library/disk_space_service.hpp"
#include "app/library/ranged_downloader.hpp"

namespace {

const char* phaseName(narvo::library::DownloadPhase phase) {
  switch (phase) {
    case narvo::library::DownloadPhase::fila: return "fila";
    case narvo::library::DownloadPhase::baixando: return "baixando";
    case narvo::library::DownloadPhase::concluido: return "concluido";
    case narvo::library::DownloadPhase::falhou: return "falhou";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::strncmp(argv[1], "-", 1) == 0) {
    std::fprintf(stderr, "usage: narvo-download URL TARGET\n");
    return 2;
  }
  narvo::core::markMainThread();
  using namespace narvo::library;
  RangedDownloaderOptions options;
  options.maxParallel = [] { return 1; };
  options.freeBytes = [](std::string path) { return DiskSpaceService::instance().freeBytes(std::move(path)); };
  RangedDownloader engine(std::move(options));
  int status = -1;
  engine.subscribe([&status](const DownloadProgressEvent& event) {
    std::string extra = event.errorCode ? *event.errorCode : event.filePath.value_or("");
    std::printf("%s %lld %lld%s%s\n", phaseName(event.phase), static_cast<long long>(event.receivedBytes),
                static_cast<long long>(event.totalBytes), extra.empty() ? "" : " ", extra.c_str());
    std::fflush(stdout);
    if (event.phase == DownloadPhase::concluido) status = 0;
    if (event.phase == DownloadPhase::falhou) status = 1;
  });
  std::vector<DownloadRequest> requests{DownloadRequest{"job", argv[1], argv[2]}};
  narvo::core::detach(engine.enqueue(std::move(requests)), "narvo-download");
  while (status < 0) g_main_context_iteration(nullptr, TRUE);
  return status;
}
