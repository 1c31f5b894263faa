#include "app/library/ranged_downloader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <limits>
#include <mutex>
#include <system_error>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/library/download_storage.hpp"

namespace narvo::library {

namespace fs = std::filesystem;
using core::HttpErrorKind;
using core::Task;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The most body bytes the writer keeps before they go to the file.
constexpr std::int64_t kMostBytesHeld = 256 << 10;

// Smaller complete files are a panel's error page, not a video.
constexpr std::int64_t kMinimumMediaBytes = 512;

// The parallel limit's ceiling, and so the most transports the engine keeps.
constexpr int kMostParallel = 8;

// The headers check's verdicts that are not failures of their own.
struct RangeMismatch : std::runtime_error {
  RangeMismatch() : std::runtime_error("The partial reply does not start at the offset asked for") {}
};
struct RangeNotSatisfiable : std::runtime_error {
  explicit RangeNotSatisfiable(std::optional<std::int64_t> t) : std::runtime_error("416"), total(t) {}
  std::optional<std::int64_t> total;
};

bool retryableStatus(int status) { return status == 429 || status == 502 || status == 503 || status == 504; }

DownloadError statusFailure(int status) { return DownloadError("http:" + std::to_string(status), retryableStatus(status)); }

std::optional<std::int64_t> parseCount(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

// A body that says it is a page or a document rather than media.
bool documentType(std::string type) {
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return type.find("html") != std::string::npos || type.find("json") != std::string::npos ||
         type.find("xml") != std::string::npos;
}

// One attempt's state, shared by the main loop, the network thread (headers check) and the
// sink's thread. The sink's fields are touched by the sink thread only while the transfer runs
// and by the I/O pool only after it ended.
struct Attempt {
  enum class Gate { waiting, open, closed };

  std::string partialPath;
  std::int64_t flushBytes = 0;
  std::int64_t spaceCheckBytes = 0;
  SteadyClock::duration postInterval{};
  std::shared_ptr<std::atomic<bool>> jobCancelled;

  // Decided by the headers check before any body byte.
  std::atomic<std::int64_t> offset{0};
  std::atomic<int> status{0};
  std::atomic<bool> append{false};
  std::atomic<bool> accepted{false};

  // The sink waits here for the free-space check that the headers started.
  std::mutex mutex;
  std::condition_variable changed;
  Gate gate = Gate::waiting;
  std::exception_ptr gateFailure;

  void openGate(std::exception_ptr failure) {
    std::lock_guard lock(mutex);
    if (gate != Gate::waiting) return;
    gate = failure ? Gate::closed : Gate::open;
    gateFailure = std::move(failure);
    changed.notify_all();
  }
  void waitForGate() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return gate != Gate::waiting; });
    if (gateFailure) std::rethrow_exception(gateFailure);
  }

  // The writer.
  int fd = -1;
  bool opened = false;
  bool passedGate = false;
  bool sniffing = true;
  std::string head;
  std::string buffer;
  std::atomic<std::int64_t> received{0};
  SteadyClock::time_point lastPost{};
  std::int64_t postedAt = 0;
  std::function<void(std::int64_t)> post;  // posts the count to the main loop

  // Main loop only.
  Task<std::optional<std::string>> spaceCheck;
  std::optional<DownloadError> abortWith;
  std::int64_t checkedAt = 0;
  bool checkingSpace = false;

  ~Attempt() {
    if (fd >= 0) ::close(fd);
  }

  void open() {
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append.load() ? O_APPEND : O_TRUNC);
    fd = ::open(partialPath.c_str(), flags, 0644);
    if (fd < 0) throw fileSystemFailure(errno);
    opened = true;
  }
  void writeAll(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw fileSystemFailure(errno);
      }
      done += static_cast<std::size_t>(n);
    }
  }
  void flush() {
    // Taken out first: after a failed write the bytes are never written twice.
    std::string pending = std::move(buffer);
    buffer.clear();
    writeAll(pending);
    pending.clear();
    buffer.swap(pending);  // keeps the capacity
  }
  // After a complete body: what is buffered is written before the file is renamed. A 200 with
  // no body still overwrites the partial file. No sync: the kernel writes it out as for any
  // other program, and waiting for the disk here made several parallel downloads disk-bound.
  void closeChecked() {
    if (!opened) open();
    flush();
    int result = ::close(fd);
    fd = -1;
    if (result != 0 && errno != EINTR) throw fileSystemFailure(errno);
  }
  // After a failure: keep what arrived for the resume; errors are ignored.
  void closeQuietly() noexcept {
    try {
      if (opened && fd >= 0) flush();
    } catch (...) {
    }
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  // Refuses a body that starts like a page or a document (written from the start only).
  void sniff(std::string_view chunk) {
    head.append(chunk.substr(0, 16 - std::min<std::size_t>(16, head.size())));
    std::string_view rest = head;
    while (!rest.empty() && (rest.front() == ' ' || (rest.front() >= '\t' && rest.front() <= '\r'))) rest.remove_prefix(1);
    if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
    while (!rest.empty() && (rest.front() == ' ' || (rest.front() >= '\t' && rest.front() <= '\r'))) rest.remove_prefix(1);
    if (rest.empty()) {
      if (head.size() >= 16) sniffing = false;
      return;
    }
    sniffing = false;
    if (rest.front() == '<' || rest.front() == '{' || rest.front() == '[') throw DownloadError("http:" + std::to_string(status.load()), false);
  }

  // The sink, on the transport's sink thread.
  void take(std::string_view chunk) {
    if (jobCancelled->load()) throw DownloadCancelled();
    if (!passedGate) {
      waitForGate();
      passedGate = true;
    }
    if (sniffing && offset.load() == 0) sniff(chunk);
    if (!opened) open();
    // Pieces reach the file as they come (small ones gathered first), so a killed process
    // loses at most what waits in the transport's queue and this buffer.
    const auto threshold = static_cast<std::size_t>(std::min<std::int64_t>(flushBytes, kMostBytesHeld));
    if (buffer.empty() && chunk.size() >= threshold) {
      writeAll(chunk);
    } else {
      buffer.append(chunk);
      if (buffer.size() >= threshold) flush();
    }
    std::int64_t now = received.fetch_add(static_cast<std::int64_t>(chunk.size())) + static_cast<std::int64_t>(chunk.size());
    auto t = SteadyClock::now();
    if (t - lastPost >= postInterval || now - postedAt >= spaceCheckBytes) {
      lastPost = t;
      postedAt = now;
      post(now);
    }
  }
};

struct EngineJob : DownloadJob {
  std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<Attempt> attempt;
  core::TimePoint lastEventAt{};
  int lastStatus = 0;
  std::string partialPath() const { return request.targetPath + kPartialSuffix; }
};

using JobPtr = std::shared_ptr<EngineJob>;

std::string normalTarget(const std::string& path) { return fs::path(path).lexically_normal().string(); }

// I/O pool: the target's folder, and the partial file's length as the offset.
std::int64_t preparePartial(std::string target, std::string partial, bool restart) {
  std::error_code ec;
  fs::path folder = fs::path(target).parent_path();
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) throw fileSystemFailure(ec.value());
  }
  if (restart) {
    if (::unlink(partial.c_str()) != 0 && errno != ENOENT) throw fileSystemFailure(errno);
    return 0;
  }
  struct stat st {};
  if (::lstat(partial.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

void removeQuietly(std::string path) { ::unlink(path.c_str()); }

void closeAttemptChecked(std::shared_ptr<Attempt> attempt) { attempt->closeChecked(); }
void closeAttemptQuietly(std::shared_ptr<Attempt> attempt) { attempt->closeQuietly(); }

// I/O pool: the partial file becomes the target, or the attempt fails.
std::int64_t finishFile(std::string partial, std::string target, std::int64_t total, int status) {
  struct stat st {};
  std::int64_t size = 0;
  if (::lstat(partial.c_str(), &st) == 0 && S_ISREG(st.st_mode)) size = static_cast<std::int64_t>(st.st_size);
  if (size < 1) throw DownloadError(download_codes::kEmptyFile, false);
  if (size < kMinimumMediaBytes) throw DownloadError("http:" + std::to_string(status), false);
  if (total > 0 && total > size) throw DownloadError(download_codes::kInterrupted, true);
  // rename replaces a file (or a symbolic link itself) at the target in one step.
  if (::rename(partial.c_str(), target.c_str()) != 0) throw fileSystemFailure(errno);
  return size;
}

}  // namespace

struct RangedDownloader::State : std::enable_shared_from_this<RangedDownloader::State> {
  RangedDownloaderOptions options;
  core::Clock* clock = nullptr;
  std::map<std::string, JobPtr> jobs;
  std::deque<JobPtr> queue;
  std::vector<JobPtr> running;
  std::map<SubscriptionId, EventListener> listeners;
  SubscriptionId nextListener = 1;
  bool stopped = false;  // the engine object is gone; jobs still stopping only wind down

  // Downloads do not share the process's network thread: one thread moves a few hundred MiB/s
  // at most, and a job's sink writes to the disk on it. An idle transport of the pool is taken,
  // a new one made while there are fewer than the most jobs that can run.
  std::vector<std::unique_ptr<core::HttpTransport>> transports;
  core::HttpTransport& transport() {
    if (options.transport) return *options.transport;
    for (auto& t : transports) {
      if (t->activeTransfers() == 0) return *t;
    }
    if (transports.size() < static_cast<std::size_t>(kMostParallel)) {
      return *transports.emplace_back(std::make_unique<core::HttpTransport>());
    }
    auto least = std::min_element(transports.begin(), transports.end(),
                                  [](auto& a, auto& b) { return a->activeTransfers() < b->activeTransfers(); });
    return **least;
  }

  bool isRunning(const JobPtr& job) const { return std::find(running.begin(), running.end(), job) != running.end(); }

  void emit(const EngineJob& job) {
    if (job.cancelled) return;
    DownloadProgressEvent event{job.request.id, job.phase, job.receivedBytes, job.totalBytes, std::nullopt, job.errorCode};
    if (job.phase == DownloadPhase::concluido) event.filePath = job.request.targetPath;
    auto copy = listeners;
    for (auto& [id, listener] : copy) {
      try {
        listener(event);
      } catch (...) {
        // One listener's failure does not keep the event from the others.
      }
    }
  }

  // Bytes the running jobs still need, the space check's demand.
  std::int64_t remainingOfRunning() const {
    std::int64_t sum = 0;
    for (const JobPtr& job : running) {
      if (job->totalBytes > 0) sum += std::max<std::int64_t>(0, job->totalBytes - job->receivedBytes);
    }
    return sum;
  }
};

namespace {

using State = RangedDownloader::State;

void schedule(const std::shared_ptr<State>& s);

Task<std::optional<std::string>> checkFreeSpace(std::shared_ptr<State> s, std::string folder) {
  std::int64_t needed = s->remainingOfRunning();
  std::optional<std::int64_t> free;
  if (s->options.freeBytes) {
    try {
      free = co_await s->options.freeBytes(folder);
    } catch (...) {
      free = std::nullopt;  // unknown space lets the transfer go on
    }
  }
  co_return freeSpaceShortage(free, needed, s->options.spaceReserve);
}

Task<std::optional<std::string>> firstSpaceCheck(std::shared_ptr<State> s, std::shared_ptr<Attempt> a, std::string folder) {
  std::optional<std::string> shortage = co_await checkFreeSpace(s, std::move(folder));
  a->openGate(shortage ? std::make_exception_ptr(DownloadError(*shortage, false)) : nullptr);
  co_return shortage;
}

Task<void> laterSpaceCheck(std::shared_ptr<State> s, std::shared_ptr<EngineJob> job, std::shared_ptr<Attempt> a,
                           std::string folder) {
  std::optional<std::string> shortage = co_await checkFreeSpace(s, std::move(folder));
  a->checkingSpace = false;
  if (shortage && job->attempt == a && !job->cancelled) {
    a->abortWith = DownloadError(*shortage, false);
    job->cancelToken.cancel();
  }
}

std::string folderOf(const EngineJob& job) { return fs::path(job.request.targetPath).parent_path().string(); }

// Main loop: the headers were accepted; the counts are known and the space is checked.
void onHeadersAccepted(const std::weak_ptr<State>& weakState, const std::weak_ptr<EngineJob>& weakJob,
                       const std::shared_ptr<Attempt>& a, std::int64_t total) {
  auto s = weakState.lock();
  auto job = weakJob.lock();
  if (!s || !job || s->stopped || job->cancelled || job->attempt != a) {
    a->openGate(std::make_exception_ptr(DownloadCancelled()));
    return;
  }
  job->lastStatus = a->status.load();
  job->receivedBytes = a->offset.load();
  job->totalBytes = total;
  a->spaceCheck = firstSpaceCheck(s, a, folderOf(*job));
}

// Main loop: the body moved on.
void onBodyProgress(const std::weak_ptr<State>& weakState, const std::weak_ptr<EngineJob>& weakJob,
                    const std::shared_ptr<Attempt>& a, std::int64_t received) {
  auto s = weakState.lock();
  auto job = weakJob.lock();
  if (!s || !job || s->stopped || job->cancelled || job->attempt != a) return;
  job->receivedBytes = a->offset.load() + received;
  auto now = s->clock->now();
  if (now - job->lastEventAt >= s->options.eventInterval) {
    job->lastEventAt = now;
    s->emit(*job);
  }
  if (received - a->checkedAt >= s->options.spaceCheckBytes && !a->checkingSpace) {
    a->checkedAt = received;
    a->checkingSpace = true;
    core::detach(laterSpaceCheck(s, job, a, folderOf(*job)), "RangedDownloader.checkFreeSpace");
  }
}

enum class Outcome { transferred, mismatch, notSatisfiable, failed };

Task<void> transfer(std::shared_ptr<State> s, JobPtr job, bool restart) {
  const std::string target = job->request.targetPath;
  const std::string partial = job->partialPath();
  std::int64_t offset = co_await core::runBlockingIo(preparePartial, target, partial, restart);
  if (job->cancelled) throw DownloadCancelled();

  job->cancelToken = core::CancellationSource();
  auto a = std::make_shared<Attempt>();
  a->partialPath = partial;
  a->flushBytes = std::max<std::int64_t>(1, s->options.flushBytes);
  a->spaceCheckBytes = std::max<std::int64_t>(1, s->options.spaceCheckBytes);
  a->postInterval = s->options.eventInterval;
  a->jobCancelled = job->cancelFlag;
  a->offset = offset;
  job->attempt = a;
  std::weak_ptr<State> weakState = s;
  std::weak_ptr<EngineJob> weakJob = job;
  std::weak_ptr<Attempt> weakAttempt = a;
  a->post = [weakState, weakJob, weakAttempt](std::int64_t received) {
    core::postToMainLoop([weakState, weakJob, weakAttempt, received] {
      if (auto attempt = weakAttempt.lock()) onBodyProgress(weakState, weakJob, attempt, received);
    });
  };

  core::TransportRequest request;
  request.url = job->request.url;
  request.headers.set("User-Agent", kDownloadUserAgent);
  request.headers.set("Accept", "*/*");
  // Offsets count bytes as stored: no content coding that would change them.
  request.headers.set("Accept-Encoding", "identity");
  if (offset > 0) request.headers.set("Range", "bytes=" + std::to_string(offset) + "-");
  request.connectTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(s->options.connectTimeout);
  request.receiveTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(s->options.stallLimit);
  request.maxRedirects = s->options.maxRedirects;
  request.cancel = job->cancelToken.token();
  request.caFile = s->options.caFile;
  request.onHeaders = [a, weakState, weakJob](int status, const core::HttpHeaders& headers) {
    a->status = status;
    if (status == 416) {
      auto range = headers.get("content-range");
      throw RangeNotSatisfiable(range ? parseRangeTotal(*range) : std::nullopt);
    }
    if (status < 200 || status >= 300) throw statusFailure(status);
    if (auto type = headers.get("content-type"); type && documentType(*type)) {
      throw DownloadError("http:" + std::to_string(status), false);
    }
    std::optional<std::int64_t> length;
    if (auto text = headers.get("content-length")) length = parseCount(*text);
    std::int64_t offsetAsked = a->offset.load();
    std::int64_t total = -1;
    if (status == 206) {
      std::optional<core::ContentRange> range;
      if (auto text = headers.get("content-range")) range = core::parseContentRange(*text);
      if (!range || static_cast<std::int64_t>(range->first) != offsetAsked) throw RangeMismatch();
      // No file holds 2^63 bytes or more: such a total is a bad reply, not a size to count on.
      constexpr std::uint64_t kMostBytes = std::numeric_limits<std::int64_t>::max();
      if (range->last > kMostBytes || (range->size && *range->size > kMostBytes))
        throw DownloadError("http:" + std::to_string(status), false);
      // "*": the total is the offset plus what this reply holds, unknown without a length.
      if (range->size) total = static_cast<std::int64_t>(*range->size);
      else total = length ? offsetAsked + *length : -1;
      a->append = true;
    } else {
      total = length ? *length : -1;
      a->offset = 0;
      a->append = false;
    }
    a->accepted = true;
    core::postToMainLoop([weakState, weakJob, a, total] { onHeadersAccepted(weakState, weakJob, a, total); });
    return true;
  };
  // Straight from curl's buffer to the file on the job's own network thread: nothing waits
  // between the socket and the file, so a killed process loses only what it had not flushed.
  request.sink = [a](std::string_view chunk) { a->take(chunk); };
  request.sinkInline = true;

  Outcome outcome = Outcome::failed;
  std::exception_ptr failure;
  std::optional<std::int64_t> rangeTotal;
  try {
    co_await s->transport().send(std::move(request));
    outcome = Outcome::transferred;
  } catch (const RangeMismatch&) {
    outcome = Outcome::mismatch;
  } catch (const RangeNotSatisfiable& e) {
    outcome = Outcome::notSatisfiable;
    rangeTotal = e.total;
  } catch (...) {
    failure = std::current_exception();
  }
  // Whatever happened, the sink is done: the transport completes after its last piece.
  a->openGate(std::make_exception_ptr(DownloadCancelled()));

  if (outcome == Outcome::transferred) {
    std::optional<std::string> shortage;
    if (a->spaceCheck.valid()) shortage = co_await a->spaceCheck;
    if (shortage) {
      co_await core::runBlockingIo(closeAttemptQuietly, a);
      throw DownloadError(*shortage, false);
    }
    co_await core::runBlockingIo(closeAttemptChecked, a);
    if (job->cancelled) throw DownloadCancelled();
    std::int64_t size =
        co_await core::runBlockingIo(finishFile, partial, target, job->totalBytes, job->lastStatus ? job->lastStatus : a->status.load());
    job->receivedBytes = job->totalBytes = size;
    co_return;
  }
  co_await core::runBlockingIo(closeAttemptQuietly, a);
  if (job->cancelled) throw DownloadCancelled();
  if (outcome == Outcome::failed) {
    if (a->abortWith) throw *a->abortWith;
    std::exception_ptr mapped = mapTransportError(failure, job->cancelled);
    // A connection that broke inside the body left a short partial file to resume. (Decided
    // in the handler, thrown after it: GCC 12 loses an exception thrown inside a coroutine's
    // catch block.)
    bool interrupted = false;
    try {
      std::rethrow_exception(mapped);
    } catch (const DownloadError& e) {
      interrupted = a->accepted && e.code() == download_codes::kNoConnection;
    } catch (...) {
    }
    if (interrupted) throw DownloadError(download_codes::kInterrupted, true);
    std::rethrow_exception(mapped);
  }
  if (outcome == Outcome::notSatisfiable && offset > 0 && rangeTotal && *rangeTotal == offset) {
    // The partial file already holds the whole resource.
    job->receivedBytes = offset;
    job->totalBytes = *rangeTotal;
    std::int64_t size = co_await core::runBlockingIo(finishFile, partial, target, *rangeTotal, 416);
    job->receivedBytes = job->totalBytes = size;
    co_return;
  }
  if (restart) throw DownloadError(outcome == Outcome::mismatch ? "http:206" : "http:416", false);
  co_await transfer(s, job, true);
}

Task<void> runWithRetries(std::shared_ptr<State> s, JobPtr job) {
  for (std::size_t attempt = 0; !job->cancelled; ++attempt) {
    std::exception_ptr failure;
    try {
      co_await transfer(s, job, false);
      co_return;
    } catch (...) {
      failure = std::current_exception();
    }
    bool retry = false;
    try {
      std::rethrow_exception(failure);
    } catch (const DownloadError& e) {
      retry = e.retryable() && attempt < s->options.retryDelays.size();
    } catch (...) {
    }
    if (!retry || job->cancelled) std::rethrow_exception(failure);
    try {
      co_await core::delay(s->options.retryDelays[attempt], *s->clock, job->cancelSignal.token());
    } catch (const core::OperationCancelled&) {
    }
  }
  throw DownloadCancelled();
}

Task<void> runJob(std::shared_ptr<State> s, JobPtr job) {
  job->phase = DownloadPhase::baixando;
  job->lastEventAt = s->clock->now();
  s->emit(*job);
  std::exception_ptr failure;
  try {
    co_await runWithRetries(s, job);
  } catch (...) {
    failure = std::current_exception();
  }
  bool cancelled = job->cancelled;
  std::optional<std::string> code;
  if (failure && !cancelled) {
    try {
      std::rethrow_exception(failure);
    } catch (const core::OperationCancelled&) {
      cancelled = true;
    } catch (const DownloadError& e) {
      code = e.code();
    } catch (const std::exception& e) {
      code = core::sanitizeForLog(e.what());
    } catch (...) {
      code = download_codes::kNetwork;
    }
  }
  if (cancelled) {
    if (job->discardPartial) co_await core::runBlockingIo(removeQuietly, job->partialPath());
  } else if (!failure) {
    job->phase = DownloadPhase::concluido;
    s->emit(*job);
  } else {
    job->phase = DownloadPhase::falhou;
    job->errorCode = code;
    s->emit(*job);
  }
  job->attempt.reset();
  std::erase(s->running, job);
  if (!job->done.isCompleted()) job->done.complete();
  schedule(s);
}

void schedule(const std::shared_ptr<State>& s) {
  if (s->stopped) return;
  int wanted = s->options.maxParallel ? s->options.maxParallel() : 1;
  std::size_t limit = static_cast<std::size_t>(std::clamp(wanted, 1, kMostParallel));
  for (auto it = s->queue.begin(); it != s->queue.end() && s->running.size() < limit;) {
    JobPtr job = *it;
    if (job->cancelled) {
      it = s->queue.erase(it);
      continue;
    }
    // A cancelled job that is still stopping keeps its file until it has.
    const std::string target = normalTarget(job->request.targetPath);
    bool busy = std::any_of(s->running.begin(), s->running.end(),
                            [&](const JobPtr& r) { return normalTarget(r->request.targetPath) == target; });
    if (busy) {
      ++it;
      continue;
    }
    it = s->queue.erase(it);
    s->running.push_back(job);
    core::detach(runJob(s, job), "RangedDownloader.runJob");
  }
}

void stopJob(EngineJob& job, bool deletePartial) {
  job.cancelled = true;
  job.discardPartial = deletePartial;
  job.cancelFlag->store(true);
  job.cancelSignal.cancel();
  job.cancelToken.cancel();
  if (job.attempt) job.attempt->openGate(std::make_exception_ptr(DownloadCancelled()));
}

Task<void> enqueueJobs(std::shared_ptr<State> s, std::vector<DownloadRequest> requests, bool atFront) {
  std::vector<JobPtr> added;
  for (DownloadRequest& request : requests) {
    auto existing = s->jobs.find(request.id);
    if (existing != s->jobs.end() &&
        (existing->second->phase == DownloadPhase::fila || existing->second->phase == DownloadPhase::baixando)) {
      continue;
    }
    auto job = std::make_shared<EngineJob>();
    job->request = std::move(request);
    const std::string target = normalTarget(job->request.targetPath);
    bool taken = std::any_of(s->jobs.begin(), s->jobs.end(), [&](const auto& entry) {
      const EngineJob& other = *entry.second;
      return other.request.id != job->request.id &&
             (other.phase == DownloadPhase::fila || other.phase == DownloadPhase::baixando) &&
             normalTarget(other.request.targetPath) == target;
    });
    s->jobs[job->request.id] = job;
    s->emit(*job);
    if (taken) {
      job->phase = DownloadPhase::falhou;
      job->errorCode = download_codes::kTargetInUse;
      job->done.complete();
      s->emit(*job);
      continue;
    }
    added.push_back(job);
  }
  if (atFront) s->queue.insert(s->queue.begin(), added.begin(), added.end());
  else s->queue.insert(s->queue.end(), added.begin(), added.end());
  schedule(s);
  co_return;
}

Task<void> cancelJob(std::shared_ptr<State> s, std::string id, bool deletePartial) {
  auto found = s->jobs.find(id);
  if (found == s->jobs.end()) co_return;
  JobPtr job = found->second;
  s->jobs.erase(found);
  std::erase(s->queue, job);
  stopJob(*job, deletePartial);
  if (s->isRunning(job)) {
    Task<void> stopped = job->done.task();
    co_await stopped;
  } else {
    if (deletePartial) co_await core::runBlockingIo(removeQuietly, job->partialPath());
    if (!job->done.isCompleted()) job->done.complete();
  }
  schedule(s);
}

}  // namespace

std::optional<std::string> freeSpaceShortage(std::optional<std::int64_t> freeBytes, std::int64_t neededBytes,
                                             std::int64_t reserveBytes) {
  if (!freeBytes) return std::nullopt;
  if (*freeBytes >= std::max<std::int64_t>(0, neededBytes) + reserveBytes) return std::nullopt;
  return std::string(download_codes::kNoSpacePrefix) + std::to_string(std::max<std::int64_t>(0, *freeBytes) / 1048576);
}

DownloadError fileSystemFailure(int errorNumber) {
  // 112 is the full-disk code of other systems.
  if (errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == 112) {
    return DownloadError(std::string(download_codes::kNoSpacePrefix) + "0", false);
  }
  return DownloadError(download_codes::kDisk, false);
}

std::exception_ptr mapTransportError(std::exception_ptr failure, bool jobCancelled) {
  if (jobCancelled) return std::make_exception_ptr(DownloadCancelled());
  auto error = [](const char* code, bool retryable) { return std::make_exception_ptr(DownloadError(code, retryable)); };
  try {
    std::rethrow_exception(failure);
  } catch (const core::OperationCancelled&) {
    return std::make_exception_ptr(DownloadCancelled());
  } catch (const DownloadError&) {
    return std::current_exception();
  } catch (const core::HttpError& e) {
    if (e.statusCode()) return std::make_exception_ptr(statusFailure(*e.statusCode()));
    switch (e.kind()) {
      case HttpErrorKind::connectionTimeout:
      case HttpErrorKind::sendTimeout:
      case HttpErrorKind::receiveTimeout:
      case HttpErrorKind::totalTimeout:
        return error(download_codes::kTimeout, true);
      case HttpErrorKind::badCertificate:
        return error(download_codes::kCertificate, false);
      case HttpErrorKind::connectionError:
      case HttpErrorKind::protocolMismatch:
        return error(download_codes::kNoConnection, true);
      case HttpErrorKind::refused:
        return error(download_codes::kInsecureRedirect, false);
      case HttpErrorKind::cancelled:
        return std::make_exception_ptr(DownloadCancelled());
      default:
        // curl's own text may name the address with its credentials: a fixed code instead.
        return error(download_codes::kNetwork, false);
    }
  } catch (const core::SocketError&) {
    return error(download_codes::kNoConnection, true);
  } catch (const std::system_error& e) {
    return std::make_exception_ptr(fileSystemFailure(e.code().value()));
  } catch (const std::exception& e) {
    std::string text = core::sanitizeForLog(e.what());
    return std::make_exception_ptr(DownloadError(text.empty() ? download_codes::kNetwork : text, false));
  } catch (...) {
    return error(download_codes::kNetwork, false);
  }
}

std::optional<std::int64_t> parseRangeTotal(const std::string& value) {
  auto slash = value.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  return parseCount(std::string_view(value).substr(slash + 1));
}

RangedDownloader::RangedDownloader(RangedDownloaderOptions options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
  state_->clock = state_->options.clock ? state_->options.clock : &core::defaultClock();
}

RangedDownloader::~RangedDownloader() {
  state_->stopped = true;
  state_->queue.clear();
  for (auto& [id, job] : state_->jobs) stopJob(*job, false);
  for (auto& job : state_->running) stopJob(*job, false);
  state_->jobs.clear();
  state_->listeners.clear();
}

RangedDownloader::SubscriptionId RangedDownloader::subscribe(EventListener listener) {
  SubscriptionId id = state_->nextListener++;
  state_->listeners.emplace(id, std::move(listener));
  return id;
}

void RangedDownloader::unsubscribe(SubscriptionId id) { state_->listeners.erase(id); }

Task<void> RangedDownloader::enqueue(std::vector<DownloadRequest> requests, bool atFront) {
  return enqueueJobs(state_, std::move(requests), atFront);
}

Task<void> RangedDownloader::cancel(std::string id, bool deletePartial) {
  return cancelJob(state_, std::move(id), deletePartial);
}

Task<void> RangedDownloader::forget(std::string id) {
  auto found = state_->jobs.find(id);
  if (found != state_->jobs.end() && found->second->phase != DownloadPhase::fila &&
      found->second->phase != DownloadPhase::baixando) {
    state_->jobs.erase(found);
  }
  return Task<void>::fromValue();
}

Task<void> RangedDownloader::kick() {
  schedule(state_);
  return Task<void>::fromValue();
}

Task<std::vector<DownloadProgressEvent>> RangedDownloader::snapshot() {
  std::vector<DownloadProgressEvent> events;
  for (const auto& [id, job] : state_->jobs) {
    DownloadProgressEvent event{id, job->phase, job->receivedBytes, job->totalBytes, std::nullopt, job->errorCode};
    if (job->phase == DownloadPhase::concluido) event.filePath = job->request.targetPath;
    events.push_back(std::move(event));
  }
  return Task<std::vector<DownloadProgressEvent>>::fromValue(std::move(events));
}

std::size_t RangedDownloader::runningCount() const { return state_->running.size(); }

namespace {
std::unique_ptr<RangedDownloader>& engineSlot() {
  // Never destroyed: the engine lives for the whole run.
  static auto* slot = new std::unique_ptr<RangedDownloader>();
  return *slot;
}
}  // namespace

RangedDownloader* RangedDownloader::instance() { return engineSlot().get(); }

void RangedDownloader::setInstance(std::unique_ptr<RangedDownloader> engine) { engineSlot() = std::move(engine); }

}  // namespace narvo::library
