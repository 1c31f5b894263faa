// libFuzzer target: any text through the stream address guard and the MIME hint. Properties:
// a network answer is the text itself; a local answer is a safe path that the guard takes
// back as the same local path; the strict decoder gives only well-formed UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/catalogue/uri_parts.hpp"
#include "app/core/platform/utf8.hpp"
#include "app/playback/fonte_de_reproducao.hpp"
#include "app/playback/player_values.hpp"
#include "app/playback/stream_url_guard.hpp"
#include "tests/fuzz/fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace narvo::playback;
  const std::string_view text = narvo::fuzz::text(data, size);
  const FonteDeReproducao fonte = checkPlaybackUrl(text);
  switch (fonte.tipo()) {
    case TipoDeFonte::rede:
      narvo::fuzz::check(fonte.url() == std::string(text) && !fonte.caminho(), "rede carries the text unchanged");
      break;
    case TipoDeFonte::arquivoLocal: {
      narvo::fuzz::check(fonte.caminho() && !fonte.url(), "arquivoLocal carries a path");
      const std::string& path = *fonte.caminho();
      narvo::fuzz::check(isSafeLocalPath(path), "the path is safe", path);
      narvo::fuzz::check(path.size() <= text.size(), "decoding never lengthens", path);
      narvo::fuzz::check(checkPlaybackUrl(path) == fonte, "the path is taken back as itself", path);
      break;
    }
    case TipoDeFonte::bloqueada:
      narvo::fuzz::check(fonte == FonteDeReproducao::bloqueada(), "one refusal");
      break;
  }
  const PlaybackSchemes webOnly{"http", "https"};
  const FonteDeReproducao web = checkPlaybackUrl(text, webOnly);
  narvo::fuzz::check(web.tipo() != TipoDeFonte::rede || fonte.tipo() == TipoDeFonte::rede, "fewer schemes allow less");
  if (const auto decoded = narvo::catalogue::percentDecodeUtf8(text))
    narvo::fuzz::check(narvo::core::isWellFormedUtf8(*decoded), "strict decoding gives UTF-8", *decoded);
  (void)guessMimeType(text);
  (void)isPlaybackUrlAllowed(text);
  return 0;
}
