// The account operations of XtreamProvider: adding a server or link account after its check,
// switching with a fresh login check, the status re-check, edits, appearance, removal and
// erasing everything. Every change of the list runs on the operation chain.
#include <algorithm>
#include <array>
#include <random>

#include "app/catalogue/account_errors.hpp"
#include "app/catalogue/catalog_load_exception.hpp"
#include "app/catalogue/expiration_date.hpp"
#include "app/catalogue/link_account_error.hpp"
#include "app/catalogue/player_api_urls.hpp"
#include "app/catalogue/server_address.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/catalogue/xtream_provider.hpp"
#include "app/catalogue/xtream_response.hpp"
#include "app/core/async/timeout_error.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/errors/socket_error.hpp"
#include "app/core/log/carries_user_text.hpp"
#include "app/sources/carregador_da_lista_m3u.hpp"
#include "app/sources/erro_da_lista_m3u.hpp"
#include "app/core/async/with_timeout.hpp"
#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/cache/persistent_cache_service.hpp"
#include "app/core/errors/http_error.hpp"
#include "app/core/log/log_record.hpp"
#include "app/core/log/log_sanitizer.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/log/user_facing_text.hpp"
#include "app/core/secure/secure_storage.hpp"
#include "app/core/storage/app_preferences.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/l10n/localized_text.hpp"

namespace narvo::catalogue {

using core::Task;
using namespace std::chrono_literals;

namespace {

// Bounds each login request on its own: adding, switching and the status check. An add that falls
// back to http starts a new 10 s for the second try.
constexpr auto kLoginLimit = 10s;
// Bounds only the wait of updateAccount for the cloud's answer. The log line and the status text
// there spell out 15s, so they have to change along with this value.
constexpr auto kEditConfirmLimit = 15s;
constexpr std::size_t kNotJsonPreview = 120;

constexpr std::array<std::int64_t, 22> kProfileColors = {
    0xFFE53935, 0xFFB71C1C, 0xFFE91E63, 0xFF8E24AA, 0xFF5E35B1, 0xFF1E88E5, 0xFF039BE5, 0xFF00ACC1,
    0xFF00897B, 0xFF43A047, 0xFFFB8C00, 0xFFFFB300, 0xFF546E7A, 0xFF795548, 0xFFFFFFFF, 0xFFFF7043,
    0xFF26A69A, 0xFF29B6F6, 0xFF66FF66, 0xFFFF5722, 0xFFFFD54F, 0xFF7E57C2};

// The generator is seeded once and shared by later calls. The distribution includes both ends,
// hence size minus one: with 22 colours the index runs from 0 to 21.
std::int64_t randomProfileColor() {
  static std::mt19937 random{std::random_device{}()};
  return kProfileColors[std::uniform_int_distribution<std::size_t>(0, kProfileColors.size() - 1)(random)];
}

// The time in milliseconds; the next free one when two sources are added within one.
std::string newAccountId(core::Clock& clock, const std::vector<XtreamAccount>& accounts) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow().time_since_epoch()).count();
  // Ids are compared as text against the given list only. With "1000" and "1001" taken and the
  // clock at 1000, the loop steps twice and the new id is "1002".
  auto taken = [&](const std::string& id) {
    return std::any_of(accounts.begin(), accounts.end(), [&](const XtreamAccount& a) { return a.id() == id; });
  };
  while (taken(std::to_string(ms))) ++ms;
  return std::to_string(ms);
}

// Removes a single slash, so "host/" becomes "host" while "host//" keeps one. Adding and editing
// both pass through here, so the stored address and the duplicate search see the same form.
std::string dropOneTrailingSlash(std::string url) {
  if (url.ends_with('/')) url.pop_back();
  return url;
}

// A plain exception carries exactly its user text.
class AccountProblem : public core::Exception, public core::CarriesUserText {
 public:
  using core::Exception::Exception;
  std::string userText() const override { return message(); }
};

std::string incorrectCredentialsText() {
  auto t = l10n::currentLocalizations();
  return l10n::localizedOr(t, &l10n::GeneratedMessages::incorrectUsernameOrPassword, "Usuario ou senha incorretos.");
}
std::string connectionFailedText() {
  auto t = l10n::currentLocalizations();
  return l10n::localizedOr(t, &l10n::GeneratedMessages::serverConnectionFailed, "Falha na conexao. Verifique se o servidor esta online.");
}
std::string validationFailedText() {
  auto t = l10n::currentLocalizations();
  return l10n::localizedOr(t, &l10n::GeneratedMessages::accountValidationFailed, "Erro ao validar conta. Verifique os dados.");
}

// Sorts an error by its type, by throwing it again and catching it. The pointer must hold an
// exception, since rethrowing a null one is undefined.
bool isTransportTrouble(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const core::TimeoutError&) {
    return true;
  } catch (const core::SocketError&) {
    return true;
  } catch (const core::HttpError& e) {
    switch (e.kind()) {
      case core::HttpErrorKind::connectionTimeout:
      case core::HttpErrorKind::sendTimeout:
      case core::HttpErrorKind::receiveTimeout:
      case core::HttpErrorKind::totalTimeout:
      case core::HttpErrorKind::connectionError:
      case core::HttpErrorKind::protocolMismatch:
        return true;
      // The remaining kinds came from something other than reaching the server, so
      // mappedCheckFailure gives them the general validation text instead of the connection text.
      default:
        return false;
    }
  } catch (...) {
    return false;
  }
}

// A failed login check as the error the add form shows.
std::exception_ptr mappedCheckFailure(const std::exception_ptr& error) {
  // The text is searched before the type is looked at. A server that answers a plain "Invalid
  // details" makes loginReplyValue throw a FormatError quoting that reply, and by its type alone
  // it would end as a general validation failure.
  const std::string text = core::exceptionText(error);
  if (containsText(text, "Invalid details") || containsText(text, "auth=0"))
    return std::make_exception_ptr(AccountProblem(incorrectCredentialsText()));
  if (isTransportTrouble(error)) return std::make_exception_ptr(AccountProblem(connectionFailedText()));
  // Errors that already carry a text meant for the user pass unchanged. The empty last handler
  // lets everything else fall to the general text below, so a quoted piece of a server's reply is
  // not shown in the form.
  try {
    std::rethrow_exception(error);
  } catch (const AccountProblem&) {
    return error;
  } catch (const ServerConnectionException&) {
    return error;  // its text is the connection failure the add form recognises
  } catch (...) {
  }
  return std::make_exception_ptr(AccountProblem(validationFailedText()));
}

// Decodes the body and parses it as JSON. Only a parse failure is reworded; other exceptions go on
// as they are. At most 120 bytes of the reply are quoted, and a shorter reply is quoted whole.
engine::EncodableValue loginReplyValue(const XtreamResponse& reply) {
  std::string text = decodeResponseBody(reply);
  try {
    return core::parseJsonValue(text);
  } catch (const core::FormatError&) {
    // The beginning of the reply tells a plain "Invalid details" apart.
    throw core::FormatError("resposta de login sem JSON: " + text.substr(0, kNotJsonPreview));
  }
}

// Reads user_info.exp_date as seconds since the epoch and returns it in the stored text form. A
// reply of another shape, a missing field, text that is no whole number, or a value such as 0 or
// -1 gives no date, and switchSteps then keeps the stored one.
std::optional<std::string> replyExpiryText(const engine::EncodableValue& reply) {
  if (!reply.is<engine::EncodableMap>()) return std::nullopt;
  auto info = reply.asMap().find("user_info");
  if (info == reply.asMap().end() || !info->second.is<engine::EncodableMap>()) return std::nullopt;
  auto exp = info->second.asMap().find("exp_date");
  if (exp == info->second.asMap().end()) return std::nullopt;
  std::optional<std::string> text = decodedValueText(exp->second);
  std::optional<std::int64_t> seconds = text ? parseWholeNumber(trimText(*text)) : std::nullopt;
  if (!seconds || *seconds <= 0) return std::nullopt;
  return expiryText(std::chrono::system_clock::time_point(std::chrono::seconds(*seconds)));
}

// The argument fills the translated sentence, while builtIn has to be a complete sentence already,
// as nothing is inserted into it.
std::string saveErrorText(const std::string& argument, const std::string& builtIn) {
  auto t = l10n::currentLocalizations();
  return l10n::localizedOr(t, [&](const l10n::AppLocalizations& set) { return set.accountSaveError(argument); }, builtIn);
}

}  // namespace

// ---- helpers ------------------------------------------------------------------------------

XtreamAccount* XtreamProvider::findAccount(const std::string& id) {
  // The result points into accounts_, so adding, erasing or restoring the list can leave it
  // dangling. Callers that wait on something copy the account first or look it up again
  // afterwards.
  auto it = std::find_if(accounts_.begin(), accounts_.end(), [&](const XtreamAccount& a) { return a.id() == id; });
  return it == accounts_.end() ? nullptr : &*it;
}

// Gives the lowest index no account uses: with 0, 1 and 3 in use the result is 2. Once all are
// taken the list size wraps around, so if kAvatarCount were 8, ten accounts would give 10 % 8 = 2.
std::int64_t XtreamProvider::nextFreeAvatarIndex() const {
  if (accounts_.empty()) return 0;
  for (std::int64_t i = 0; i < kAvatarCount; ++i) {
    if (std::none_of(accounts_.begin(), accounts_.end(), [i](const XtreamAccount& a) { return a.avatarIndex() == i; }))
      return i;
  }
  return static_cast<std::int64_t>(accounts_.size()) % kAvatarCount;
}

// The step behind every add, switch and edit: it changes memory, saves, and undoes the change if
// asked. It has to run on the operation chain, because restoring the snapshot after a failed save
// would also wipe out any list change made during the wait.
Task<void> XtreamProvider::storeRecord(XtreamAccount record, RecordPlace place, std::shared_ptr<AccountChange> change) {
  const std::vector<XtreamAccount> previous = accounts_;
  const std::optional<XtreamAccount> previousActive = activeAccount_;
  XtreamAccount* existing = findAccount(record.id());
  // The check belongs here, not just in the callers: the account can be removed while this step
  // waits its turn, and without the check an edit would add it again.
  if (!existing && place.mustExist) throw AccountProblem("Account not found");
  // A known id is overwritten in place and keeps its position in the list; a new one goes to the
  // end.
  if (existing) *existing = record;
  else accounts_.push_back(record);
  // activeAccount_ is a copy, not a reference into the list, so a change to the active account
  // must be written to both even when makeActive is not set.
  if (place.makeActive || isActive(record.id())) {
    activeAccount_ = record;
    touchAccountCache(record.id());
  }
  const bool saved = co_await saveAccounts();
  if (!saved && place.rollBack) {
    // What the store holds is what memory shows.
    accounts_ = previous;
    activeAccount_ = previousActive;
    // Takes the active copy from the restored list again, so that both hold the same record for
    // that id.
    if (XtreamAccount* kept = activeAccount_ ? findAccount(activeAccount_->id()) : nullptr) activeAccount_ = *kept;
  }
  // The outcome is written before listeners are told. They are told after a failed save too, since
  // the change was visible in memory while the save was running.
  change->saved = saved;
  notifyChanged();
}

// A chain step returns nothing, so the outcome travels through a shared object that the step and
// this coroutine both own. The record is copied into the step, which may start much later.
Task<AccountChange> XtreamProvider::storeSerialized(XtreamAccount record, RecordPlace place) {
  auto change = std::make_shared<AccountChange>();
  std::function<Task<void>()> step = [this, record, place, change] { return storeRecord(record, place, change); };
  co_await runSerialized(std::move(step));
  co_return *change;
}

// ---- adding -------------------------------------------------------------------------------

Task<AccountValidation> XtreamProvider::validateAccount(std::string url, std::string username, std::string password) {
  // Checks a login without touching the account list. It returns only for a 200 reply whose JSON
  // yields a validation; every other outcome is thrown, and addAccount turns it into the form's
  // text.
  std::string target = playerApiUrl(url, username, password);
  Task<XtreamResponse> request = httpClient().get(std::move(target));
  XtreamResponse reply = co_await core::withTimeout(std::move(request), kLoginLimit, "Timeout", clock_);
  // Uses its own exception type because mappedCheckFailure lets that type through unchanged.
  if (reply.statusCode != 200) throw ServerConnectionException(reply.statusCode);
  engine::EncodableValue value = loginReplyValue(reply);
  // Refused credentials are tested before the general reading of the reply, so a wrong password
  // gets its own message and not the vague validation text.
  if (loginRefusesCredentials(value, clock_.wallNow())) throw AccountProblem(incorrectCredentialsText());
  std::optional<AccountValidation> validation = validationFromLoginReply(value, clock_.wallNow());
  if (!validation) throw AccountProblem(validationFailedText());
  co_return *validation;
}

Task<AccountChange> XtreamProvider::addAccount(std::string url, std::string username, std::string password,
                                               std::optional<std::string> profileName) {
  // Done before the split below, so link and server accounts are both compared and stored without
  // the final slash.
  url = dropOneTrailingSlash(std::move(url));
  // Only when both are empty is the address taken as a playlist link. With just one of them filled
  // in it is still checked as a server login.
  if (username.empty() && password.empty()) {
    AccountChange linked = co_await addLinkAccount(std::move(url), std::move(profileName));
    co_return linked;
  }
  std::string address = url;
  bool overHttp = false;
  AccountValidation validation;
  // The error is kept here because C++ does not allow co_await inside a catch block, and the
  // second try over http has to wait.
  std::exception_ptr failure;
  try {
    validation = co_await validateAccount(address, username, password);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // Only an https address whose server answers in plain text is tried again over http; the
    // credentials never go in the clear after a certificate error, a time-out or a reset.
    std::optional<std::string> fallback = httpFallbackUrl(address);
    if (fallback && shouldRetryWithHttp(failure)) {
      // Clearing the first error makes the second try decide alone: if it fails as well, the form
      // shows the http error and not the https one.
      failure = nullptr;
      try {
        validation = co_await validateAccount(*fallback, username, password);
        // The address changes only after the http check has passed, so what gets stored is the
        // address that answered.
        address = *fallback;
        overHttp = true;
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (failure) std::rethrow_exception(mappedCheckFailure(failure));
  }

  // The search for a duplicate comes after the network waits, so it sees the list as it is now.
  // Nothing waits between here and the last use of existing, which keeps that pointer valid.
  const std::string nameKey = accountNameKey(profileName, username);
  auto same = std::find_if(accounts_.begin(), accounts_.end(), [&](const XtreamAccount& a) {
    return isSameXtreamAccount(a, address, username, nameKey);
  });
  const XtreamAccount* existing = same == accounts_.end() ? nullptr : &*same;
  XtreamAccountFields f;
  f.username = username;
  f.password = password;
  f.profileName = profileName;
  f.url = address;
  // The reply's date wins, then the date already stored for this account, then none.
  f.expirationDate = validation.expirationDate ? validation.expirationDate : existing ? existing->expirationDate() : std::nullopt;
  auto expiry = parseExpirationDate(f.expirationDate);
  // A date in the past counts even if the reply does not report expiry. A reply without a date,
  // for an account stored with yesterday's, still gives an expired account.
  f.isExpired = validation.isExpired || (expiry && *expiry < clock_.wallNow());
  if (existing) {
    // Keeping the id is what ties the account to its favourites and watched lists, whose
    // preference keys end in it. Adding a known account again therefore renews its login and keeps
    // its history and looks.
    f.id = existing->id();
    f.createdAt = existing->createdAt();
    f.avatarIndex = existing->avatarIndex();
    f.profileColor = existing->profileColor();
    f.status = existing->status();
  } else {
    f.id = newAccountId(clock_, accounts_);
    f.createdAt = clock_.wallNow();
    f.avatarIndex = nextFreeAvatarIndex();
    f.profileColor = randomProfileColor();
  }
  AccountChange change = co_await storeSerialized(XtreamAccount(std::move(f)), RecordPlace{.makeActive = true});
  change.savedOverHttp = overHttp;
  // The cloud push starts only once the record is on the device, and the caller does not wait for
  // it.
  if (change.saved) core::detach(push(), "XtreamProvider.push");
  co_return change;
}

Task<AccountChange> XtreamProvider::addLinkAccount(std::string link, std::optional<std::string> profileName) {
  // A malformed link is refused before any download starts.
  if (!validatedPlaylistUrl(link)) {
    auto t = l10n::currentLocalizations();
    throw LinkAccountError("link_invalido", l10n::localizedOr(t, &l10n::GeneratedMessages::invalidPlaylistLink,
                                                              "Link inválido. Informe o endereço completo da playlist."));
  }
  std::string address = link;
  bool overHttp = false;
  sources::CatalogoM3uPtr catalogue;
  std::optional<std::string> fallback;
  try {
    catalogue = co_await playlistLoader().fetchAndParse(address);
  } catch (const sources::ErroDaListaM3u& e) {
    // The http retry needs all of these: the download itself failed, its cause is known and allows
    // the retry, and the address has an http form. A list that arrived but could not be read is
    // reported at once.
    if (e.motivo() != sources::MotivoM3u::naoBaixou || !e.causa() || !shouldRetryWithHttp(e.causa()) ||
        !httpFallbackUrl(address))
      throw LinkAccountError::fromPlaylistError(e);
    // Only noted here; the second download waits outside the handler, where co_await is allowed.
    fallback = httpFallbackUrl(address);
  }
  if (fallback) {
    try {
      catalogue = co_await playlistLoader().fetchAndParse(*fallback);
    } catch (const sources::ErroDaListaM3u& e) {
      throw LinkAccountError::fromPlaylistError(e);
    }
    // From here on the http address is used for the duplicate search as well as for the stored
    // record, so an account saved earlier with the https form is compared by the http one.
    address = *fallback;
    overHttp = true;
  }

  const std::string nameKey = accountNameKey(profileName, "");
  auto same = std::find_if(accounts_.begin(), accounts_.end(),
                           [&](const XtreamAccount& a) { return isSameM3uAccount(a, address, nameKey); });
  XtreamAccountFields f;
  f.url = address;
  f.profileName = profileName;
  if (same != accounts_.end()) {
    f.id = same->id();
    f.createdAt = same->createdAt();
    f.avatarIndex = same->avatarIndex();
    f.status = same->status();
    // A link account added again keeps its colour, or gets a random one if it had none.
    f.profileColor = same->profileColor() ? same->profileColor() : randomProfileColor();
  } else {
    f.id = newAccountId(clock_, accounts_);
    f.createdAt = clock_.wallNow();
    f.avatarIndex = nextFreeAvatarIndex();
    f.profileColor = randomProfileColor();
  }
  XtreamAccount record(std::move(f));
  // The list just parsed is handed to the loader under the account's id before the account is
  // stored and announced. It must also come before record is moved from on the next line.
  if (catalogue) playlistLoader().adoptResult(record.id(), catalogue);
  AccountChange change = co_await storeSerialized(std::move(record), RecordPlace{.makeActive = true});
  change.savedOverHttp = overHttp;
  if (change.saved) core::detach(push(), "XtreamProvider.push");
  co_return change;
}

// ---- switching and status -----------------------------------------------------------------

void XtreamProvider::setActiveAccount(const std::string& id) {
  // Switches in memory at once, without a login check, a save of the list or the operation chain.
  // An unknown id changes nothing.
  const XtreamAccount* account = findAccount(id);
  if (!account) return;
  activeAccount_ = *account;
  touchAccountCache(id);
  if (hooks_.rememberLastAccount) hooks_.rememberLastAccount(id);
  notifyChanged();
}

Task<AccountChange> XtreamProvider::switchAccount(std::string id) {
  // A second switch is refused, not queued, so two login checks cannot compete over which account
  // ends up active.
  if (switchInProgress_) {
    auto t = l10n::currentLocalizations();
    throw AccountProblem(l10n::localizedOr(t, &l10n::GeneratedMessages::accountSwitchBusy, "Outra troca de conta já está em andamento"));
  }
  switchInProgress_ = true;
  // The failure is held back until the flag is down again; otherwise one failed switch would make
  // every later one report busy.
  std::exception_ptr failure;
  AccountChange change;
  try {
    change = co_await switchSteps(std::move(id));
  } catch (...) {
    failure = std::current_exception();
  }
  switchInProgress_ = false;
  if (failure) std::rethrow_exception(failure);
  co_return change;
}

Task<AccountChange> XtreamProvider::switchSteps(std::string id) {
  const XtreamAccount* found = findAccount(id);
  if (!found) throw AccountProblem("Account not found");
  // A copy, because the list may change during the request and the pointer could then dangle.
  const XtreamAccount account = *found;
  // A link account has no login to check, so its record is stored unchanged just to make it
  // active.
  if (account.isLinkAccount()) {
    resetCatalogueState();
    AccountChange change = co_await storeSerialized(account, RecordPlace{.mustExist = true, .makeActive = true});
    if (change.saved) core::detach(push(), "XtreamProvider.push");
    co_return change;
  }
  std::string target = playerApiUrl(apiBaseUrl(account), account.username(), account.password());
  Task<XtreamResponse> request = httpClient().get(std::move(target));
  XtreamResponse reply = co_await core::withTimeout(std::move(request), kLoginLimit, "Timeout", clock_);
  // The account may have been removed while the server was answering. This also guarantees that
  // the lookup a few lines below is not null.
  if (!findAccount(id)) throw AccountProblem("Account not found");
  if (reply.statusCode != 200) throw AccountProblem("HTTP Error: " + std::to_string(reply.statusCode));
  engine::EncodableValue value = loginReplyValue(reply);
  std::optional<std::string> problem = accountStatusProblem(value, clock_.wallNow());
  // Starts from the record as it is now, not from the copy made before the request, so an edit
  // saved in the meantime is kept.
  XtreamAccountFields f = findAccount(id)->fields();
  // A missing date passes through an empty string and becomes absent again on the next line. With
  // no date in the reply and "X" stored, the result is "X"; with neither, it stays unset.
  f.expirationDate = replyExpiryText(value).value_or(f.expirationDate.value_or(""));
  if (f.expirationDate->empty()) f.expirationDate.reset();
  if (problem) {
    // The stored word stays the check's; a refused password reads as the add form says it.
    const bool refused = loginRefusesCredentials(value, clock_.wallNow());
    f.isExpired = true;
    f.status = problem;
    // Stored without makeActive: the problem is recorded on this account, while the account in use
    // stays active. The error follows after the save, so the list already shows the status when
    // the message appears.
    co_await storeSerialized(XtreamAccount(std::move(f)), RecordPlace{.mustExist = true});
    throw AccountProblem(refused ? incorrectCredentialsText() : *problem);
  }
  f.isExpired = false;
  f.status.reset();
  // The catalogue state is reset before the new account is stored, because storing it tells the
  // listeners.
  resetCatalogueState();
  AccountChange change =
      co_await storeSerialized(XtreamAccount(std::move(f)), RecordPlace{.mustExist = true, .makeActive = true});
  if (change.saved) core::detach(push(), "XtreamProvider.push");
  co_return change;
}

// Returns true only when a problem was recorded. False covers a valid account as well as every
// unclear case, such as no connection, an unreadable reply or a link account, so it does not prove
// the account works.
Task<bool> XtreamProvider::refreshActiveAccountStatus() {
  if (!activeAccount_ || activeAccount_->isLinkAccount()) co_return false;
  const XtreamAccount account = *activeAccount_;
  try {
    std::string target = playerApiUrl(apiBaseUrl(account), account.username(), account.password());
    Task<XtreamResponse> request = httpClient().get(std::move(target));
    XtreamResponse reply = co_await core::withTimeout(std::move(request), kLoginLimit, "Timeout", clock_);
    // The user may have switched during the request, and the calls below write to whichever
    // account is active; without this check one account's result could land on another.
    if (!isActive(account.id())) co_return false;
    if (reply.statusCode != 200) {
      // Only a clear refusal says something about the account; a 5xx or a gateway's page
      // leaves its status unknown.
      if (reply.statusCode != 401 && reply.statusCode != 403) co_return false;
      // A bare 401 or 403 brings neither a status word nor a date, so both are passed as absent.
      co_await markActiveAccountProblem(std::nullopt, std::nullopt);
      co_return true;
    }
    engine::EncodableValue value = loginReplyValue(reply);
    if (!value.is<engine::EncodableMap>()) co_return false;
    const core::DateTime now = clock_.wallNow();
    std::optional<std::string> problem = accountStatusProblem(value, now);
    std::optional<core::DateTime> expiry;
    if (auto info = value.asMap().find("user_info"); info != value.asMap().end()) expiry = loginReplyExpiry(info->second);
    // Without a usable date in the reply the stored one is judged, so an account can expire even
    // if its server stops sending the date.
    if (!expiry) expiry = parseExpirationDate(account.expirationDate());
    // A stored date that cannot be parsed is passed on as it was written.
    std::optional<std::string> text = expiry ? std::optional(expiryText(*expiry)) : account.expirationDate();
    // The server's own problem word comes first; "Expired" is used when only the date tells. A
    // reply without a problem but dated yesterday is recorded as "Expired".
    if (problem || (expiry && *expiry < now)) {
      co_await markActiveAccountProblem(problem ? problem : std::optional<std::string>("Expired"), text);
      co_return true;
    }
    co_await recordValidStatus(text);
  } catch (...) {
    // Unknown for now; the next check tries again.
  }
  co_return false;
}

Task<void> XtreamProvider::recordValidStatus(std::optional<std::string> expiration) {
  if (!activeAccount_) co_return;
  const XtreamAccount active = *activeAccount_;
  std::optional<std::string> text = expiration ? expiration : active.expirationDate();
  auto parsed = parseExpirationDate(text);
  if (parsed && *parsed < clock_.wallNow() && !active.isExpired()) {
    co_await markActiveAccountProblem(std::string("Expired"), text);
    co_return;
  }
  // If nothing would change, the save and the notification are skipped, so a routine check of a
  // healthy account writes nothing.
  if (!active.isExpired() && !active.status() && active.expirationDate() == text) co_return;
  // The stored address stays as it is: a rewritten one would turn https into http.
  XtreamAccountFields f = active.fields();
  f.expirationDate = text;
  f.isExpired = false;
  f.status.reset();
  co_await storeSerialized(XtreamAccount(std::move(f)), RecordPlace{.mustExist = true});
}

// ---- edits --------------------------------------------------------------------------------

Task<std::optional<std::string>> XtreamProvider::confirmEditInCloud(XtreamAccount account) {
  // The status is shared with the queued step because updateAccount may stop waiting after 15 s
  // while the step is still pending or running. An empty status means the cloud confirmed the
  // edit.
  auto status = std::make_shared<std::optional<std::string>>();
  std::function<Task<void>()> step = [this, account, status] { return confirmStep(account, status); };
  co_await runCloudSerialized(std::move(step));
  co_return *status;
}

// Turns an exception from the upload into a status text, so a failed confirmation reaches
// updateAccount the same way as a refusal from the server.
Task<void> XtreamProvider::confirmStep(XtreamAccount account, std::shared_ptr<std::optional<std::string>> status) {
  std::string failure;
  try {
    *status = co_await syncService_->atualizarContaNaNuvem(std::move(account));
    co_return;
  } catch (...) {
    // Cleaned here because the text goes to the log and, through the status, also into the message
    // for the user.
    failure = core::sanitizeForLog(core::exceptionText(std::current_exception()));
  }
  core::Logger::info("Falha ao confirmar edicao na nuvem: " + failure, "XtreamProvider.updateAccount");
  *status = "erro inesperado: " + failure;
}

// Saves on the device first and then asks the cloud to confirm. The new login data is not checked
// against the server, and an error after the local save does not undo the edit.
Task<void> XtreamProvider::updateAccount(std::string id, std::string profileName, std::string url, std::string username,
                                         std::string password) {
  const XtreamAccount* found = findAccount(id);
  if (!found) throw AccountProblem("Account not found");
  const XtreamAccount old = *found;
  XtreamAccountFields f = old.fields();
  f.url = dropOneTrailingSlash(std::move(url));
  f.username = std::move(username);
  f.password = std::move(password);
  f.profileName = profileName.empty() ? std::nullopt : std::optional(profileName);
  XtreamAccount record(std::move(f));
  if (old.isLinkAccount() || record.isLinkAccount()) {
    // What the loader holds for this id belongs to the old address, so it is dropped when the
    // address changes or the account turns from link to server or back. A new name alone keeps it.
    if (old.url() != record.url() || old.isLinkAccount() != record.isLinkAccount()) playlistLoader().forgetAccount(id);
  }
  // A failed save leaves the edit in memory (the editor still shows it), not pending.
  AccountChange change = co_await storeSerialized(record, RecordPlace{.mustExist = true, .rollBack = false});
  if (!change.saved)
    throw AccountProblem(saveErrorText("storage", "Nao foi possivel gravar a conta neste aparelho."));
  // Marked before the cloud is asked, so a time-out or a refusal leaves the edit pending without
  // further work.
  markPendingEdit(id);
  // This must follow the save: the check looks for link accounts that still use the old address.
  // If the address did not change, the edited account itself is found and the cached playlist
  // stays.
  if (old.isLinkAccount()) dropPlaylistCacheIfUnused(old.url());
  core::Logger::info("Conta " + id + " editada para " + core::sanitizeForLog(record.url()) +
                         " — gravada e marcada como pendente",
                     "XtreamProvider.updateAccount");
  // The store step has already told listeners once, but before the pending mark was set; this
  // second call lets them see the mark.
  notifyChanged();

  std::optional<std::string> status;
  try {
    Task<std::optional<std::string>> confirming = confirmEditInCloud(record);
    status = co_await core::withTimeout(std::move(confirming), kEditConfirmLimit, "edit confirmation", clock_);
  } catch (...) {
    core::Logger::info("Confirmacao da edicao excedeu 15s — segue pendente e sera reenviada",
                       "XtreamProvider.updateAccount");
    status = "servidor demorou mais de 15s";
  }
  // No status means confirmed, and only then does the edit stop being pending.
  if (!status) {
    clearPendingEdits({id});
    markSynced({id});
    co_return;
  }
  // Syncing off or nobody signed in: the local save is all the user asked for; the edit stays
  // pending for a later push.
  if (*status == "sincronizacao desligada" || *status == "sem sessao no servidor") co_return;
  throw AccountProblem(saveErrorText(*status, "Salvo neste aparelho, mas o servidor nao confirmou: " + *status));
}

Task<void> XtreamProvider::updateAccountAppearance(std::string id, std::int64_t avatarIndex,
                                                   std::optional<std::int64_t> profileColor) {
  const XtreamAccount* found = findAccount(id);
  // A missing account is passed over silently here, whereas updateAccount reports it.
  if (!found) co_return;
  XtreamAccountFields f = found->fields();
  f.avatarIndex = avatarIndex;
  f.profileColor = profileColor;
  XtreamAccount record(std::move(f));
  AccountChange change = co_await storeSerialized(record, RecordPlace{.mustExist = true});
  if (!change.saved) co_return;
  // The posted work can run after this coroutine has ended and the provider is gone. It therefore
  // captures the service pointer and a lifetime token instead of the provider, and checks the
  // token before using the pointer.
  SyncService* sync = syncService_.get();
  core::LifetimeToken alive = alive_.token();
  core::postToMainLoop([sync, record, alive] {
    if (alive) core::detach(sync->uploadAppearance(record), "XtreamProvider.updateAccountAppearance");
  });
}

// ---- removal ------------------------------------------------------------------------------

Task<AccountChange> XtreamProvider::removeAccount(std::string id) {
  // Removal goes in stages: the list change, then the cloud copy, the preferences and finally the
  // stored data. Each later stage depends on the first having been saved.
  auto change = std::make_shared<AccountChange>();
  std::function<Task<void>()> steps = [this, id, change] { return removeSteps(id, change); };
  co_await runSerialized(std::move(steps));
  // If the save failed the account still exists, so its cloud copy, favourites and caches must
  // stay.
  if (!change->saved) co_return *change;
  core::detach(deleteCloudCopy(id), "XtreamProvider.deleteCloudCopy");
  // Runs on the chain as a step of its own. The same four prefixes are listed again in
  // clearAllSteps, so a new kind of per-account preference has to be added in both places.
  std::function<Task<void>()> preferences = [this, id] {
    for (const char* prefix : {"favorites_", "watched_", "favorite_channels_", "recently_watched_"})
      preferences_.remove(prefix + id);
    return Task<void>::fromValue();
  };
  co_await runSerialized(std::move(preferences));
  // The caller gets its result without waiting for rows and files to be deleted.
  core::detach(purgeAccountData(id), "XtreamProvider.purgeAccountData");
  co_return *change;
}

Task<void> XtreamProvider::removeSteps(std::string id, std::shared_ptr<AccountChange> change) {
  const std::vector<XtreamAccount> previous = accounts_;
  const std::optional<XtreamAccount> previousActive = activeAccount_;
  // Copied before the erase, because the address is needed further down to decide about the cached
  // playlist.
  std::optional<XtreamAccount> removed;
  if (const XtreamAccount* found = findAccount(id)) removed = *found;
  std::erase_if(accounts_, [&](const XtreamAccount& a) { return a.id() == id; });
  // If the active account goes, the first remaining one takes its place, or none when the list is
  // now empty.
  if (isActive(id)) {
    if (accounts_.empty()) activeAccount_.reset();
    else activeAccount_ = accounts_.front();
  }
  const bool saved = co_await saveAccounts();
  if (!saved) {
    // The account stays where the store still has it; the caller tells the user.
    accounts_ = previous;
    activeAccount_ = previousActive;
    change->saved = false;
    notifyChanged();
    co_return;
  }
  // Everything from here on cannot be rolled back, so it waits for a successful save.
  addTombstone(id);
  forgetSynced({id});
  clearPendingEdits({id});
  // The underscore keeps ids apart that share an ending: for id "12" the suffix "_12" matches
  // "x_12" but not "x_112".
  const std::string suffix = "_" + id;
  std::erase_if(memoryCache_, [&](const auto& entry) { return entry.first.ends_with(suffix); });
  std::erase(cachedAccounts_, id);
  playlistLoader().forgetAccount(id);
  // The account has already left accounts_, so it no longer counts as a user of its own address.
  if (removed && removed->isLinkAccount()) dropPlaylistCacheIfUnused(removed->url());
  forgetUserSets(id);
  notifyChanged();
}

// The two deletions have separate handlers, so a failure in the first does not skip the second. No
// exception leaves this task, which nobody waits for.
Task<void> XtreamProvider::purgeAccountData(std::string id) {
  try {
    if (hooks_.accountDataDeleter) co_await hooks_.accountDataDeleter(id);
  } catch (...) {
    // The rows go with the next wipe.
  }
  try {
    co_await persistent().clearAccountCache(id);
  } catch (...) {
    // Files of a removed account are never read again.
  }
}

// Link accounts can share one cached playlist, since it is looked up by address. Callers must
// change accounts_ first, or the old owner would still count and the file would stay.
void XtreamProvider::dropPlaylistCacheIfUnused(const std::string& url) {
  bool used = std::any_of(accounts_.begin(), accounts_.end(),
                          [&](const XtreamAccount& a) { return a.isLinkAccount() && a.url() == url; });
  if (!used) core::detach(playlistLoader().deleteCachedPlaylist(url), "XtreamProvider.dropPlaylistCacheIfUnused");
}

// ---- erasing everything -------------------------------------------------------------------

void XtreamProvider::forgetPendingLoads() {
  // Cancels the delayed notification too; clearAllSteps sends its own once everything is erased.
  notifyTimer_.cancel();
  moviesLoad_.reset();
  seriesLoad_.reset();
  liveLoad_.reset();
  categoriesLoad_.reset();
  movieCategoryMap_.reset();
  seriesCategoryMap_.reset();
  movieCategoryNames_.reset();
  seriesCategoryNames_.reset();
  // Waiters of a list still arriving are told at once; its chunks find no account to go to.
  for (auto& [key, load] : inFlightLoads_)
    load->completer.fail(std::make_exception_ptr(CatalogLoadException("Carga interrompida.", false)));
  // Emptied only after each waiter has been failed, as dropping the entries first would leave
  // nothing to reach the waiters by.
  inFlightLoads_.clear();
  memoryCache_.clear();
  cachedAccounts_.clear();
}

// Goes through the chain like the other list changes, so an add or a removal already running
// finishes before the erasing starts.
Task<void> XtreamProvider::clearAll() {
  std::function<Task<void>()> steps = [this] { return clearAllSteps(); };
  co_await runSerialized(std::move(steps));
}

Task<void> XtreamProvider::clearAllSteps() {
  // The keys are collected first and removed later, so the preferences are not changed while they
  // are being listed. Keys outside these names and prefixes, such as general settings, are kept.
  std::vector<std::string> keys;
  for (const std::string& key : preferences_.keys()) {
    const bool listed = key == kLegacyAccountsKey || key == kLegacyActiveAccountKey || key == kTombstonesKey ||
                        key == kPendingEditsKey || key == kSyncedIdsKey;
    bool prefixed = false;
    for (const char* prefix : {"favorites_", "watched_", "favorite_channels_", "recently_watched_"})
      prefixed = prefixed || key.starts_with(prefix);
    if (listed || prefixed) keys.push_back(key);
  }
  // Memory is emptied before the first wait, so work that runs during the waits below finds no
  // accounts.
  accounts_.clear();
  activeAccount_.reset();
  co_await playlistLoader().clearAll();
  forgetUserSets(std::nullopt);
  forgetPendingLoads();
  if (hooks_.resetTrending) hooks_.resetTrending();
  for (const std::string& key : keys) preferences_.remove(key);
  // A failure of the secure storage is logged and the erasing goes on, so the persistent cache is
  // still cleared and the listeners are still told.
  std::exception_ptr failure;
  try {
    // A storage supplied through the options takes the place of the shared one.
    core::SecureStorage& storage = options_.secureStorage ? options_.secureStorage() : core::secureStorage();
    co_await storage.remove(kAccountsKey, core::sharedSecureOptions());
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) core::Logger::error("Falha ao apagar as contas do cofre", "XtreamProvider.clearAll", failure);
  co_await persistent().clearAll();
  notifyChanged();
}

namespace {

std::string connectionFailureText() {
  return l10n::localizedOr(&l10n::GeneratedMessages::connectionFailedCheckDetails, "Erro ao conectar. Verifique os dados informados e sua conexão.");
}

}  // namespace

// The text is translated when the exception is created, so a later language change does not affect
// it. The status code is kept apart and does not appear in the message.
ServerConnectionException::ServerConnectionException(int statusCode)
    : core::Exception(connectionFailureText()), statusCode_(statusCode) {}

}  // namespace narvo::catalogue
