// An update of N MiB (800 by default) from a loopback update host over TLS, cut once after 300
// MiB and resumed, against the curl program fetching the same file in the same run; then the
// digest pass against `openssl dgst -sha256`. Reports throughput, peak RSS and the longest
// main-loop stall. Run build/bench/update_download_bench [MiB].
#include <glib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/core/async/main_thread.hpp"
#include "app/core/secure/crypto_primitives.hpp"
#include "app/core/secure/sha256_stream.hpp"
#include "app/core/update/baixador_da_atualizacao.hpp"
#include "bench/bench_support.hpp"
#include "tests/support/temp_home.hpp"
#include "tests/support/update_host.hpp"

using namespace narvo;
namespace fs = std::filesystem;

namespace {

// Each MiB of the test file is this one block with every byte XORed by the MiB's index, so 800 MiB
// can be served and hashed without being held in memory.
constexpr std::size_t kBloco = 1 << 20;
constexpr std::size_t kPedaco = 256 << 10;
const std::string kBlocoBase = test::UpdateHost::fileContent(kBloco, 11);

// The file's bytes from `at` (at most to the next MiB boundary and to `end`).
std::string pedaco(std::size_t at, std::size_t end) {
  // At or past the end the chunk is empty, which is how the body stops at the cut even though its
  // announced length is greater.
  if (at >= end) return {};
  const std::size_t dentro = at % kBloco;
  // A chunk stays inside one MiB because a single mark covers all of it and the base block holds
  // no more. At 1 MiB + 900 KiB, dentro is 900 KiB, so n is 124 KiB rather than 256 and the mark
  // is 1.
  const std::size_t n = std::min({kPedaco, kBloco - dentro, end - at});
  std::string out = kBlocoBase.substr(dentro, n);
  const char marca = static_cast<char>(at / kBloco);
  for (char& c : out) c ^= marca;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  core::markMainThread();
  const std::size_t tamanho = static_cast<std::size_t>(argc > 1 ? std::atol(argv[1]) : 800) << 20;
  // Half the size takes over for small runs, so the cut always falls inside the file: 800 MiB is
  // cut at 300, 100 MiB at 50.
  const std::size_t corte = std::min<std::size_t>(300u << 20, tamanho / 2);
  test::TempDir dir;
  fs::create_directory(dir.path() / "certs");
  test::UpdateHost host(dir.path() / "certs");

  // The expected digest comes from the same generator the host serves from, so a resume that
  // repeated or skipped bytes would show up as a mismatch.
  core::Sha256Stream digest;
  for (std::size_t at = 0; at < tamanho;) {
    std::string p = pedaco(at, tamanho);
    digest.update(p);
    at += p.size();
  }
  const std::string sha = core::toHex(digest.finish());

  const std::string caminho = "/releases/Narvo-Player-42.AppImage";
  auto cortar = std::make_shared<std::atomic<bool>>(true);
  host.server().onHandler("GET", caminho, [&, cortar](const test::RecordedRequest& r) {
    test::ScriptedReply reply;
    reply.contentType = "application/octet-stream";
    std::size_t inicio = 0;
    if (auto range = r.header("range"); range.rfind("bytes=", 0) == 0) {
      // stoull stops at the dash, so "bytes=314572800-" gives 314572800. The last position in
      // content-range is inclusive, hence the size minus one.
      inicio = std::stoull(range.substr(6));
      reply.status = 206;
      reply.headers.emplace("content-range", "bytes " + std::to_string(inicio) + "-" + std::to_string(tamanho - 1) + "/" +
                                                 std::to_string(tamanho));
    }
    // The exchange gives the cut to exactly one request; the resumed transfer and the later curl
    // run find the flag already cleared and get everything up to the end.
    const std::size_t fim = cortar->exchange(false) ? corte : tamanho;  // the first transfer drops
    reply.generatedLength = tamanho - inicio;
    // The offset counts from the start of this reply, so the range start is added to reach the
    // position in the file. Both values are captured by copy because the generator outlives this
    // handler call.
    reply.generate = [inicio, fim](std::size_t offset) { return pedaco(inicio + offset, fim); };
    return reply;
  });

  core::HttpTransport transport;
  core::BaixadorDaAtualizacao baixador;
  baixador.transporte = &transport;
  baixador.configuracao.allowedHosts = host.names();
  baixador.configuracao.caFile = host.caFile();
  baixador.configuracao.connectTo = host.connectTo();
  const fs::path arquivo = dir.path() / "Narvo-Player-42.AppImage";
  const std::string url = "https://github.test" + caminho;

  const long rssAntes = bench::peakRssKb();
  bench::TimerProbe probe;
  probe.start();
  bench::Clock::time_point fimDaTransferencia{};
  core::UpdateProgress progresso = [&](double f) {
    // Full progress marks the end of the network part, which keeps the digest pass and rename out
    // of the throughput figure.
    if (f >= 1.0) fimDaTransferencia = bench::Clock::now();
  };
  const auto t0 = bench::Clock::now();
  {
    // The coroutine reads its captures through this lambda object, so the lambda has to stay alive
    // until runUntilDone returns.
    auto primeira = [&]() -> core::Task<void> {
      try {
        co_await core::baixarComRetomada(baixador, {}, arquivo, progresso, sha, tamanho, url);
      } catch (const std::exception& e) {
        std::printf("first transfer ended: %s\n", e.what());
      }
    };
    bench::runUntilDone(primeira());
  }
  // Taken between the two calls, while the partial file still shows what the cut transfer left for
  // the second one to continue from.
  const std::uint64_t parcial = core::fileSizeOrZero(fs::path(arquivo.string() + ".parcial"));
  bench::runUntilDone(core::baixarComRetomada(baixador, {}, arquivo, progresso, sha, tamanho, url));
  const auto t1 = bench::Clock::now();
  probe.stop();
  // A peak never goes down, so it is read before the separate digest pass below can raise it.
  const long rssDepois = bench::peakRssKb();
  if (core::fileSizeOrZero(arquivo) != tamanho) {
    std::fprintf(stderr, "download incomplete\n");
    return 2;
  }

  // The same file through the curl program (one transfer, no cut).
  const fs::path doCurl = dir.path() / "curl.bin";
  auto c0 = bench::Clock::now();
  bench::run({"curl", "-s", "--cacert", host.caFile(), "--connect-to", host.connectTo()[1], "-o", doCurl.string(), url});
  auto c1 = bench::Clock::now();
  if (core::fileSizeOrZero(doCurl) != tamanho) {
    std::fprintf(stderr, "curl failed\n");
    return 2;
  }

  auto d0 = bench::Clock::now();
  const std::string nosso = core::sha256DoArquivo(arquivo);
  auto d1 = bench::Clock::now();
  const std::string deles = bench::run({"openssl", "dgst", "-sha256", "-r", arquivo.string()});
  auto d2 = bench::Clock::now();
  // With -r openssl prints the digest first and the file name after it, so only the start of its
  // output is compared.
  if (nosso != sha || deles.rfind(sha, 0) != 0) {
    std::fprintf(stderr, "digest mismatch\n");
    return 2;
  }

  const double mib = static_cast<double>(tamanho) / (1 << 20);
  // Runs from the start of the first, cut transfer to full progress, so it includes the cost of
  // reconnecting. 800 MiB in 2000 ms prints as 400 MiB/s.
  const double transferencia = bench::ms(fimDaTransferencia - t0);
  std::printf("size %.0f MiB, cut at %llu bytes (partial kept: %llu)\n", mib, static_cast<unsigned long long>(corte),
              static_cast<unsigned long long>(parcial));
  std::printf("narvo transfer (cut + resume): %.0f ms, %.1f MiB/s\n", transferencia, mib / transferencia * 1000);
  std::printf("narvo whole (with the digest pass and rename): %.0f ms\n", bench::ms(t1 - t0));
  std::printf("curl program, one transfer: %.0f ms, %.1f MiB/s\n", bench::ms(c1 - c0), mib / bench::ms(c1 - c0) * 1000);
  // Both moved the same number of bytes, so the throughput ratio is the inverse ratio of times:
  // curl at 3000 ms against 2000 ms gives 1.50, and above 1 means narvo was faster.
  std::printf("throughput ratio narvo/curl: %.2f\n", bench::ms(c1 - c0) / transferencia);
  std::printf("digest pass: narvo %.0f ms, openssl dgst %.0f ms, ratio %.2f\n", bench::ms(d1 - d0), bench::ms(d2 - d1),
              bench::ms(d2 - d1) / bench::ms(d1 - d0));
  std::printf("peak RSS before %ld KiB, after %ld KiB\n", rssAntes, rssDepois);
  std::printf("longest main-loop stall: %.1f ms\n", bench::ms(probe.longest));
  return 0;
}
