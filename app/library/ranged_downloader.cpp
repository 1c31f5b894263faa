/*
 * Drives download jobs from a queue to a finished file or an error. schedule moves jobs from queue
 * to running while the limit and their targets allow; runJob then takes one to its end, frees its
 * place and calls schedule again. Inside it runWithRetries repeats transfer, which makes one
 * request and then finishes, restarts or fails. The lists in State are used on the main loop
 * without locks, while the network thread works on the Attempt and posts counts back. Coroutines
 * hold State by shared_ptr and can outlast the engine.
 */
#include "app/library/ranged_downloader.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>

#include "app/core/async/main_thread.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/net/http_headers.hpp"
#include "app/core/net/http_transport.hpp"
#include "app/library/attempt.hpp"
#include "app/library/download_cancelled.hpp"
#include "app/library/download_error.hpp"
#include "app/library/download_storage.hpp"
#include "app/library/range_mismatch.hpp"
#include "app/library/range_not_satisfiable.hpp"
#include "app/library/ranged_download_attempt.hpp"

namespace narvo::library {

namespace fs = std::filesystem;
using core::Task;
using detail::Attempt;
using detail::closeAttemptChecked;
using detail::closeAttemptQuietly;
using detail::finishFile;
using detail::preparePartial;
using detail::RangeMismatch;
using detail::RangeNotSatisfiable;
using detail::removeQuietly;

namespace {

// The parallel limit's ceiling, and so the most transports the engine keeps.
constexpr int kMostParallel = 8;

struct EngineJob : DownloadJob {
  std::shared_ptr<std::atomic<bool>> cancelFlag = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<Attempt> attempt;
  core::TimePoint lastEventAt{};
  int lastStatus = 0;
  std::string partialPath() const { return request.targetPath + kPartialSuffix; }
};

using JobPtr = std::shared_ptr<EngineJob>;

// Works on the text alone: "/a/x/../b.mp4" and "/a/b.mp4" compare equal, but symbolic links are
// not followed.
std::string normalTarget(const std::string& path) { return fs::path(path).lexically_normal().string(); }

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
  // The elements are unique_ptr, so a reference handed out stays valid when the vector grows. The
  // least busy transport is the fallback once all eight have transfers.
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
    // Listeners may subscribe or unsubscribe from inside the call; iterating over a copy keeps the
    // loop valid. One removed during the round still gets this event.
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
      // A job with 1000 in total and 400 received adds 600; one with an unknown total (-1) adds
      // nothing.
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
  // The attempt check keeps a late answer from cancelling the token of a newer request. abortWith
  // is set before the cancel, because the cancel ends the request and transfer then takes
  // abortWith as the reason.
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
  // An attempt that is no longer the job's still has its gate opened, with a cancellation, so that
  // nothing is left waiting for a space check that will not run.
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
  // received counts this attempt's bytes alone: resumed at 800 with 200 more, the job stands at
  // 1000.
  job->receivedBytes = a->offset.load() + received;
  auto now = s->clock->now();
  if (now - job->lastEventAt >= s->options.eventInterval) {
    job->lastEventAt = now;
    s->emit(*job);
  }
  // Measured from the last check, so one made at 260 MiB with a 256 MiB step is followed by the
  // next at 516 MiB or later. checkingSpace keeps two from overlapping.
  if (received - a->checkedAt >= s->options.spaceCheckBytes && !a->checkingSpace) {
    a->checkedAt = received;
    a->checkingSpace = true;
    core::detach(laterSpaceCheck(s, job, a, folderOf(*job)), "RangedDownloader.checkFreeSpace");
  }
}

// The attempt's request from the offset on, without its headers check and sink.
core::TransportRequest attemptRequest(const RangedDownloaderOptions& options, const EngineJob& job, std::int64_t offset) {
  core::TransportRequest request;
  request.url = job.request.url;
  request.headers.set("User-Agent", kDownloadUserAgent);
  request.headers.set("Accept", "*/*");
  // Offsets count bytes as stored: no content coding that would change them.
  request.headers.set("Accept-Encoding", "identity");
  // Offset 800 asks for "bytes=800-", from the 801st byte to the end. At 0 the header is left out
  // and the request is an ordinary one for the whole file.
  if (offset > 0) request.headers.set("Range", "bytes=" + std::to_string(offset) + "-");
  request.connectTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(options.connectTimeout);
  request.receiveTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(options.stallLimit);
  request.maxRedirects = options.maxRedirects;
  request.cancel = job.cancelToken.token();
  request.caFile = options.caFile;
  return request;
}

enum class Outcome { transferred, mismatch, notSatisfiable, failed };

// One attempt: file offset, request, then a result by outcome. A normal return means the target is
// in place; otherwise it throws. A reply that does not fit the offset leads to a second call with
// restart, which deletes the partial file and starts at 0. As that call throws instead of
// restarting again, the recursion is one level deep.
Task<void> transfer(std::shared_ptr<State> s, JobPtr job, bool restart) {
  const std::string target = job->request.targetPath;
  const std::string partial = job->partialPath();
  std::int64_t offset = co_await core::runBlockingIo(preparePartial, target, partial, restart);
  // A cancel during the file work reached the old cancelToken, which the next step replaces, so
  // the flag has to be looked at first.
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
  // The attempt stores this function, so a strong pointer to it here would be a cycle and keep it
  // alive for good. The weak ones also let posts that arrive late fall away.
  a->post = [weakState, weakJob, weakAttempt](std::int64_t received) {
    core::postToMainLoop([weakState, weakJob, weakAttempt, received] {
      if (auto attempt = weakAttempt.lock()) onBodyProgress(weakState, weakJob, attempt, received);
    });
  };

  core::TransportRequest request = attemptRequest(s->options, *job, offset);
  request.onHeaders = [a, weakState, weakJob](int status, const core::HttpHeaders& headers) {
    const std::int64_t total = a->acceptHeaders(status, headers);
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
  // The handlers just record what happened: co_await is not allowed inside a catch block, and the
  // steps below wait for file work.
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
    // The check exists once onHeadersAccepted has started it. A short body can be complete before
    // the check answers, and a shortage then still fails the attempt.
    if (a->spaceCheck.valid()) shortage = co_await a->spaceCheck;
    if (shortage) {
      co_await core::runBlockingIo(closeAttemptQuietly, a);
      throw DownloadError(*shortage, false);
    }
    // Closed before finishFile, which measures the file and renames it. The cancel flag is read
    // again afterwards so that a cancel during the close leaves the target untouched.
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
    // laterSpaceCheck ended this request through its cancel token; without this line the job would
    // report that cancel and not the shortage.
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
  // A partial file of 1000 bytes asks for "bytes=1000-"; a 416 that names a total of 1000 means
  // nothing is missing. A different total, or none, goes on to the lines below.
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
  // With the default delays of 3, 10 and 30 seconds a job gets up to four tries. Each one passes
  // restart as false and so resumes from what the tries before it left on disk.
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
      // The size check also keeps retryDelays[attempt] below in bounds. Errors other than
      // DownloadError are not retried.
      retry = e.retryable() && attempt < s->options.retryDelays.size();
    } catch (...) {
    }
    if (!retry || job->cancelled) std::rethrow_exception(failure);
    try {
      // cancelSignal wakes this wait. The exception is swallowed because the loop condition then
      // sees the cancelled job and the throw at the end takes over.
      co_await core::delay(s->options.retryDelays[attempt], *s->clock, job->cancelSignal.token());
    } catch (const core::OperationCancelled&) {
    }
  }
  throw DownloadCancelled();
}

// I/O pool: the bytes a partial file already holds; 0 when there is none.
std::int64_t partialLength(std::string path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : static_cast<std::int64_t>(size);
}

Task<void> runJob(std::shared_ptr<State> s, JobPtr job) {
  job->phase = DownloadPhase::baixando;
  // A resumed job starts from what is already on disk, not from 0 until its first chunk.
  job->receivedBytes = co_await core::runBlockingIo(partialLength, job->partialPath());
  job->lastEventAt = s->clock->now();
  s->emit(*job);
  std::exception_ptr failure;
  try {
    co_await runWithRetries(s, job);
  } catch (...) {
    failure = std::current_exception();
  }
  // A cancel outranks the result: even a transfer that finished just before it gets no event.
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
    // Removed here and not in cancelJob, because by now transfer has closed the file.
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
  // The order matters: the job leaves running first, so that a cancelJob woken by done and the
  // schedule call below both find its slot and target free.
  std::erase(s->running, job);
  if (!job->done.isCompleted()) job->done.complete();
  schedule(s);
}

void schedule(const std::shared_ptr<State>& s) {
  if (s->stopped) return;
  int wanted = s->options.maxParallel ? s->options.maxParallel() : 1;
  // A limit of 0 counts as 1 and 20 as 8. The limit governs starts: lowering it leaves running
  // jobs alone.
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
    // Entered before runJob starts, because the next turn of the loop counts it against the limit
    // and compares targets with it.
    s->running.push_back(job);
    core::detach(runJob(s, job), "RangedDownloader.runJob");
  }
}

void stopJob(EngineJob& job, bool deletePartial) {
  // The flag is set first, so that whatever the calls below wake already finds the job cancelled.
  // They cover a retry wait, a request in flight and an attempt held at its gate.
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
    // Earlier requests of this same call are in jobs already, so two for one target collide here
    // too. A cancelled job has left jobs: its target is not taken, and schedule holds the new job
    // until the old one has stopped.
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
  // Inserted as one block to keep the order: A and B put before X give A, B, X, where pushing them
  // to the front in turn would give B, A, X.
  if (atFront) s->queue.insert(s->queue.begin(), added.begin(), added.end());
  else s->queue.insert(s->queue.end(), added.begin(), added.end());
  schedule(s);
  co_return;
}

Task<void> cancelJob(std::shared_ptr<State> s, std::string id, bool deletePartial) {
  auto found = s->jobs.find(id);
  if (found == s->jobs.end()) co_return;
  JobPtr job = found->second;
  // Off both lists before the wait, so the same id can be enqueued again while the old job is
  // still stopping.
  s->jobs.erase(found);
  std::erase(s->queue, job);
  stopJob(*job, deletePartial);
  // A running job deletes its partial file and completes done in runJob. For a queued or ended one
  // that coroutine is not there to do it, so both are seen to here.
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

RangedDownloader::RangedDownloader(RangedDownloaderOptions options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
  state_->clock = state_->options.clock ? state_->options.clock : &core::defaultClock();
}

// Does not wait: running jobs wind down on their own share of State. stopped is set first, so
// their closing schedule starts nothing. running is walked as well as jobs, since a cancelled job
// that is still stopping is in running alone.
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
  // maxParallel is read when schedule runs, so a raised limit takes effect here and not by itself.
  schedule(state_);
  return Task<void>::fromValue();
}

Task<std::vector<DownloadProgressEvent>> RangedDownloader::snapshot() {
  std::vector<DownloadProgressEvent> events;
  // In order of id, not of the queue; cancelled jobs are absent.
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

// Replacing an engine destroys the one before it, which cancels its jobs.
void RangedDownloader::setInstance(std::unique_ptr<RangedDownloader> engine) { engineSlot() = std::move(engine); }

}  // namespace narvo::library
