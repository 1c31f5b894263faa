// Addresses and links as users type and paste them.
#include "app/catalogue/server_address.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/catalogue/uri_parts.hpp"

namespace narvo::catalogue {
namespace {

using std::nullopt;
using std::optional;
using std::string;

// Each test runs a table of inputs through one of the address functions and compares the result
// with the expected text, flag or parts. The functions build on each other's terms:
// normalizeServerUrl tidies typed text, isValidServerAddress and validatedPlaylistUrl judge it,
// parseXtreamLink and serverBaseUrl take it apart, and parseUri gives the generic split. They are
// called as plain functions on text, so the rows share no state and their order is free. A refusal
// shows as false or nullopt, while normalising and taking the base still return text for input
// that is no address.
TEST(NormalizeServerUrl, TrimsLowersTheSchemeAndKeepsTheRestAsTyped) {
  const struct {
    string in, out;
  } cases[] = {
      {"  HTTPS://Tv.Example.ORG:8080/Path?Q=A  ", "https://Tv.Example.ORG:8080/Path?Q=A"},
      {"tv.example.org:8080", "http://tv.example.org:8080"},
      {"\xC2\xA0 tv.example.org\t\n", "http://tv.example.org"},  // a pasted no-break space
      {"   ", ""},
      {"", ""},
      {"https://tv.example.org", "https://tv.example.org"},  // never rewritten to http
      {"Rtmp+X.y-z://host", "rtmp+x.y-z://host"},
      {"1http://host", "http://1http://host"},  // a scheme starts with a letter
      {"http:/host", "http://http:/host"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed input
  // names the row. Without "://" there is no scheme, so the one-slash row is taken whole as a host
  // and gets the http prefix in front.
  for (const auto& c : cases) EXPECT_EQ(normalizeServerUrl(c.in), c.out) << c.in;
}

TEST(IsValidServerAddress, NeedsAHostAndAtMost500Characters) {
  // The scheme is 7 characters and the host 493, so this is the longest address accepted; one more
  // "a" makes 501 and is refused.
  const string longHost = "http://" + string(493, 'a');  // 500 characters
  const struct {
    string in;
    bool valid;
  } cases[] = {
      {"tv.example.org", true},
      {"https://[2001:db8::1]:8443/", true},
      {"http://caf\xC3\xA9.example", true},  // an internationalised name is an address
      {"http://", false},
      {"http://:8080/", false},
      {"http://my server.example", false},
      {"http://host:99999", false},
      {"http://host:80a", false},
      {"http://[::1", false},
      {"", false},
      {longHost, true},
      {longHost + "a", false},
  };
  // A host is needed even when a port is given. A port must be digits and within 65535, so 99999
  // and "80a" both fail, and an IPv6 host needs its closing bracket.
  for (const auto& c : cases) EXPECT_EQ(isValidServerAddress(c.in), c.valid) << c.in;
}

TEST(ValidatedPlaylistUrl, AcceptsOnlyHttpLinksWithPlainHosts) {
  // The part up to and including the slash is 17 characters, and 17 + 483 = 500, the last length
  // accepted.
  const string longLink = "http://h.example/" + string(483, 'p');  // 500 characters
  const struct {
    string in;
    optional<string> out;
  } cases[] = {
      {" HTTP://Lists.Example.org/get.php?type=m3u ", "http://Lists.Example.org/get.php?type=m3u"},
      {"lists.example.org/tv.m3u", "http://lists.example.org/tv.m3u"},
      {"https://[2001:db8::7]:8080/tv.m3u", "https://[2001:db8::7]:8080/tv.m3u"},
      {"http://my_host-1.example/list", "http://my_host-1.example/list"},
      {"http://caf\xC3\xA9.example/tv.m3u", nullopt},
      {"http://ex%41mple.org/tv.m3u", nullopt},
      {"ftp://lists.example.org/tv.m3u", nullopt},
      {"rtsp://lists.example.org/tv", nullopt},
      {"http:///tv.m3u", nullopt},
      {longLink, longLink},
      {longLink + "p", nullopt},
  };
  // The result is the normalised link, not just a verdict: blanks are gone, the scheme is lowered
  // and the host keeps its capitals. Host rules are stricter than in isValidServerAddress: the
  // accented name that passes there is refused here, as is a percent escape in the host, while an
  // underscore is accepted.
  for (const auto& c : cases) EXPECT_EQ(validatedPlaylistUrl(c.in), c.out) << c.in;
}

TEST(ParseXtreamLink, TakesCredentialsFromTheQueryOrAStreamPath) {
  const struct {
    string in;
    // The expected parts are server, user name and password, in that order; nullopt means the link
    // carries no usable login.
    optional<XtreamLinkParts> out;
  } cases[] = {
      {"http://tv.example.org:8080/get.php?username=ana&password=s3cr%26t&type=m3u_plus",
       XtreamLinkParts{"http://tv.example.org:8080", "ana", "s3cr&t"}},
      {"HTTPS://TV.Example.org/player_api.php?password=p+w&username=ana",
       XtreamLinkParts{"https://tv.example.org", "ana", "p w"}},
      {"http://tv.example.org/live/ana/pw/1234.ts", XtreamLinkParts{"http://tv.example.org", "ana", "pw"}},
      {"http://tv.example.org/Movie/ana/pw/99.mkv", XtreamLinkParts{"http://tv.example.org", "ana", "pw"}},
      {"http://tv.example.org/timeshift/ana/pw/60/2024-01-01:10-00/7.ts",
       XtreamLinkParts{"http://tv.example.org", "ana", "pw"}},
      {"http://tv.example.org/ana/pw/1234", XtreamLinkParts{"http://tv.example.org", "ana", "pw"}},
      {"http://tv.example.org/ana/p%20w/1234.m3u8", XtreamLinkParts{"http://tv.example.org", "ana", "p w"}},
      {"tv.example.org:80/ana/pw/1234.ts", XtreamLinkParts{"http://tv.example.org:80", "ana", "pw"}},
      {"http://[2001:db8::1]:8080/ana/pw/1.ts", XtreamLinkParts{"http://[2001:db8::1]:8080", "ana", "pw"}},
      // an empty password in the query falls back to the path, which has none here
      {"http://tv.example.org/get.php?username=ana&password=", nullopt},
      {"http://tv.example.org/ana/pw/index", nullopt},
      {"http://tv.example.org/ana/pw/12.ts.gz", nullopt},
      {"http://tv.example.org/ana/pw", nullopt},
      {"http://tv.example.org/a/b/c/1.ts", nullopt},  // four segments, no stream kind first
      {"http://", nullopt},
  };
  // Values are decoded after the split, so "s3cr%26t" becomes "s3cr&t" without the "&" starting a
  // new parameter, and a "+" in the query is a blank. In a path, a leading stream kind is matched
  // without regard to case and skipped; the last segment must be a number with at most one
  // extension, which rules out "index" and "12.ts.gz". The host comes out in lower case, unlike in
  // normalizeServerUrl.
  for (const auto& c : cases) EXPECT_EQ(parseXtreamLink(c.in), c.out) << c.in;
}

TEST(ServerBaseUrl, DropsScriptQueryFragmentAndUserInfo) {
  const struct {
    string in, out;
  } cases[] = {
      {"http://tv.example.org:8080/player_api.php?username=a&password=b", "http://tv.example.org:8080"},
      {"https://tv.example.org/panel/PLAYER_API.PHP", "https://tv.example.org/panel"},
      {"tv.example.org/iptv/get.php?type=m3u", "http://tv.example.org/iptv"},
      {"http://tv.example.org/xmltv.php", "http://tv.example.org"},
      {"http://tv.example.org//a//b/", "http://tv.example.org/a/b"},
      {"http://tv.example.org/my%20folder/index.php#top", "http://tv.example.org/my%20folder"},
      {"http://user:pw@TV.example.org:81/c", "http://tv.example.org:81/c"},
      {"http://tv.example.org/stream.php", "http://tv.example.org/stream.php"},
      {"http://bad host/x", "http://bad host/x"},  // no parse: the normalised text
      {"  ", ""},
  };
  // Only known script names are dropped from the end, which is why "stream.php" stays part of the
  // path. Empty segments collapse, so "//a//b/" gives "/a/b", and escapes such as "%20" are kept
  // undecoded so that the base remains a usable URL.
  for (const auto& c : cases) EXPECT_EQ(serverBaseUrl(c.in), c.out) << c.in;
}

// A paste brings blanks and control characters along, at the ends and inside the host (a
// narrow no-break space before the "/"). The ends are trimmed; inside the host they make no
// address; and whatever comes out is already normal: normalising it again changes nothing.
TEST(PastedAddresses, BlanksAndControlsNeverStayInTheHost) {
  // Named strings also keep the bytes apart from the text after them: a hex escape takes every hex
  // digit that follows, so "\x80" written directly before "example" would swallow the "e".
  const string nnbsp = "\xE2\x80\xAF", ideographic = "\xE3\x80\x80", nel = "\xC2\x85", bom = "\xEF\xBB\xBF";
  const struct {
    string in;
    string normalized;
    bool valid;
  } cases[] = {
      {nnbsp + "http://tv.example.org/" + ideographic, "http://tv.example.org/", true},
      {bom + "tv.example.org:8080" + nel, "http://tv.example.org:8080", true},
      {"http://tv.example.org" + nnbsp + "/player_api.php", "http://tv.example.org" + nnbsp + "/player_api.php", false},
      {"http://tv" + ideographic + "example.org", "http://tv" + ideographic + "example.org", false},
      {"http://tv.example.org\xC2\x9F:8080/", "http://tv.example.org\xC2\x9F:8080/", false},  // a C1 control
      {"http://tv.example.org\x01/", "http://tv.example.org\x01/", false},
      {"http://tv.example.org\x7F", "http://tv.example.org\x7F", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normalizeServerUrl(c.in), c.normalized);
    // A stored address may be normalised again on a later load, so a second pass must not alter
    // it, even for the rows that are no valid address.
    EXPECT_EQ(normalizeServerUrl(normalizeServerUrl(c.in)), normalizeServerUrl(c.in));
    EXPECT_EQ(isValidServerAddress(c.in), c.valid);
    // Both checks must agree on these rows; otherwise an address could be accepted and then fail
    // to split into parts.
    EXPECT_EQ(parseUri(c.normalized).has_value(), c.valid);
    const string base = serverBaseUrl(c.in);
    EXPECT_EQ(normalizeServerUrl(base), base);
  }
  // The path holds a complete login and stream number, so the blank in the host is the one reason
  // for refusal.
  EXPECT_EQ(parseXtreamLink("http://tv.example.org" + nnbsp + "/live/u/p/1.ts"), nullopt);
  // A blank left at the end once the script name goes is trimmed too.
  EXPECT_EQ(serverBaseUrl("http://tv.example.org/panel" + nnbsp + "/player_api.php"), "http://tv.example.org/panel");
}

// One server is stored in one spelling: the base of a base is the base itself, however many
// script names or blanks end the address.
TEST(ServerBaseUrl, OneCallReachesTheFixedPoint) {
  const string bom = "\xEF\xBB\xBF", ideographic = "\xE3\x80\x80";
  const struct {
    string in, out;
  } cases[] = {
      {"http://tv.example.org/a/get.php/get.php", "http://tv.example.org/a"},
      {"http://tv.example.org/a/player_api.php/get.php?x=1", "http://tv.example.org/a"},
      {"http://tv.example.org/get.php/xmltv.php/index.php", "http://tv.example.org"},
      {"http://tv.example.org/a/" + bom + "/get.php", "http://tv.example.org/a"},
      {"http://tv.example.org/a/" + ideographic + "/player_api.php", "http://tv.example.org/a"},
      {"http://tv.example.org/a/\t/get.php", "http://tv.example.org/a"},
      {"http://tv.example.org/a/ /" + bom, "http://tv.example.org/a"},
      {"http://tv.example.org/a/get.php\t/" + ideographic, "http://tv.example.org/a"},
      {"http://tv.example.org/a/get.php/b", "http://tv.example.org/a/get.php/b"},
      {"http://tv.example.org/a" + ideographic + "/get.php", "http://tv.example.org/a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // Dropping a segment can expose another one to drop. In "/a/player_api.php/get.php?x=1" the
    // query goes, then "get.php", then "player_api.php", leaving "/a". A script name followed by a
    // real segment, as in "/a/get.php/b", is not at the end and stays.
    EXPECT_EQ(serverBaseUrl(c.in), c.out);
    EXPECT_EQ(serverBaseUrl(serverBaseUrl(c.in)), serverBaseUrl(c.in));
  }
}

TEST(HttpFallbackUrl, OnlyForHttpsAndKeepsEverythingElse) {
  const struct {
    string in;
    optional<string> out;
  } cases[] = {
      {"https://tv.example.org:8443/player_api.php?username=a", "http://tv.example.org:8443/player_api.php?username=a"},
      {"HTTPS://tv.example.org/list.m3u", "http://tv.example.org/list.m3u"},
      {"https://[::1]/x", "http://[::1]/x"},
      {"http://tv.example.org", nullopt},
      {"ftp://tv.example.org", nullopt},
      {"tv.example.org", nullopt},
      {"https://bad host/", nullopt},
  };
  // The port is carried over unchanged, so 8443 stays 8443 under http. Text without a scheme gets
  // nullopt because it would be read as http anyway.
  for (const auto& c : cases) EXPECT_EQ(httpFallbackUrl(c.in), c.out) << c.in;
}

TEST(ParseUri, SplitsTheGenericSyntax) {
  // The input has two "@" signs after the scheme: the last one ends the user info, so the password
  // keeps its own.
  const auto parts = parseUri("HTTP://us%40er:p@ss@[2001:DB8::1]:8080/a%2Fb/c?x=1&y=%7A#frag");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->scheme, "http");
  EXPECT_EQ(parts->userInfo, "us%40er:p@ss");
  EXPECT_EQ(parts->host, "2001:db8::1");
  EXPECT_EQ(parts->port, "8080");
  // The host is held without brackets, and origin() puts them back; otherwise the colons of the
  // IPv6 address would run into the port.
  EXPECT_EQ(parts->origin(), "http://[2001:db8::1]:8080");
  EXPECT_EQ(parts->rawPathSegments(), (std::vector<string>{"a%2Fb", "c"}));
  // The path is split before it is decoded, so "%2F" yields a slash inside one segment, not a
  // third segment.
  EXPECT_EQ(parts->pathSegments(), (std::vector<string>{"a/b", "c"}));
  EXPECT_EQ(parts->queryValue("y"), "z");
  EXPECT_EQ(parts->queryValue("z"), nullopt);
  EXPECT_EQ(parts->fragment, "frag");

  // A colon with nothing after it counts as no port, not as an error.
  const auto noPort = parseUri("http://host:/p");
  ASSERT_TRUE(noPort);
  EXPECT_EQ(noPort->port, nullopt);
  EXPECT_EQ(noPort->host, "host");
  EXPECT_FALSE(parseUri("ht tp://host"));
  EXPECT_FALSE(parseUri("http://[zz::1]/"));
  EXPECT_FALSE(parseUri("http://[::1]x/"));
}

}  // namespace
}  // namespace narvo::catalogue
