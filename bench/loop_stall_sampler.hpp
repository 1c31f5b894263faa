#pragma once
// Opt-in stall sampler for the benchmarks. The loop's poll func reports when it enters and
// leaves poll: every stretch out of poll longer than a threshold is kept (start, length), and
// while such a stretch lasts a watcher thread interrupts the main thread every few ms and keeps
// its stack. After the run both print; a frame reads module(+offset) (addr2line -f -C -e names
// it). Not started, the bench's poll func pays one branch. Time blocked on the X server (a
// reply, a full socket) counts as out of poll.
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace narvo::bench {

class LoopStallSampler {
 public:
  static LoopStallSampler& instance() {
    static LoopStallSampler s;
    return s;
  }
  // Main thread, once.
  void start(double thresholdMs, double everyMs) {
    threshold_ = static_cast<long long>(thresholdMs * 1e6);
    every_ = static_cast<long long>(everyMs * 1e6);
    main_ = pthread_self();
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder outside the signal handler
    struct sigaction sa{};
    sa.sa_handler = &LoopStallSampler::onSignal;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR2, &sa, nullptr);
    on_ = true;
    std::thread([this] { watch(); }).detach();
  }
  bool on() const { return on_; }
  // Samples are kept only while sampling (the timed pass, say).
  void sampling(bool yes) { sampling_.store(yes); }
  // The loop's poll func around the system poll.
  void enteringPoll() {
    const long long since = busySince_.exchange(0, std::memory_order_relaxed);
    if (!since || !sampling_.load(std::memory_order_relaxed)) return;
    const long long t = now();
    if (t - since >= threshold_ && stretches_ < kSamples) {
      stretch_[stretches_][0] = since;
      stretch_[stretches_++][1] = t - since;
    }
  }
  void leftPoll() { busySince_.store(now(), std::memory_order_relaxed); }

  // Prints every stretch out of poll over the threshold, then every kept sample (with its
  // stretch's start and how far into it).
  void print(FILE* out) {
    for (int i = 0; i < stretches_; ++i)
      std::fprintf(out, "stall: %.1f ms out of poll from %.1f ms (monotonic)\n", stretch_[i][1] / 1e6, stretch_[i][0] / 1e6);
    const int n = std::min(count_.load(), kSamples);
    for (int i = 0; i < n; ++i) {
      const Sample& s = samples_[i];
      std::fprintf(out, "stall sample %d: stall began at %.1f ms (monotonic), %.1f ms into it\n", i, s.stallStart / 1e6,
                   (s.at - s.stallStart) / 1e6);
      std::fflush(out);
      backtrace_symbols_fd(s.frames, s.depth, fileno(out));
    }
  }

 private:
  static constexpr int kSamples = 400, kDepth = 48;
  struct Sample {
    long long stallStart = 0, at = 0;
    int depth = 0;
    void* frames[kDepth];
  };

  static long long now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
  }

  static void onSignal(int) {
    auto& self = instance();
    const int i = self.count_.fetch_add(1);
    if (i >= kSamples) return;
    Sample& s = self.samples_[i];
    s.stallStart = self.pendingStart_;
    s.at = now();
    s.depth = backtrace(s.frames, kDepth);
  }

  void watch() {
    long long lastSample = 0;
    for (;;) {
      timespec nap{0, 1000000};
      nanosleep(&nap, nullptr);
      const long long since = busySince_.load(std::memory_order_relaxed);
      if (!since || !sampling_.load()) continue;
      const long long t = now();
      if (t - since < threshold_ || t - lastSample < every_) continue;
      lastSample = t;
      pendingStart_ = since;
      pthread_kill(main_, SIGUSR2);
    }
  }

  std::atomic<long long> busySince_{0};
  long long threshold_ = 0, every_ = 0;
  volatile long long pendingStart_ = 0;
  pthread_t main_{};
  bool on_ = false;
  std::atomic<bool> sampling_{false};
  std::atomic<int> count_{0};
  long long stretch_[kSamples][2];  // main thread: start, length
  int stretches_ = 0;
  Sample samples_[kSamples];
};

}  // namespace narvo::bench
