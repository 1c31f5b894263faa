/*
 * Downloads an account's XMLTV guide into a cache file, parses it off the main loop and answers
 * programme lookups by channel name. loadEpg settles whether a load is due and hands it to
 * runLoad, which reuses a recent cache file or calls downloadGuide, then parseEpgFile, which
 * installs the finished guide by swapping a pointer. Two counters guard the awaits: generation_
 * rises on an account switch and keeps the old account's guide out, while serial_ also rises when
 * a newer load starts and decides which load may end the loading state. Lookups use memos holding
 * raw pointers into the current guide, so they are cleared whenever it is replaced.
 */
#include "app/sources/epg_service.hpp"

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <stdexcept>
#include <system_error>

#include "app/core/net/http_failure.hpp"
#include "app/core/net/http_hook.hpp"
#include "app/core/platform/replacement_file.hpp"
#include "app/sources/m3u_functions.hpp"
#include "app/sources/network_type_monitor.hpp"
#include "app/sources/server_urls.hpp"
#include "app/core/async/worker_pool.hpp"
#include "app/core/errors/message_lookup.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/platform/safe_file.hpp"
#include "app/core/platform/standard_folders.hpp"
#include "app/core/secure/crypto_primitives.hpp"

namespace narvo::sources {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLoadContext = "EpgService.loadEpg";

// Sets the connect and idle limits of every request from the connection type at that moment.
class GuideTimeoutHook final : public core::HttpHook {
 public:
  // Keeps a reference, so the monitor has to outlive the client that owns this hook.
  explicit GuideTimeoutHook(NetworkTypeMonitor& network) : network_(network) {}
  core::Task<RequestStep> onRequest(core::HttpRequest request) override {
    request.connectTimeout = network_.connectTimeoutFor();
    request.receiveTimeout = network_.receiveTimeoutFor();
    co_return RequestStep{std::move(request), std::nullopt};
  }

 private:
  NetworkTypeMonitor& network_;
};

// The download's file, written on the transport's sink thread.
struct GuideDownload {
  explicit GuideDownload(fs::path target) : file(std::move(target)) {}
  core::ReplacementFile file;
  std::uint64_t written = 0;
  // Largest body in bytes. Reaching it exactly is allowed: with a cap of 100 and 90 written, a
  // chunk of 10 is stored and a chunk of 11 is refused whole.
  std::uint64_t cap = 0;
  // Set by the sink and read by downloadGuide on another thread, hence atomic. It also preserves
  // the reason when the sink's exception comes back from the client as another type.
  std::atomic<bool> tooLarge{false};
};

// The guide's own temporary files in the shared cache folder.
bool isGuideLeftover(std::string_view name) {
  return name.starts_with("epg_cache_") && core::isReplacementTemporaryName(name);
}

std::shared_ptr<GuideDownload> openDownload(fs::path target, std::uint64_t cap, bool sweepLeftovers) {
  // The folder comes first because both the sweep and the replacement file work inside it.
  core::ensureOwnPrivateFolder(target.parent_path());
  // The first download of a run removes what a crash left (never a file being written).
  if (sweepLeftovers) core::removeStaleTemporaryFiles(target.parent_path(), std::chrono::minutes(1), isGuideLeftover);
  auto download = std::make_shared<GuideDownload>(std::move(target));
  download->cap = cap;
  return download;
}

// "epg_cache_<16 hex>.xml": the name guideCacheFileName gives.
bool isGuideCacheName(std::string_view name) {
  constexpr std::string_view kPrefix = "epg_cache_", kSuffix = ".xml";
  // The exact length, 10 + 16 + 4 = 30 characters, is checked before the digits, so a longer name
  // with the same prefix and suffix is not taken for a guide.
  if (name.size() != kPrefix.size() + 16 + kSuffix.size() || !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
    return false;
  for (char c : name.substr(kPrefix.size(), 16))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Deletes the guides of all URLs in the folder, leaving other files alone. A file that disappears
// before its removal is no error, since remove then returns false with a clear code; a real
// removal failure throws and leaves the remaining files in place.
void removeCachedGuides(fs::path folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code removal;
    if (!isGuideCacheName(it->path().filename().native()) || !it->is_regular_file(removal)) continue;
    if (!fs::remove(it->path(), removal) && removal) throw std::system_error(removal, "remove " + it->path().string());
  }
  // A missing folder holds no guide.
  if (ec && ec != std::errc::no_such_file_or_directory) throw std::system_error(ec, "list " + folder.string());
}

// commitDownload and discardDownload are plain functions so that the file work can be passed to
// runBlockingIo. They take the shared pointer by value, which keeps the download alive until the
// worker is done.
void commitDownload(std::shared_ptr<GuideDownload> download) { download->file.renameIntoPlace(); }
void discardDownload(std::shared_ptr<GuideDownload> download) { download->file.discard(); }

// The defaults describe a missing file: exists is false, and size and modified then carry no
// information.
struct CacheFileState {
  bool exists = false;
  std::uintmax_t size = 0;
  core::WallTime modified;
};

CacheFileState cacheFileState(fs::path file) {
  struct stat st {};
  CacheFileState state;
  // lstat does not follow a symbolic link, so a link counts as no file, just as parseXmltvFile
  // refuses to open one.
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return state;
  state.exists = true;
  state.size = static_cast<std::uintmax_t>(st.st_size);
  state.modified = core::WallTime(std::chrono::duration_cast<core::WallTime::duration>(
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return state;
}

// Parsing and indexing share one background job, so the main loop receives a guide that is
// complete and no longer changes.
EpgGuidePtr parseAndIndex(fs::path file, GuideTime now, std::uint64_t maxXmlBytes) {
  return buildEpgGuide(parseXmltvFile(file, now, maxXmlBytes));
}

// The body is empty because the work is in the parameter: when it holds the last reference, the
// guide is destroyed on the worker that runs this call.
void releaseGuide(EpgGuidePtr) {}

std::string tooLargeText(std::uint64_t cap) {
  // Shifting by 20 divides by 1,048,576 and drops the remainder: 268,435,456 bytes read as 256
  // MiB.
  return "EPG maior que o limite de " + std::to_string(cap >> 20) + " MiB; download interrompido";
}

// An empty list with static lifetime, so channels() can return a reference even when no guide is
// installed. noIds does the same for the id map.
const std::vector<EpgChannelPtr>& noChannels() {
  static const std::vector<EpgChannelPtr> none;
  return none;
}

const std::unordered_map<std::string, EpgChannelPtr>& noIds() {
  static const std::unordered_map<std::string, EpgChannelPtr> none;
  return none;
}

// The first 8 bytes of the SHA-256 digest as 16 lower-case hex digits, high half first: a byte
// 0x3f gives "3f". The same URL thus maps to the same file name in every run, and the credentials
// in the URL stay out of the name.
std::string hex16(std::string_view text) {
  static const char* digits = "0123456789abcdef";
  const auto digest = core::sha256(text);
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    out += digits[digest[i] >> 4];
    out += digits[digest[i] & 15];
  }
  return out;
}

}  // namespace

std::string buildXmltvUrl(std::string_view serverBase, std::string_view username, std::string_view password) {
  // Blanks are cut before slashes, because a trailing blank would hide the slashes in front of it:
  // " host// " becomes "host", then "host/xmltv.php?" and the credentials.
  std::string_view base = serverBase;
  while (!base.empty() && std::isspace(static_cast<unsigned char>(base.front()))) base.remove_prefix(1);
  while (!base.empty() && std::isspace(static_cast<unsigned char>(base.back()))) base.remove_suffix(1);
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base) + "/xmltv.php?" + credentialsQuery(username, password);
}

std::optional<std::string> guideUrlFor(const GuideAccount& account) {
  // A link account may have no guide address; the empty optional then makes loadAccountGuide
  // return without loading.
  if (account.isLinkAccount) return account.playlistGuideUrl;
  return buildXmltvUrl(xtreamApiBase(account.url), account.username, account.password);
}

EpgService& EpgService::instance() {
  static EpgService* service = new EpgService();  // kept for the run
  return *service;
}

EpgService::EpgService(EpgServiceOptions options) : options_(std::move(options)) {
  // Reads options_, not the parameter, which has already been moved from. network() below depends
  // on options_ being set too.
  core::HttpClient::Options o;
  o.transport = options_.transport;
  o.caFile = options_.caFile;
  client_ = std::make_unique<core::HttpClient>(std::move(o));
  client_->addHook(std::make_shared<GuideTimeoutHook>(network()));
}

EpgService::~EpgService() {
  // Revoked before cancelling, so that a load resumed by the cancellation already finds its token
  // dead and leaves the members alone.
  lifetime_.revoke();
  if (cancel_) cancel_->cancel();
}

core::Clock& EpgService::clock() const { return options_.clock ? *options_.clock : core::defaultClock(); }

NetworkTypeMonitor& EpgService::network() const {
  return options_.network ? *options_.network : NetworkTypeMonitor::instance();
}

// The reference points into the installed guide and ends with it, so callers must not keep it
// across an install or an account switch. The same holds for channelsById.
const std::vector<EpgChannelPtr>& EpgService::channels() const { return guide_ ? guide_->channels : noChannels(); }

const std::unordered_map<std::string, EpgChannelPtr>& EpgService::channelsById() const {
  return guide_ ? guide_->channelsById : noIds();
}

// Turns a playlist address into its guide address: path "/get.php" with query
// "username=a&password=b&type=x" becomes "/xmltv.php" with just the two credentials, other
// parameters and any fragment being dropped. The input comes back unchanged when it cannot be
// split, has no "get.php" in its path or lacks either credential.
std::string EpgService::buildEpgUrl(std::string_view url) {
  const auto parts = splitUri(url);
  if (!parts) {
    core::Logger::error("Erro ao gerar URL do EPG", "EpgService.buildEpgUrl");
    return std::string(url);
  }
  if (parts->path.find("get.php") == std::string_view::npos) return std::string(url);
  std::string path(parts->path);
  // The search resumes 9 characters on, the length of "xmltv.php", so it continues behind the text
  // just inserted.
  for (std::size_t at = path.find("get.php"); at != std::string::npos; at = path.find("get.php", at + 9)) {
    path.replace(at, 7, "xmltv.php");
  }
  std::optional<std::string> username, password;
  std::string_view query = parts->query.value_or(std::string_view());
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // A pair without "=" is a key with an empty value. That still counts as present, so "username"
    // alone passes the check for a missing credential below.
    const std::size_t eq = pair.find('=');
    const std::string key = decodeQueryComponent(pair.substr(0, eq), true);
    const std::string value = eq == std::string_view::npos ? std::string() : decodeQueryComponent(pair.substr(eq + 1), true);
    if (key == "username" && !username) username = value;  // the first of a repeated key, as a URL parser keeps it
    if (key == "password" && !password) password = value;
  }
  if (!username || !password) return std::string(url);
  std::string out;
  if (parts->scheme) out += std::string(*parts->scheme) + ":";
  if (parts->authority) out += "//" + std::string(*parts->authority);
  return out + path + "?" + credentialsQuery(*username, *password);
}

std::string EpgService::guideCacheFileName(std::string_view url) { return "epg_cache_" + hex16(url) + ".xml"; }

fs::path EpgService::guideCacheFileFor(std::string_view url) const {
  // An empty cacheFolder option selects the platform's cache directory.
  const fs::path folder = options_.cacheFolder.empty() ? core::cacheDirectory() : options_.cacheFolder;
  return folder / guideCacheFileName(url);
}

core::Task<void> EpgService::reload(std::string url) {
  // Copied before the move below. loadEpg replaces it with the built guide address, but an empty
  // URL makes loadEpg return early; source_ then stays empty and refreshIfStale does nothing.
  source_ = url;
  co_await loadEpg(std::move(url), true);
}

void EpgService::refreshIfStale() {
  // Refreshes a guide that is already there; with no channels installed it does not start a first
  // load.
  if (!source_ || source_->empty() || isLoading_ || channels().empty() || !lastLoadTime_) return;
  if (clock().wallNow() - *lastLoadTime_ < kGuideReloadAfter) return;
  // Not forced, so the age of the cache file still decides whether the network is used. The URL is
  // copied into the coroutine's parameter and survives a later change of source_.
  core::detach(loadEpg(*source_, false), kLoadContext);
}

void EpgService::onAccountSwitch() {
  // The token stops the running download, while the raised generation_ below covers a parse that
  // is already under way: its result is released instead of installed.
  if (cancel_) cancel_->cancel();
  cancel_.reset();
  ++generation_;
  ++serial_;  // a running load is no longer the current one
  if (guide_) core::detach(core::runInBackground(releaseGuide, std::move(guide_)), "EpgService.onAccountSwitch");
  guide_.reset();
  // matchMemo_ holds raw pointers to channels of the guide just given away, so it has to be
  // emptied before the next lookup.
  clearLookupState();
  lastLoadTime_.reset();
  isLoaded_ = false;
  source_.reset();
  isLoading_ = false;
  notifyListeners();
}

core::Task<void> EpgService::forgetCachedGuides() {
  onAccountSwitch();
  // Only the parent folder is used, so the URL passed here has no effect on the result.
  co_await core::runBlockingIo(removeCachedGuides, guideCacheFileFor("").parent_path());
}

// Starts a load unless one is running or the same URL was loaded within kGuideReloadAfter. With
// force it cancels the running load, skips the age check and downloads whatever the cache file's
// age.
core::Task<void> EpgService::loadEpg(std::string url, bool force) {
  if (isLoading_ && !force) co_return;
  // An empty URL changes nothing, not even a running load (which then still ends its loading).
  const std::string guideUrl = buildEpgUrl(url);
  if (guideUrl.empty()) co_return;
  if (isLoading_ && cancel_) cancel_->cancel();  // "Nova requisição forçada"
  cancel_.emplace();
  const std::uint64_t serial = ++serial_;
  // Returning here leaves no loading state behind: an unforced call gets this far only when
  // isLoading_ is false.
  if (!force && source_ == guideUrl && !channels().empty() && lastLoadTime_ &&
      clock().wallNow() - *lastLoadTime_ < kGuideReloadAfter) {
    co_return;
  }
  source_ = guideUrl;
  // Set before the first await, so that a second call arriving during the load sees it.
  isLoading_ = true;
  isLoaded_ = false;
  notifyListeners();
  // serial and generation go in by value, as they are now; runLoad later compares them with the
  // members to learn whether it was overtaken.
  co_await runLoad(guideUrl, force, serial, generation_, cancel_->token());
}

core::Task<void> EpgService::runLoad(std::string guideUrl, bool force, std::uint64_t serial, std::uint64_t generation,
                                     core::CancellationToken cancel) {
  // The service may be destroyed during an await, so the token is checked after each one before a
  // member is touched.
  const core::LifetimeToken alive = lifetime_.token();
  const fs::path file = guideCacheFileFor(guideUrl);
  try {
    bool downloaded = false;
    if (!force) {
      const CacheFileState state = co_await core::runBlockingIo(cacheFileState, file);
      if (!alive) co_return;
      // A missing file or one past kGuideCacheFreshFor needs a download. The flag is set before
      // the download runs and also rules out the second attempt below.
      downloaded = !(state.exists && clock().wallNow() - state.modified < kGuideCacheFreshFor);
    } else {
      downloaded = true;
    }
    if (downloaded) co_await downloadGuide(guideUrl, file, cancel);
    if (!alive) co_return;
    bool parsed = false;
    const CacheFileState state = co_await core::runBlockingIo(cacheFileState, file);
    if (!alive) co_return;
    // A file smaller than kMinGuideFileBytes is not parsed and counts as a failed parse.
    if (state.exists && state.size >= kMinGuideFileBytes) parsed = co_await parseEpgFile(file, generation);
    if (!alive) co_return;
    // A recent cache file that gave no channels is replaced once and parsed again. After a fresh
    // download there is no second attempt, so one load downloads at most once.
    if (!parsed && !downloaded && generation == generation_) {
      co_await downloadGuide(guideUrl, file, cancel);
      if (!alive) co_return;
      const CacheFileState again = co_await core::runBlockingIo(cacheFileState, file);
      if (!alive) co_return;
      if (again.exists && again.size >= kMinGuideFileBytes) co_await parseEpgFile(file, generation);
      if (!alive) co_return;
    }
    // Reached even when nothing could be parsed. The guide installed earlier then stays, and
    // isLoaded_ reflects its channels.
    if (generation == generation_) {
      lastLoadTime_ = clock().wallNow();
      isLoaded_ = !channels().empty();
    }
  } catch (const core::OperationCancelled&) {
    // Quiet: a newer load or an account switch took over.
  } catch (const core::HttpFailure& failure) {
    if (alive) {
      core::Logger::error("Erro no download do EPG", kLoadContext, core::sanitizeForLog(failure.toString()));
      if (generation == generation_) isLoaded_ = false;
    }
  } catch (const std::exception& e) {
    if (alive) {
      core::Logger::error("Erro ao carregar EPG", kLoadContext, core::sanitizeForLog(e.what()));
      if (generation == generation_) isLoaded_ = false;
    }
  }
  if (!alive) co_return;
  // An overtaken load must not clear isLoading_, which by then belongs to the newer load or was
  // already reset by the account switch.
  if (isCurrent(serial)) {
    isLoading_ = false;
    notifyListeners();
  }
}

core::Task<void> EpgService::downloadGuide(std::string url, fs::path file, core::CancellationToken cancel) {
  const std::uint64_t cap = options_.maxDownloadBytes;
  // The flag is raised before the first await, so a second download starting meanwhile does not
  // sweep again.
  const bool sweep = !sweptLeftovers_;
  sweptLeftovers_ = true;
  std::shared_ptr<GuideDownload> download = co_await core::runBlockingIo(openDownload, file, cap, sweep);

  core::HttpRequest request;
  request.path = url;
  request.cancel = cancel;
  request.cachePolicy = core::CachePolicy{core::CachePolicy::Mode::bypass};
  request.maxBodyBytes = cap;
  // The lambda holds its own reference, so the file object outlives this coroutine if the
  // transport is still delivering. Throwing from the sink refuses the chunk before any of it is
  // written.
  request.sink = [download](std::string_view chunk) {
    if (download->written + chunk.size() > download->cap) {
      download->tooLarge = true;
      throw GuideTooLarge("guide download past its cap");
    }
    download->file.write(chunk);
    download->written += chunk.size();
  };

  // C++ does not allow co_await inside a catch handler, so the exception is stored and the
  // temporary file is discarded after the handler.
  std::exception_ptr failure;
  int status = 0;
  try {
    core::HttpReply reply = co_await client_->fetch(std::move(request));
    status = reply.statusCode;
  } catch (...) {
    failure = std::current_exception();
  }
  // Any status but 200 is a failure, 204 and 206 included. The temporary file is dropped and the
  // previous cache file stays as it was.
  if (failure || status != 200) {
    co_await core::runBlockingIo(discardDownload, download);
    // Checked before the stored exception, so that passing the cap gives the size message whatever
    // the client made of the sink's exception.
    if (download->tooLarge) throw GuideTooLarge(tooLargeText(cap));
    if (failure) {
      try {
        std::rethrow_exception(failure);
      } catch (const core::HttpFailure& f) {
        // The client can also refuse the body itself through maxBodyBytes; that gets the same
        // message. Other exceptions leave as they came, so a cancellation reaches runLoad's quiet
        // handler.
        if (f.kind() == core::HttpErrorKind::tooLarge) throw GuideTooLarge(tooLargeText(cap));
        throw;
      }
    }
    // Only an unwanted status gets here, since rethrowing a stored failure always leaves the
    // function.
    const std::string code = std::to_string(status);
    throw std::runtime_error(core::lookupMessage(core::MessageKey::epgDownloadFailedHttp, {code})
                                 .value_or("Falha no download do EPG: HTTP " + code));
  }
  // The new file takes the cache name only after the whole body has arrived, so a broken download
  // does not replace a usable guide.
  co_await core::runBlockingIo(commitDownload, download);
}

// Returns true when a guide with channels was installed. A parse error is logged and gives false,
// leaving the current guide in place.
core::Task<bool> EpgService::parseEpgFile(fs::path file, std::uint64_t generation) {
  const core::LifetimeToken alive = lifetime_.token();
  EpgGuidePtr guide;
  try {
    guide = co_await core::runInBackground(parseAndIndex, file, clock().wallNow(), options_.maxXmlBytes);
  } catch (const std::exception& e) {
    if (alive) core::Logger::error("Erro ao fazer parse do EPG", "EpgService._parseEpgFile", core::sanitizeForLog(e.what()));
    co_return false;
  }
  // A parse for an account that is no longer active installs nothing.
  if (!alive || generation != generation_) {
    core::detach(core::runInBackground(releaseGuide, std::move(guide)), "EpgService._parseEpgFile");
    co_return false;
  }
  // Passes a copy of the pointer, as the next line still reads the guide. A guide without channels
  // is installed too; false then lets runLoad try a download.
  install(guide);
  co_return !guide->channels.empty();
}

void EpgService::install(EpgGuidePtr guide) {
  // Clears first, because this also resets memoTime_, which is set again below for the new guide.
  clearLookupState();
  EpgGuidePtr old = std::move(guide_);
  guide_ = std::move(guide);
  memoTime_ = clock().wallNow();
  // Freeing a big guide takes a while: not on the main loop.
  if (old) core::detach(core::runInBackground(releaseGuide, std::move(old)), "EpgService._parseEpgFile");
}

// ---- lookups ----

std::string EpgService::lookupMemoKey(const std::string& normalizedName, const std::optional<std::string>& hint) {
  std::string key = normalizedName + "_";
  if (!hint) return key + "null";
  // Lowers ASCII letters, matching the id lookup, so hints that differ only in case share an
  // entry: name "abc" with hint "Abc.X" gives "abc_abc.x".
  for (char c : *hint) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return key;
}

void EpgService::expireLookupMemos() {
  const core::WallTime now = clock().wallNow();
  if (!memoTime_) {
    memoTime_ = now;
  } else if (std::chrono::duration_cast<std::chrono::minutes>(now - *memoTime_) > kProgrammeMemoLife) {
    currentMemo_.clear();
    upcomingMemo_.clear();
    memoTime_ = now;
  }
  // Trimming happens before the lookup, so it cannot remove an entry whose pointer the caller is
  // about to read.
  trimLookupMemos();
}

void EpgService::trimLookupMemos() {
  matchMemo_.trim();
  currentMemo_.trim();
  upcomingMemo_.trim();
}

void EpgService::clearLookupState() {
  matchMemo_.clear();
  currentMemo_.clear();
  upcomingMemo_.clear();
  normalizedNames_.clear();
  memoTime_.reset();
}

const std::string& EpgService::normalizedName(std::string_view channelName) {
  if (auto it = normalizedNames_.find(channelName); it != normalizedNames_.end()) return it->second;
  // Emptied before the insertion, so the returned reference is to a live entry. A reference from
  // an earlier call may end here and must not be kept.
  if (normalizedNames_.size() >= 4 * kLookupMemoLimit) normalizedNames_.clear();
  return normalizedNames_.emplace(std::string(channelName), normalizeChannelName(channelName)).first->second;
}

const EpgChannel* EpgService::findGuideChannel(std::string_view channelName, const std::optional<std::string>& hint) {
  return findNormalized(normalizedName(channelName), hint);
}

// Tries the hint as an id, then the exact normalised name, then shared words, then similarity; the
// first hit wins. Takes a name already normalised, so that callers can build their memo key from
// the same string. The pointer belongs to the installed guide and ends with it.
const EpgChannel* EpgService::findNormalized(const std::string& q, const std::optional<std::string>& hint) {
  if (!guide_ || guide_->channels.empty()) return nullptr;
  if (q.size() < 2) return nullptr;
  std::string key = lookupMemoKey(q, hint);
  // find returns a pointer to the stored value, so a remembered "no match" (a stored null) differs
  // from a missing entry and spares the full scans.
  if (const auto* memo = matchMemo_.find(key)) return *memo;
  const EpgChannel* found = nullptr;
  if (hint && !hint->empty()) {
    std::string lowerHint = *hint;
    for (char& c : lowerHint)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    // channelsById also holds ambiguous channels, so they are filtered here; such a hint falls
    // through to the name steps.
    if (auto it = guide_->channelsById.find(lowerHint); it != guide_->channelsById.end() && !it->second->isAmbiguous)
      found = it->second.get();
  }
  if (!found) {
    if (auto it = guide_->channelsByName.find(q); it != guide_->channelsByName.end() && !it->second->isAmbiguous)
      found = it->second.get();
  }
  if (!found) found = matchByTokens(*guide_, q, hint);
  if (!found) found = matchBySimilarity(*guide_, q);
  matchMemo_.put(std::move(key), found);
  return found;
}

std::optional<EpgProgramme> EpgService::currentProgrammeFor(std::string_view channelName,
                                                            const std::optional<std::string>& hint) {
  try {
    expireLookupMemos();
    const std::string& q = normalizedName(channelName);
    std::string key = lookupMemoKey(q, hint);
    // "Nothing on air" is remembered as well. An answer is reused until expireLookupMemos or a new
    // guide clears it, so the memo's life bounds how late a change of programme shows.
    if (const auto* memo = currentMemo_.find(key)) return *memo;
    const EpgChannel* channel = findNormalized(q, hint);
    std::optional<EpgProgramme> answer = channel ? programmeOnAir(*channel, clock().wallNow()) : std::nullopt;
    currentMemo_.put(std::move(key), answer);
    return answer;
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<EpgProgramme> EpgService::programmesFor(std::string_view channelName, const std::optional<std::string>& hint,
                                                    std::size_t count) {
  try {
    expireLookupMemos();
    const std::string& q = normalizedName(channelName);
    // The count is part of the key, because lists of 3 and of 5 programmes for one channel are
    // different answers.
    std::string key = lookupMemoKey(q, hint) + "_" + std::to_string(count);
    if (const auto* memo = upcomingMemo_.find(key)) return *memo;
    const EpgChannel* channel = findNormalized(q, hint);
    std::vector<EpgProgramme> answer = channel ? programmesAfter(*channel, clock().wallNow(), count) : std::vector<EpgProgramme>{};
    upcomingMemo_.put(std::move(key), answer);
    return answer;
  } catch (...) {
    return {};
  }
}

core::Task<void> loadAccountGuide(GuideAccount account, EpgService* service) {
  // A null service selects the shared instance; a service passed in has to stay alive until the
  // load ends.
  EpgService& epg = service ? *service : EpgService::instance();
  try {
    const std::optional<std::string> url = guideUrlFor(account);
    if (!url || url->empty()) co_return;
    co_await epg.loadEpg(*url, false);
  } catch (...) {
    // Never reported: the service keeps its own state.
  }
}

}  // namespace narvo::sources
