// libFuzzer target: playlist bytes through the whole reading path (gzip, text encoding,
// line scanner, conversion, lookups). Seeds: the parser fixtures of tests/data/m3u.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/sources/erro_da_lista_m3u.hpp"
#include "app/sources/leitor_da_lista_m3u.hpp"
#include "app/sources/playlist_bytes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace narvo::sources;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    // A small cap keeps compressed seeds from growing into slow runs.
    std::string text = decodePlaylistText(gunzipIfNeeded(bytes, 16u << 20));
    CatalogoM3u cat = LeitorDaListaM3u(std::move(text), "http://host:8080/dir/list.m3u?u=1").run();
    for (const auto& [id, series] : cat.seriesById) cat.seriesInfo(std::to_string(id));
    for (const auto& [id, row] : cat.vodById) cat.vodInfo(std::to_string(id));
    CatalogoM3u::streamsInCategory(cat.live, "1");
  } catch (const ErroDaListaM3u&) {
  }
  return 0;
}
