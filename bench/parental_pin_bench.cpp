// One version-2 PIN verification of ParentalControlProvider (PBKDF2-HMAC-SHA256, 100,000
// iterations, on the CPU pool) against a bare PKCS5_PBKDF2_HMAC call with the same parameters,
// timed alternately in the same run; the longest main-loop stall while verifications run; and
// the resident memory over 1,000 verifications.
// Usage: parental_pin_bench [rounds]
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/secure/keyring_secure_storage.hpp"
#include "app/core/secure/linux_secure_storage.hpp"
#include "app/settings/parental_control_provider.hpp"
#include "bench/bench_support.hpp"

namespace fs = std::filesystem;
using namespace narvo;
using bench::Clock;
using bench::ms;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::shared_ptr<settings::ParentalControlProvider> provider(core::AppPreferences* prefs, core::SecureStorage& store,
                                                            int iterations) {
  settings::ParentalControlDependencies deps;
  deps.openPreferences = [prefs] { return core::Task<core::AppPreferences*>::fromValue(prefs); };
  deps.storage = [&store]() -> core::SecureStorage& { return store; };
  deps.iterations = iterations;
  return bench::runUntilDone(settings::ParentalControlProvider::create(std::move(deps)));
}

// One verification that must hash: the memo is dropped first (and the state read back).
// probe: started for the verification alone (not the reload before it).
double timedVerification(settings::ParentalControlProvider& p, const char* pin, bench::TimerProbe* probe = nullptr) {
  p.forgetLocalState();
  bench::runUntilDone(p.loadConfig());
  if (probe) probe->start();
  auto start = Clock::now();
  bool ok = bench::runUntilDone(p.verifyPin(pin));
  double t = ms(Clock::now() - start);
  if (probe) probe->stop();
  if (!ok) {
    std::fprintf(stderr, "the PIN was refused\n");
    std::exit(2);
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  core::markMainThread();
  int rounds = argc > 1 ? std::atoi(argv[1]) : 25;
  fs::path dir = fs::temp_directory_path() / ("narvo-pin-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto prefs = bench::runUntilDone(core::AppPreferences::open(dir / "preferences.json"));
  core::LinuxSecureStorage store(std::make_unique<core::KeyringSecureStorage>(), core::Cofre(dir / "cofre.dat"));

  auto p = provider(prefs.get(), store, settings::kParentalPinIterations);
  if (!bench::runUntilDone(p->createPin("2580"))) return 2;
  const std::string salt = *bench::runUntilDone(store.read(settings::kSecurePinSalt, {}));
  core::ByteString saltBytes = *core::base64UrlDecode(salt);

  std::vector<double> bare, pooled, verify;
  bench::TimerProbe probe;
  Clock::duration stall{};
  for (int i = 0; i < rounds; ++i) {
    unsigned char out[32];
    auto start = Clock::now();
    PKCS5_PBKDF2_HMAC("2580", 4, saltBytes.data(), int(saltBytes.size()), settings::kParentalPinIterations, EVP_sha256(),
                      32, out);
    bare.push_back(ms(Clock::now() - start));
    verify.push_back(timedVerification(*p, "2580"));
    // The same call handed to the CPU pool and awaited: the thread hop without the provider.
    auto job = [saltBytes] {
      unsigned char key[32];
      PKCS5_PBKDF2_HMAC("2580", 4, saltBytes.data(), int(saltBytes.size()), settings::kParentalPinIterations,
                        EVP_sha256(), 32, key);
      return 0;
    };
    start = Clock::now();
    bench::runUntilDone(core::runInBackground(std::move(job)));
    pooled.push_back(ms(Clock::now() - start));
  }
  // The stall separately: the probe's 1 ms wake-ups would be timed with the verifications.
  for (int i = 0; i < rounds; ++i) {
    probe.longest = {};
    timedVerification(*p, "2580", &probe);
    stall = std::max(stall, probe.longest);
  }
  // The fastest run shows the cost itself; the median also carries this shared machine's load.
  double b = median(bare), v = median(verify);
  double bMin = *std::min_element(bare.begin(), bare.end()), vMin = *std::min_element(verify.begin(), verify.end());
  std::printf("bare PKCS5_PBKDF2_HMAC (100,000 iterations): median %.1f ms, fastest %.1f ms over %d\n", b, bMin, rounds);
  std::printf("the bare call on the CPU pool, awaited:        median %.1f ms, fastest %.1f ms\n", median(pooled),
              *std::min_element(pooled.begin(), pooled.end()));
  std::printf("verifyPin on the worker:                    median %.1f ms, fastest %.1f ms (ratios %.3f, %.3f)\n", v,
              vMin, v / b, vMin / bMin);
  std::printf("longest main-loop stall during verifications:  %.2f ms\n", ms(stall));

  // Memory over 1,000 verifications that hash (fewer iterations, the same path).
  auto light = provider(prefs.get(), store, 1000);
  if (!bench::runUntilDone(light->createPin("2580"))) return 2;
  for (int i = 0; i < 50; ++i) timedVerification(*light, "2580");
  long before = bench::currentRssKb();
  for (int i = 0; i < 1000; ++i) timedVerification(*light, "2580");
  long after = bench::currentRssKb();
  std::printf("RSS after 50 verifications %ld kB, after 1,050 %ld kB (%+ld kB)\n", before, after, after - before);
  fs::remove_all(dir);
  return 0;
}
