// The start-up benchmark's second anchor: libmpv's load on its own, the work the player's media
// engine does once at start-up (the library loaded with its dependencies, one player core made
// with no outputs, its version read, the core ended). Prints "narvo-startup: mpv-loading <µs>" and
// "narvo-startup: mpv-loaded <µs>" (CLOCK_MONOTONIC) and the process CPU time spent between them as
// "narvo-startup-cpu: mpv-loaded <µs>", then exits.
// Usage: startup_mpv_baseline <path of libmpv>
#include <dlfcn.h>
#include <mpv/client.h>
#include <time.h>

#include <clocale>
#include <cstdio>
#include <initializer_list>

namespace {

long long micros(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

template <class F>
F resolve(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // libmpv refuses to make a core under any other numeric locale.
  std::setlocale(LC_NUMERIC, "C");
  const long long cpu0 = micros(CLOCK_PROCESS_CPUTIME_ID);
  std::fprintf(stderr, "narvo-startup: mpv-loading %lld\n", micros(CLOCK_MONOTONIC));
  void* library = dlopen(argv[1], RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 3;
  }
  auto create = resolve<decltype(&mpv_create)>(library, "mpv_create");
  auto set = resolve<decltype(&mpv_set_option_string)>(library, "mpv_set_option_string");
  auto initialize = resolve<decltype(&mpv_initialize)>(library, "mpv_initialize");
  auto property = resolve<decltype(&mpv_get_property_string)>(library, "mpv_get_property_string");
  auto release = resolve<decltype(&mpv_free)>(library, "mpv_free");
  auto destroy = resolve<decltype(&mpv_terminate_destroy)>(library, "mpv_terminate_destroy");
  if (!create || !set || !initialize || !property || !release || !destroy) return 3;
  mpv_handle* core = create();
  if (!core) return 3;
  // The options the player's own probe sets.
  set(core, "vo", "null");
  set(core, "ao", "null");
  for (const char* option : {"config", "load-scripts", "ytdl", "osc", "load-stats-overlay", "load-osd-console",
                             "load-auto-profiles", "input-default-bindings", "input-terminal"})
    set(core, option, "no");
  if (initialize(core) < 0) return 3;
  char* version = property(core, "mpv-version");
  if (!version) return 3;
  release(version);
  // The probe's core goes before its answer, as the player's does.
  destroy(core);
  std::fprintf(stderr, "narvo-startup: mpv-loaded %lld\n", micros(CLOCK_MONOTONIC));
  std::fprintf(stderr, "narvo-startup-cpu: mpv-loaded %lld\n", micros(CLOCK_PROCESS_CPUTIME_ID) - cpu0);
  return 0;
}
