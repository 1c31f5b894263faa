// narvo-fake-backend: the account tests' scripted backend as a program on 127.0.0.1, for the demo
// run and the end-to-end test. One demo user signs in by e-mail (new users can sign up and sign
// in at once: no confirmation mail is waited for); a QR session is handed out at once and, with
// --qr-approve, authorised at its first poll; the server accounts a user adds are kept in memory
// and synced back. With --state FILE the users, sessions and accounts outlive the program, so a
// second demo run over the same data folder finds its session valid. Prints "listening <base
// URL>" and serves until SIGINT or SIGTERM; with --log every request ("METHOD path", never a
// query or a body: they carry secrets) goes to stderr as it is answered.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "tests/support/http_server.hpp"

namespace {

using narvo::test::RecordedRequest;
using narvo::test::ScriptedReply;
using nlohmann::json;

// The handler does nothing but set this flag, which is what a signal handler may do at any moment.
// The loop in main looks at it about every 50 ms and does the real shutdown there.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void usage(FILE* to) {
  std::fprintf(to,
               "usage: narvo-fake-backend [options]\n"
               "Serves a stand-in of the player's account backend on 127.0.0.1.\n\n"
               "  --port N              port to listen on (default 0: any free port)\n"
               "  --email ADDRESS       the demo user's e-mail (default demo@example.org)\n"
               "  --password TEXT       the demo user's password (default Demo-pass1)\n"
               "  --qr-approve          a QR session is authorised at its first poll\n"
               "  --state FILE          keep users, sessions and accounts in FILE across runs\n"
               "  --log                 print every request as \"METHOD path\" to stderr\n"
               "  --help                this text\n");
}

// Base64 with the URL alphabet and no "=" padding, as the parts of a JWT need. `bits` is the
// number of bits waiting to be written, less 6, so it starts at -6. The one byte "M" (77) brings
// bits to 2 and writes 77 >> 2 = 19, "T"; the two bits left over become 16, "Q", so the result is
// "TQ".
std::string base64Url(const std::string& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned value = 0;
  int bits = -6;
  for (unsigned char c : in) {
    // Old bits run off the top of `value` without harm: it is unsigned, and no more than the
    // lowest 12 bits are still to be written.
    value = (value << 8) + c;
    bits += 8;
    while (bits >= 0) {
      out.push_back(k[(value >> bits) & 0x3F]);
      bits -= 6;
    }
  }
  // Two or four bits are left when the length is not a multiple of three. They are filled up with
  // zero bits on the right to make a last character; after a multiple of three, or for empty
  // input, bits is back at -6 and nothing is added.
  if (bits > -6) out.push_back(k[((value << 8) >> (bits + 8)) & 0x3F]);
  return out;
}

std::string lowerTrimmed(std::string s) {
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  while (!s.empty() && s.back() == ' ') s.pop_back();
  // The cast to unsigned char matters: std::tolower is undefined for a negative char, which a byte
  // of a UTF-8 sequence can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

ScriptedReply jsonReply(const json& body, int status = 200) { return ScriptedReply{.status = status, .body = body.dump()}; }

// What the backend knows; every handler runs on a server thread, so all of it is behind one lock.
class Backend {
 public:
  // The demo user is entered before the state is loaded, so a saved user with the same e-mail
  // replaces it. On a later run with the same state file, the saved password therefore wins over
  // the one given here.
  Backend(std::string email, std::string password, bool qrApprove, std::string stateFile)
      : qrApprove_(qrApprove), stateFile_(std::move(stateFile)) {
    users_[lowerTrimmed(email)] = {std::move(password), "u-demo"};
    load();
  }

  // The handlers capture `this`, so this object has to outlive the last request. main stops the
  // server before the backend goes out of scope.
  void install(narvo::test::LoopbackServer& server) {
    server.onHandler("GET", "/version", [](const RecordedRequest&) { return jsonReply({{"ok", true}}); });
    server.onHandler("POST", "/auth/login", [this](const RecordedRequest& r) { return login(r); });
    server.onHandler("POST", "/auth/register", [this](const RecordedRequest& r) { return signUp(r); });
    server.onHandler("GET", "/auth/me", [this](const RecordedRequest& r) { return me(r); });
    server.onHandler("POST", "/auth/refresh", [this](const RecordedRequest& r) { return refresh(r); });
    server.onHandler("POST", "/auth/logout", [this](const RecordedRequest& r) {
      std::lock_guard lock(mutex_);
      // Erasing a token that is not there does nothing, so logging out twice gets the same answer.
      sessions_.erase(r.header("auth-token"));
      save();
      return jsonReply(json::object());
    });
    server.onHandler("POST", "/auth/forgot-password", [](const RecordedRequest&) {
      return jsonReply({{"msg", "Enviamos um e-mail com as instruções."}});
    });
    server.onHandler("POST", "/auth/email/reenviar", [](const RecordedRequest&) { return jsonReply(json::object()); });
    // Nothing is stored on confirmation, because userJson reports no address as pending. The call
    // still needs a valid session, which me() checks.
    server.onHandler("POST", "/auth/email/confirmar", [this](const RecordedRequest& r) { return me(r); });
    server.onHandler("POST", "/auth/qr/generate", [](const RecordedRequest&) {
      return jsonReply({{"success", true},
                        {"sessionId", "qr-demo"},
                        {"pollSecret", "qr-poll"},
                        {"qrData", "narvo://qr?s=qr-demo"},
                        {"codigo", "482913"}});
    });
    server.onPrefix("GET", "/auth/qr/status/", [this](const RecordedRequest&) {
      std::lock_guard lock(mutex_);
      if (!qrApprove_) return jsonReply({{"status", "waiting"}});
      return jsonReply({{"status", "authorized"}, {"token", tokenFor("u-demo")}, {"refresh_token", "r-u-demo"}});
    });
    server.onHandler("GET", "/sync/xtream-accounts", [this](const RecordedRequest& r) { return accountsOf(r); });
    server.onHandler("POST", "/user/xtream-accounts", [this](const RecordedRequest& r) { return addAccount(r); });
    server.onPrefix("PATCH", "/user/xtream-accounts/", [this](const RecordedRequest& r) { return editAccount(r); });
    server.onPrefix("DELETE", "/user/xtream-accounts/", [this](const RecordedRequest& r) { return removeAccount(r); });
    server.onHandler("GET", "/trending", [](const RecordedRequest&) { return jsonReply({{"items", json::array()}}); });
  }

 private:
  struct User {
    std::string password;
    std::string id;
  };

  // Builds a token in the three-part JWT shape. The last part is a fixed text, so the token proves
  // nothing by itself: a request is accepted because the token is a key in sessions_. The counter
  // in "n" makes two tokens for the same user differ, and "exp" is 2030-01-01 00:00 UTC in Unix
  // seconds. The caller holds the lock, as minted_ changes.
  std::string tokenFor(const std::string& id) {
    json payload{{"id", id}, {"exp", 1893456000}, {"n", ++minted_}};
    return base64Url(R"({"alg":"HS256","typ":"JWT"})") + "." + base64Url(payload.dump()) + ".c2ln";
  }
  json userJson(const std::string& id) const {
    for (const auto& [email, user] : users_)
      if (user.id == id) return {{"id", id}, {"email", email}, {"name", email.substr(0, email.find('@'))},
                                 {"email_confirmacao_pendente", false}};
    return nullptr;
  }
  // The user a request's session token names, or "" when it names none.
  std::string userOf(const RecordedRequest& r) const {
    auto it = sessions_.find(r.header("auth-token"));
    return it == sessions_.end() ? "" : it->second;
  }
  // Opens a session and writes the state before answering, so a token the client has received is
  // already on disk when a state file is in use. The caller holds the lock.
  ScriptedReply signedIn(const std::string& id) {
    std::string token = tokenFor(id);
    sessions_[token] = id;
    // The last 12 characters are the fixed ".c2ln" and seven from the end of the payload. The JSON
    // library writes keys in sorted order, so "n" comes last and its changing digits fall into
    // that tail; a new key sorting after "n" would push them out and make refresh tokens collide.
    std::string refresh = "r-" + token.substr(token.size() - 12);
    refreshTokens_[refresh] = id;
    save();
    return jsonReply({{"token", token}, {"refreshToken", refresh}, {"user", userJson(id)}});
  }

  void load() {
    if (stateFile_.empty()) return;
    std::ifstream in(stateFile_);
    // With exceptions turned off, a missing, empty or damaged file yields a value that is not an
    // object. The program then starts with just the demo user instead of failing.
    json state = json::parse(in, nullptr, false);
    if (!state.is_object()) return;
    for (const auto& [email, user] : state.value("users", json::object()).items())
      users_[email] = {user.value("password", ""), user.value("id", "")};
    sessions_ = state.value("sessions", std::map<std::string, std::string>{});
    refreshTokens_ = state.value("refresh", std::map<std::string, std::string>{});
    for (const auto& [id, list] : state.value("accounts", json::object()).items())
      for (const auto& [accountId, account] : list.items()) accounts_[id][accountId] = account;
    // Counting on from the saved number keeps new tokens and "c-N" account ids apart from those of
    // earlier runs, whose entries they would otherwise overwrite.
    minted_ = state.value("minted", 0u);
  }
  // Written whole to a private temporary file, then renamed over the old state.
  void save() {
    // Without a state file everything lives in memory, and the handlers can call save() after each
    // change without asking.
    if (stateFile_.empty()) return;
    json users = json::object();
    for (const auto& [email, user] : users_) users[email] = {{"password", user.password}, {"id", user.id}};
    json state{{"users", users}, {"sessions", sessions_}, {"refresh", refreshTokens_}, {"accounts", accounts_},
               {"minted", minted_}};
    // The temporary file lies in the same directory as the state, because a rename replaces its
    // target in one step only within one file system. The umask that follows applies to the whole
    // process and stays in force after this call.
    std::string temporary = stateFile_ + ".new";
    ::umask(077);
    {
      // The inner block closes the stream, which flushes it, before the rename. Renaming while
      // text is still buffered could put a cut-off file in place of a good one.
      std::ofstream out(temporary, std::ios::trunc);
      out << state.dump();
      if (!out) return;
    }
    std::rename(temporary.c_str(), stateFile_.c_str());
  }

  ScriptedReply login(const RecordedRequest& r) {
    // Parsing needs no shared data, so it is done before the lock is taken. A body that is not
    // JSON comes out as a non-object and ends in the same 401 as an unknown e-mail or a wrong
    // password.
    json body = json::parse(r.body, nullptr, false);
    std::lock_guard lock(mutex_);
    if (body.is_object()) {
      auto it = users_.find(lowerTrimmed(body.value("email", "")));
      if (it != users_.end() && it->second.password == body.value("password", "")) return signedIn(it->second.id);
    }
    return jsonReply({{"error", "LOGIN_INVALIDO"}}, 401);
  }
  ScriptedReply signUp(const RecordedRequest& r) {
    json body = json::parse(r.body, nullptr, false);
    std::lock_guard lock(mutex_);
    std::string email = body.is_object() ? lowerTrimmed(body.value("email", "")) : "";
    // A missing e-mail, an unreadable body and an address already in use all get this one answer.
    if (email.empty() || users_.count(email)) return jsonReply({{"error", "EMAIL_JA_CADASTRADO"}}, 409);
    // The right side is evaluated before users_[email] adds the entry, so with just the demo user
    // present the size is 1 and the new id is "u-2". Ids stay distinct because no user is ever
    // removed. No token is sent back: the client signs in with a login call of its own.
    users_[email] = {body.value("password", ""), "u-" + std::to_string(users_.size() + 1)};
    save();
    return jsonReply({{"msg", "Conta criada com sucesso!"}});
  }
  ScriptedReply me(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    std::string id = userOf(r);
    if (id.empty()) return jsonReply({{"error", "TOKEN_EXPIRED"}}, 401);
    return jsonReply(userJson(id));
  }
  ScriptedReply refresh(const RecordedRequest& r) {
    json body = json::parse(r.body, nullptr, false);
    std::lock_guard lock(mutex_);
    // Both spellings of the field are accepted, and "refreshToken" wins when a body has both.
    std::string given = body.is_object() ? body.value("refreshToken", body.value("refresh_token", "")) : "";
    auto it = refreshTokens_.find(given);
    if (it == refreshTokens_.end()) return jsonReply({{"error", "REFRESH_INVALIDO"}}, 401);
    std::string id = it->second;
    std::string token = tokenFor(id);
    sessions_[token] = id;
    save();
    // The refresh token is not replaced: the same one goes back and can be used again. Earlier
    // session tokens of the user stay valid too.
    return jsonReply({{"token", token}, {"refreshToken", given}});
  }

  ScriptedReply accountsOf(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    std::string id = userOf(r);
    if (id.empty()) return jsonReply({{"error", "TOKEN_EXPIRED"}}, 401);
    json list = json::array();
    // operator[] adds an empty list for a user who has no accounts yet, so even this read changes
    // the map and needs the lock. The records come out in order of account id.
    for (const auto& [accountId, account] : accounts_[id]) list.push_back(account);
    return jsonReply({{"accounts", list}});
  }
  ScriptedReply addAccount(const RecordedRequest& r) {
    json body = json::parse(r.body, nullptr, false);
    std::lock_guard lock(mutex_);
    std::string id = userOf(r);
    if (id.empty()) return jsonReply({{"error", "TOKEN_EXPIRED"}}, 401);
    if (!body.is_object()) return jsonReply({{"error", "PEDIDO_INVALIDO"}}, 400);
    std::string accountId = body.value("account_id", "");
    // The counter is shared with the tokens, so the numbers have gaps: after one sign-in has used
    // 1, the first account is "c-2". A client that sends an account_id of its own replaces any
    // record already stored under it.
    if (accountId.empty()) accountId = "c-" + std::to_string(++minted_);
    // The id is put into the record itself, so that the reply and later listings show the client
    // what to name when it edits or removes the account.
    body["account_id"] = accountId;
    accounts_[id][accountId] = body;
    save();
    return jsonReply({{"success", true}, {"account", body}});
  }
  ScriptedReply editAccount(const RecordedRequest& r) {
    json body = json::parse(r.body, nullptr, false);
    std::lock_guard lock(mutex_);
    std::string id = userOf(r);
    if (id.empty()) return jsonReply({{"error", "TOKEN_EXPIRED"}}, 401);
    auto& mine = accounts_[id];
    // The account id is the last path segment, "c-2" in /user/xtream-accounts/c-2. The search
    // covers just this user's records, so another user's id gives 404.
    auto it = mine.find(r.path.substr(r.path.rfind('/') + 1));
    if (it == mine.end()) return jsonReply({{"error", "NOT_FOUND"}}, 404);
    // Merges at the top level: keys in the body replace the stored ones and the rest stay. A body
    // that is not an object changes nothing, yet still gets the list.
    if (body.is_object()) it->second.update(body);
    save();
    json list = json::array();
    for (const auto& [accountId, account] : mine) list.push_back(account);
    return jsonReply({{"accounts", list}});
  }
  ScriptedReply removeAccount(const RecordedRequest& r) {
    std::lock_guard lock(mutex_);
    std::string id = userOf(r);
    if (id.empty()) return jsonReply({{"error", "TOKEN_EXPIRED"}}, 401);
    if (!accounts_[id].erase(r.path.substr(r.path.rfind('/') + 1))) return jsonReply({{"error", "NOT_FOUND"}}, 404);
    save();
    return jsonReply({{"success", true}});
  }

  // Guards minted_ and the four maps. The handlers take it and the private helpers they call
  // (tokenFor, userOf, signedIn, save) do not: the mutex is not recursive, so a helper that locked
  // it again would hang.
  std::mutex mutex_;
  bool qrApprove_;
  std::string stateFile_;
  unsigned minted_ = 0;
  std::map<std::string, User> users_;                // by e-mail
  std::map<std::string, std::string> sessions_;      // token -> user id
  std::map<std::string, std::string> refreshTokens_;  // refresh token -> user id
  std::map<std::string, std::map<std::string, json>> accounts_;  // user id -> account id -> record
};

}  // namespace

int main(int argc, char** argv) {
  std::string email = "demo@example.org", password = "Demo-pass1";
  std::string stateFile;
  int port = 0;
  bool qrApprove = false, log = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the argument after the option and moves the loop's own `i` past it, so that the value
    // is not read as an option next. Call it once per option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "narvo-fake-backend: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    } else if (arg == "--port") port = std::atoi(value().c_str());
    else if (arg == "--email") email = value();
    else if (arg == "--password") password = value();
    else if (arg == "--qr-approve") qrApprove = true;
    else if (arg == "--state") stateFile = value();
    else if (arg == "--log") log = true;
    else {
      std::fprintf(stderr, "narvo-fake-backend: unknown option %s\n", arg.c_str());
      usage(stderr);
      return 2;
    }
  }
  try {
    narvo::test::LoopbackServer server(port);
    Backend backend(email, password, qrApprove, stateFile);
    backend.install(server);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("listening %s\n", server.baseUrl().c_str());
    // Standard output is buffered in full when it goes to a pipe, so without the flush a script
    // waiting for the address would wait on. The handlers and signal handlers are in place by now,
    // so the reader may send requests, or a signal, at once.
    std::fflush(stdout);
    std::size_t shown = 0;
    while (!stopRequested) {
      ::usleep(50 * 1000);
      if (!log) continue;
      // The list holds the earlier requests as well, and `shown` marks how far it has been
      // printed, so each pass prints just the new ones.
      auto requests = server.requests();
      for (; shown < requests.size(); ++shown)
        std::fprintf(stderr, "%s %s\n", requests[shown].method.c_str(), requests[shown].path.c_str());
    }
    server.stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "narvo-fake-backend: %s\n", e.what());
    return 1;
  }
  return 0;
}
