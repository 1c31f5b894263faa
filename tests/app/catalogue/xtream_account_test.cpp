// The account record, its local and backend forms, and the same-source tests.
#include "app/catalogue/xtream_account.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/core/errors/format_error.hpp"
#include "app/core/net/http_client.hpp"

namespace narvo::catalogue {
namespace {

using engine::EncodableMap;
using engine::EncodableValue;
using Json = nlohmann::ordered_json;
using namespace std::chrono;
using std::nullopt;
using std::optional;
using std::string;

// The tests build account records from a field list and send them through two forms: the local
// one, written and read by toJson and fromJson, and the backend one, by toCloudJson and
// fromCloudJson. The forms differ in key names, in how absent values are written and in how
// strictly numbers are read. serverAccount() supplies a full record, and short link records show
// the defaults. The last tests cover expiry, with the current time passed in, and the comparison
// of accounts by address, user and name. The fraction in this time makes a loss of microseconds
// visible in the round trip.
const DateTime kCreated = time_point_cast<system_clock::duration>(sys_days{year{2024} / 5 / 1} + hours{12} +
                                                                   microseconds{123456});

// The values are picked to be awkward: the address needs trimming and a lower-case scheme, the
// quote in the password needs escaping in JSON, and the colour is 4293212469, too large for a
// signed 32-bit integer.
XtreamAccount serverAccount() {
  return XtreamAccount({.id = "1714560000000",
                        .url = " HTTP://tv.example.org:8080",
                        .username = "ana",
                        .password = "s3cr\"t",
                        .profileName = "Sala",
                        .createdAt = kCreated,
                        .avatarIndex = 4,
                        .profileColor = 0xFFE53935,
                        .expirationDate = "2030-01-01T00:00:00.000000",
                        .isExpired = true,
                        .status = "Expired"});
}

TEST(XtreamAccount, BuildingNormalisesTheAddress) {
  EXPECT_EQ(serverAccount().url(), "http://tv.example.org:8080");
  EXPECT_FALSE(serverAccount().isLinkAccount());
  // An account without user name and password counts as a link account; its address is normalised
  // like that of a server account.
  EXPECT_TRUE(XtreamAccount({.id = "2", .url = "lists.example.org/tv.m3u"}).isLinkAccount());
  EXPECT_EQ(XtreamAccount({.id = "2", .url = "lists.example.org/tv.m3u"}).url(), "http://lists.example.org/tv.m3u");
}

TEST(XtreamAccount, LocalFormKeepsItsKeyOrderAndWritesAbsentValuesAsNull) {
  // Json is the ordered variant, so items() yields the keys as they were written. The plain
  // nlohmann::json sorts its keys and could not show the order.
  const Json json = serverAccount().toJson();
  std::vector<string> keys;
  for (const auto& [key, value] : json.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<string>{"id", "url", "username", "password", "profileName", "createdAt", "avatarIndex",
                                       "profileColor", "expirationDate", "isExpired", "status"}));
  EXPECT_EQ(json["url"], "http://tv.example.org:8080");
  EXPECT_EQ(json["profileColor"], 0xFFE53935);

  // Fields left out have two outcomes: user name, password, avatar and expiry flag are written
  // with their defaults, the others as null. The creation time is copied from the output itself,
  // so this comparison checks every other character but not the date format.
  const Json bare = XtreamAccount({.id = "2", .url = "http://l.example/tv.m3u", .createdAt = kCreated}).toJson();
  EXPECT_EQ(bare.dump(),
            "{\"id\":\"2\",\"url\":\"http://l.example/tv.m3u\",\"username\":\"\",\"password\":\"\",\"profileName\":null,"
            "\"createdAt\":\"" + bare["createdAt"].get<string>() +
                "\",\"avatarIndex\":0,\"profileColor\":null,\"expirationDate\":null,\"isExpired\":false,\"status\":null}");
}

TEST(XtreamAccount, LocalFormRoundTrips) {
  for (const XtreamAccount& account :
       {serverAccount(), XtreamAccount({.id = "2", .url = "http://l.example/tv.m3u", .createdAt = kCreated})}) {
    // Going through dump and parse tests the text that is stored, including the escaped quote and
    // the microseconds, not just the object in memory.
    EXPECT_EQ(XtreamAccount::fromJson(Json::parse(account.toJson().dump())), account);
  }
}

TEST(XtreamAccount, ReadingTheLocalForm) {
  // Every text below is well-formed JSON, so a FormatError comes from fromJson judging the content
  // and not from the parser.
  const auto read = [](const char* text) { return XtreamAccount::fromJson(Json::parse(text)); };
  // A null in these fields reads like a missing one and gives the default, and a bad date does not
  // cost the user the account.
  const XtreamAccount lenient = read(
      R"({"id":"7","url":"tv.example.org","username":null,"password":null,"avatarIndex":null,"isExpired":null,
          "createdAt":"not a date"})");
  EXPECT_EQ(lenient.username(), "");
  EXPECT_EQ(lenient.password(), "");
  EXPECT_EQ(lenient.avatarIndex(), 0);
  EXPECT_FALSE(lenient.isExpired());
  EXPECT_EQ(lenient.profileName(), nullopt);
  // fromJson takes no clock, so the test allows a minute between its reading of the time and this
  // one.
  EXPECT_LT(system_clock::now() - lenient.createdAt(), minutes{1}) << "an unparsable createdAt reads as now";

  // The id and the address must be present as text. Other fields may be missing but must have the
  // right type when they are there: 3.0 is a real and not an integer, and 18446744073709551615
  // does not fit a signed 64-bit number.
  const char* wrong[] = {
      R"({"url":"tv.example.org"})",
      R"({"id":7,"url":"tv.example.org"})",
      R"({"id":"7"})",
      R"({"id":"7","url":null})",
      R"({"id":"7","url":"u","username":5})",
      R"({"id":"7","url":"u","avatarIndex":"3"})",
      R"({"id":"7","url":"u","avatarIndex":3.0})",
      R"({"id":"7","url":"u","avatarIndex":18446744073709551615})",
      R"({"id":"7","url":"u","profileColor":"red"})",
      R"({"id":"7","url":"u","isExpired":"false"})",
      R"({"id":"7","url":"u","status":1})",
      R"(["id","url"])",
  };
  for (const char* text : wrong) EXPECT_THROW(read(text), core::FormatError) << text;
}

TEST(XtreamAccount, ReadingTheBackendForm) {
  const struct {
    const char* name;
    EncodableMap in;
    std::int64_t avatar;
    optional<std::int64_t> color;
  } cases[] = {
      {"integers", {{"avatar_index", 7}, {"profile_color", 4293212469}}, 7, 4293212469},
      {"text", {{"avatar_index", "7"}, {"profileColor", " -16777216 "}}, 7, -16777216},
      {"real", {{"avatar_index", 7.9}, {"profile_color", -2.5}}, 7, -2},
      {"unreadable", {{"avatar_index", "seven"}, {"profile_color", true}}, 0, nullopt},
      {"camel case", {{"avatarIndex", 30}}, 30, nullopt},  // brought into range by the next load
      {"snake case first", {{"avatar_index", 2}, {"avatarIndex", 9}}, 2, nullopt},
      {"missing", {}, 0, nullopt},
  };
  // Numbers from the backend are read leniently, unlike in the local form. Text is trimmed and
  // parsed, and reals lose their fraction towards zero: 7.9 gives 7 and -2.5 gives -2. What cannot
  // be read becomes 0 for the avatar and nullopt for the colour, without an exception.
  for (const auto& c : cases) {
    EncodableMap json = c.in;
    // The id is added to a copy because a record without one is refused before the numbers matter.
    // No address is set, which the backend form accepts.
    json["account_id"] = "abc";
    const XtreamAccount account = XtreamAccount::fromCloudJson(json);
    EXPECT_EQ(account.avatarIndex(), c.avatar) << c.name;
    EXPECT_EQ(account.profileColor(), c.color) << c.name;
  }

  // The id is found under "_id" here, and the address is normalised on this way in too, with the
  // capitals of the host kept.
  const XtreamAccount full = XtreamAccount::fromCloudJson({{"_id", "m1"},
                                                           {"url", "TV.example.org"},
                                                           {"username", "ana"},
                                                           {"password", "pw"},
                                                           {"profileName", "ignored"},
                                                           {"expiration_date", "Sat Mar 15 2025"},
                                                           {"created_at", "2024-05-01T12:00:00Z"}});
  EXPECT_EQ(full.id(), "m1");
  EXPECT_EQ(full.url(), "http://TV.example.org");
  EXPECT_EQ(full.profileName(), nullopt) << "only profile_name is read";
  EXPECT_EQ(full.expirationDate(), "Sat Mar 15 2025") << "kept as the backend wrote it";
  EXPECT_EQ(full.createdAt(), sys_days{year{2024} / 5 / 1} + hours{12});
  EXPECT_FALSE(full.isExpired());
  EXPECT_EQ(full.status(), nullopt);
  // A null id does not end the search; the next key is tried.
  EXPECT_EQ(XtreamAccount::fromCloudJson({{"account_id", nullptr}, {"id", "b"}}).id(), "b");

  // The leniency for numbers does not extend to text: a number or a flag in a text field is
  // refused, not converted, and that includes dates given as seconds.
  const EncodableMap wrong[] = {
      {{"url", "u"}},                         // no id at all
      {{"account_id", ""}, {"url", "u"}},     // an empty id
      {{"account_id", 12}, {"url", "u"}},     // an id that is no text
      {{"account_id", "a"}, {"url", 5}},
      {{"account_id", "a"}, {"password", false}},
      {{"account_id", "a"}, {"profile_name", 3}},
      {{"account_id", "a"}, {"expiration_date", 1700000000}},
      {{"account_id", "a"}, {"created_at", 1700000000}},
  };
  for (const auto& json : wrong) EXPECT_THROW(XtreamAccount::fromCloudJson(json), core::FormatError) << engine::toDebugString(json);
}

// The order returned is the order of writing, which holds because the parameter is the ordered
// JSON type.
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

TEST(XtreamAccount, UploadForm) {
  const Json body = serverAccount().toCloudJson();
  EXPECT_EQ(body.at("account_id"), "1714560000000");
  EXPECT_EQ(body.at("url"), "http://tv.example.org:8080");
  EXPECT_EQ(body.at("profile_name"), "Sala");
  EXPECT_EQ(body.at("avatar_index"), 4);
  EXPECT_EQ(body.at("profile_color"), std::int64_t{0xFFE53935});
  EXPECT_EQ(body.at("expiration_date"), "2030-01-01T00:00:00.000000");
  // fromCloudJson takes an engine map, so the body goes through text and jsonBodyValue first. The
  // lambda copies the fields, clears the two that are not uploaded and builds the expected record
  // from the rest.
  EXPECT_EQ(XtreamAccount::fromCloudJson(core::jsonBodyValue(body.dump()).asMap()), XtreamAccount([] {
              auto f = serverAccount().fields();
              f.isExpired = false;
              f.status.reset();
              return f;
            }())) << "the upload form reads back as the record without its check flags";

  // An expiry that is no date is left out of the upload. Absent optional fields are omitted here,
  // where the local form writes null, but empty credentials are still sent as empty text.
  const Json link =
      XtreamAccount({.id = "2", .url = "http://l.example/tv.m3u", .expirationDate = "whenever"}).toCloudJson();
  EXPECT_EQ(link.at("username"), "");
  EXPECT_EQ(link.at("password"), "");
  EXPECT_FALSE(link.contains("expiration_date"));
  EXPECT_FALSE(link.contains("profile_name"));
  EXPECT_FALSE(link.contains("profile_color"));
  EXPECT_TRUE(link.contains("created_at"));
}

TEST(XtreamAccount, UploadFormWritesItsKeysInTheWireOrder) {
  struct Case {
    XtreamAccount account;
    std::vector<std::string> keys;
  } cases[] = {
      {serverAccount(),
       {"account_id", "url", "username", "password", "profile_name", "avatar_index", "profile_color",
        "expiration_date", "created_at"}},
      {XtreamAccount({.id = "2", .url = "http://l.example/tv.m3u"}),
       {"account_id", "url", "username", "password", "avatar_index", "created_at"}},
      {XtreamAccount({.id = "3", .url = "http://s.example", .username = "u", .password = "p", .profileColor = 1}),
       {"account_id", "url", "username", "password", "avatar_index", "profile_color", "created_at"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keysOf(c.account.toCloudJson()), c.keys) << c.account.id();
    // The text on the wire, not only the object.
    const std::string text = c.account.toCloudJson().dump();
    // Each search starts at the previous hit, so a key that stands too early in the text is not
    // found. The quotes and the colon keep a value from being taken for a key.
    std::size_t at = 0;
    for (const std::string& key : c.keys) {
      const std::size_t found = text.find("\"" + key + "\":", at);
      // ASSERT stops here because the next search would otherwise start from npos.
      ASSERT_NE(found, std::string::npos) << key << " in " << text;
      at = found;
    }
  }
}

TEST(XtreamAccount, PastExpirationIsStrictAndNeedsADate) {
  const DateTime expiry = sys_days{year{2025} / 1 / 1} + hours{10} + microseconds{5};
  const XtreamAccount account({.id = "1", .url = "h", .username = "u", .expirationDate = "2025-01-01T10:00:00.000005Z"});
  EXPECT_FALSE(account.isPastExpiration(expiry));
  // Times are compared in whole microseconds, so 999 ns past the expiry is still the same moment;
  // the next line's full microsecond is the first that counts as past.
  EXPECT_FALSE(account.isPastExpiration(expiry + nanoseconds{999})) << "equal to the microsecond";
  EXPECT_TRUE(account.isPastExpiration(expiry + microseconds{1}));
  // None of these texts holds a date, and without a date an account does not run out, even an hour
  // after the expiry used above.
  for (const char* none : {"", "0", "null", "never"}) {
    EXPECT_FALSE(XtreamAccount({.id = "1", .url = "h", .expirationDate = none}).isPastExpiration(expiry + hours{1}))
        << none;
  }
  EXPECT_FALSE(XtreamAccount({.id = "1", .url = "h"}).isPastExpiration());

  // Either sign is enough: the stored flag without any date, or a date in the past without the
  // flag. No active account at all counts as not expired.
  const XtreamAccount flagged({.id = "1", .url = "h", .isExpired = true});
  EXPECT_FALSE(isActiveAccountExpired(nullptr, expiry));
  EXPECT_TRUE(isActiveAccountExpired(&flagged, expiry));
  EXPECT_TRUE(isActiveAccountExpired(&account, expiry + seconds{1}));
  EXPECT_FALSE(isActiveAccountExpired(&account, expiry - seconds{1}));
}

TEST(AccountNames, NameKeysAndSameSourceTests) {
  const struct {
    optional<string> profile;
    string fallback, key;
  } keys[] = {
      {" Sala ", "ana", "sala"},
      {"   ", " Ana ", "ana"},
      {nullopt, "ANA", "ana"},
      {"ÉRICA", "x", "érica"},
      {nullopt, "", ""},
  };
  // The profile name wins unless it is missing or blank; then the fallback is used. The result is
  // trimmed and lowered, and lowering reaches beyond ASCII, as "É" shows.
  for (const auto& k : keys) EXPECT_EQ(accountNameKey(k.profile, k.fallback), k.key) << k.fallback;

  const XtreamAccount server({.id = "1", .url = "http://tv.example.org", .username = "ana", .password = "pw",
                              .profileName = "Sala"});
  // The name argument is a key as accountNameKey makes it, so "sala" matches the profile "Sala".
  // Address and user name are compared exactly: a trailing slash or a capital makes another
  // account.
  EXPECT_TRUE(isSameXtreamAccount(server, "http://tv.example.org", "ana", "sala"));
  EXPECT_FALSE(isSameXtreamAccount(server, "http://tv.example.org/", "ana", "sala"));
  EXPECT_FALSE(isSameXtreamAccount(server, "http://tv.example.org", "Ana", "sala"));
  EXPECT_FALSE(isSameXtreamAccount(server, "http://tv.example.org", "ana", "quarto"));

  const XtreamAccount link({.id = "2", .url = "http://l.example/tv.m3u"});
  const XtreamAccount named({.id = "3", .url = "http://l.example/tv.m3u", .profileName = "Kids"});
  // A link account without a profile name has the empty key, so the same link may be kept once
  // unnamed and once as "kids" without the two being taken for one.
  EXPECT_TRUE(isSameM3uAccount(link, "http://l.example/tv.m3u", ""));
  EXPECT_FALSE(isSameM3uAccount(link, "http://l.example/tv.m3u", "kids"));
  EXPECT_TRUE(isSameM3uAccount(named, "http://l.example/tv.m3u", "kids"));
  EXPECT_FALSE(isSameM3uAccount(server, "http://tv.example.org", "sala")) << "a server account is no link";
}

}  // namespace
}  // namespace narvo::catalogue
