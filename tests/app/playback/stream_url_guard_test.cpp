// The stream address guard: one table of texts and what they are, then the file test on real
// files, folders and links, and the players' question over both.
#include "app/playback/fonte_de_reproducao.hpp"
#include "app/playback/stream_url_guard.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_home.hpp"

namespace narvo::playback {
namespace {

namespace fs = std::filesystem;

struct Case {
  std::string text;
  TipoDeFonte tipo;
  std::string result;  // the url for rede, the caminho for arquivoLocal
  const PlaybackSchemes* schemes = nullptr;
};

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

TEST(CheckPlaybackUrlTest, Table) {
  using enum TipoDeFonte;
  const PlaybackSchemes webOnly{"http", "https"};
  // "http://h/" is 9 characters.
  const std::string atLimit = "http://h/" + repeat('a', kMaxPlaybackTextLength - 9);
  const std::string pastLimit = atLimit + "a";
  // A two-byte character counts once.
  const std::string wideAtLimit = "http://h/" + [] {
    std::string s;
    for (std::size_t i = 0; i < kMaxPlaybackTextLength - 9; ++i) s += "\xC3\xA9";
    return s;
  }();
  const std::string pathAtLimit = "/" + repeat('p', kMaxPlaybackTextLength - 1);
  // Decoding only shortens, so the decoded path's own limit holds whenever the text's does.
  const std::string fileAtLimit = "file:///" + repeat('p', kMaxPlaybackTextLength - 11) + "%41";

  const std::vector<Case> cases = {
      // Network schemes, any case; the text comes back as it was.
      {"http://srv:8080/live/u/p/1.ts", rede, "http://srv:8080/live/u/p/1.ts"},
      {"HTTPS://Srv.Example/a%20b?x=1#t", rede, "HTTPS://Srv.Example/a%20b?x=1#t"},
      {"rtmp://srv/live/key", rede, "rtmp://srv/live/key"},
      {"RTMPS://srv/live", rede, "RTMPS://srv/live"},
      {"rtsp://cam.local:554/stream", rede, "rtsp://cam.local:554/stream"},
      {"udp://@239.0.0.1:1234", rede, "udp://@239.0.0.1:1234"},
      {"rtp://239.0.0.1:5004", rede, "rtp://239.0.0.1:5004"},
      {"http://[2001:db8::1]:8080/x", rede, "http://[2001:db8::1]:8080/x"},
      {"http://user:pass@srv/x", rede, "http://user:pass@srv/x"},
      // No host, other schemes, no scheme, hosts the parser refuses.
      {"http:///live/1.ts", bloqueada, ""},
      {"rtsp://:554/x", bloqueada, ""},
      {"http:relative/path", bloqueada, ""},
      {"ftp://srv/file.ts", bloqueada, ""},
      {"data:video/mp4;base64,AAAA", bloqueada, ""},
      {"javascript://srv/%0Aalert(1)", bloqueada, ""},
      {"srv/live/1.ts", bloqueada, ""},
      {"http://sr v/x", bloqueada, ""},
      {"http://srv:99999/x", bloqueada, ""},
      {"http://[zz::1]/x", bloqueada, ""},
      {"1http://srv/x", bloqueada, ""},
      // Schemes per caller.
      {"rtmp://srv/live", bloqueada, "", &webOnly},
      {"https://srv/sub.srt", rede, "https://srv/sub.srt", &webOnly},
      // Length limits at their edges.
      {"", bloqueada, ""},
      {atLimit, rede, atLimit},
      {pastLimit, bloqueada, ""},
      {wideAtLimit, rede, wideAtLimit},
      {wideAtLimit + "\xC3\xA9", bloqueada, ""},
      {pathAtLimit, arquivoLocal, pathAtLimit},
      {pathAtLimit + "p", bloqueada, ""},
      {fileAtLimit, arquivoLocal, "/" + repeat('p', kMaxPlaybackTextLength - 11) + "A"},
      {fileAtLimit + "p", bloqueada, ""},
      // Forbidden characters anywhere, and bytes that are no UTF-8.
      {"http://srv/a\nb", bloqueada, ""},
      {"http://srv/a?q=\tx", bloqueada, ""},
      {std::string("http://srv/a\0b", 14), bloqueada, ""},
      {"http://srv/a\x7F", bloqueada, ""},
      {"http://srv/\xC2\x85", bloqueada, ""},       // U+0085
      {"http://srv/\xC2\x9F", bloqueada, ""},       // U+009F
      {"http://srv/x?\xE2\x80\xA8", bloqueada, ""},  // U+2028
      {"http://srv/x#\xE2\x80\xA9", bloqueada, ""},  // U+2029
      {"/home/u/\x1F.mkv", bloqueada, ""},
      {"http://srv/\xC2\xA0ok", rede, "http://srv/\xC2\xA0ok"},  // U+00A0 is allowed
      {"http://srv/\xE2\x80\xAFok", rede, "http://srv/\xE2\x80\xAFok"},
      {"http://srv/\xFF", bloqueada, ""},
      {"http://srv/\xC0\xAF", bloqueada, ""},  // overlong "/"
      {"http://srv/\xED\xA0\x80", bloqueada, ""},  // a surrogate
      // Plain paths.
      {"/home/u/Vídeos/filme.mkv", arquivoLocal, "/home/u/Vídeos/filme.mkv"},
      {"/", arquivoLocal, "/"},
      {"//server/share/f.mkv", bloqueada, ""},
      {"\\\\server\\share\\f.mkv", bloqueada, ""},
      {"/\\server\\share", bloqueada, ""},
      {"\\/server/share", bloqueada, ""},
      {"relative/f.mkv", bloqueada, ""},
      {"./f.mkv", bloqueada, ""},
      // Drive forms: classified as local files (the file test refuses them on Linux).
      {"C:\\Videos\\f.mkv", arquivoLocal, "C:\\Videos\\f.mkv"},
      {"d:/videos/f.mkv", arquivoLocal, "d:/videos/f.mkv"},
      {"C:f.mkv", bloqueada, ""},  // a one-letter scheme
      {"C:", bloqueada, ""},
      {"file:///C:/Videos/f%201.mkv", arquivoLocal, "C:/Videos/f 1.mkv"},
      {"file:/C:\\x.mkv", arquivoLocal, "C:\\x.mkv"},
      // file: forms.
      {"file:///home/u/f%20ilme.mkv", arquivoLocal, "/home/u/f ilme.mkv"},
      {"file://localhost/home/u/f%20ilme.mkv", arquivoLocal, "/home/u/f ilme.mkv"},
      {"FILE://LocalHost/home/u/f%20ilme.mkv", arquivoLocal, "/home/u/f ilme.mkv"},
      {"file:/home/u/f%20ilme.mkv", arquivoLocal, "/home/u/f ilme.mkv"},
      {"file:///home/u/V%C3%ADdeos/a.mkv", arquivoLocal, "/home/u/Vídeos/a.mkv"},
      {"file:///home/u/100%25.mkv", arquivoLocal, "/home/u/100%.mkv"},
      {"file:///a%2Fb", arquivoLocal, "/a/b"},
      {"file://server/share/f.mkv", bloqueada, ""},
      {"file://localhost:8080/f.mkv", bloqueada, ""},
      {"file://user@localhost/f.mkv", bloqueada, ""},
      {"file://@/f.mkv", bloqueada, ""},
      {"file:///f.mkv?x=1", bloqueada, ""},
      {"file:///f.mkv?", bloqueada, ""},
      {"file:///f.mkv#t=10", bloqueada, ""},
      {"file:///f%2.mkv", bloqueada, ""},
      {"file:///f%zz.mkv", bloqueada, ""},
      {"file:///f%", bloqueada, ""},
      {"file:///f%FF.mkv", bloqueada, ""},      // not UTF-8
      {"file:///f%C3.mkv", bloqueada, ""},      // a cut sequence
      {"file:///f%C0%AF.mkv", bloqueada, ""},   // overlong
      {"file:///f%00.mkv", bloqueada, ""},      // decodes to a forbidden character
      {"file:///f%0A.mkv", bloqueada, ""},
      {"file:///f%E2%80%A8.mkv", bloqueada, ""},
      {"file:////server/share/f.mkv", bloqueada, ""},  // a network share once decoded
      {"file:///%2F%2Fserver/f.mkv", bloqueada, ""},
      {"file:relative.mkv", bloqueada, ""},
      {"file:", bloqueada, ""},
      {"file://localhost", bloqueada, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size() > 120 ? c.text.substr(0, 60) + "... (" + std::to_string(c.text.size()) + " bytes)" : c.text);
    const FonteDeReproducao fonte = c.schemes ? checkPlaybackUrl(c.text, *c.schemes) : checkPlaybackUrl(c.text);
    EXPECT_EQ(toString(fonte.tipo()), toString(c.tipo));
    switch (c.tipo) {
      case rede:
        EXPECT_EQ(fonte.url(), c.result);
        EXPECT_EQ(fonte.caminho(), std::nullopt);
        break;
      case arquivoLocal:
        EXPECT_EQ(fonte.caminho(), c.result);
        EXPECT_EQ(fonte.url(), std::nullopt);
        break;
      case bloqueada:
        EXPECT_EQ(fonte, FonteDeReproducao::bloqueada());
        break;
    }
  }
}

TEST(IsSafeLocalPathTest, Table) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/srv/f.mkv", true},       {"C:\\f.mkv", true},   {"z:/f", true},          {"", false},
      {"f.mkv", false},           {"//h/s", false},      {"\\\\h\\s", false},     {"/\\h", false},
      {"/a\tb", false},           {"1:/f", false},       {"C:", false},           {"\xFF", false},
      {"/" + repeat('a', 8191), true}, {"/" + repeat('a', 8192), false},
  };
  for (const auto& [path, safe] : cases) {
    SCOPED_TRACE(path.substr(0, 40));
    EXPECT_EQ(isSafeLocalPath(path), safe);
  }
}

class LocalFileExistsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir.path() / "filme com espaço.mkv";
    narvo::test::writeFile(file, "not really a film");
    folder = dir.path() / "pasta";
    fs::create_directory(folder);
    fs::create_symlink(file, dir.path() / "link-to-file");
    fs::create_symlink(folder, dir.path() / "link-to-folder");
    fs::create_symlink(dir.path() / "gone.mkv", dir.path() / "dangling");
    fs::create_symlink(dir.path() / "loop-b", dir.path() / "loop-a");
    fs::create_symlink(dir.path() / "loop-a", dir.path() / "loop-b");
  }

  narvo::test::TempDir dir;
  fs::path file;
  fs::path folder;
};

TEST_F(LocalFileExistsTest, OnlyExistingRegularFilesByAbsolutePath) {
  const std::string relative = fs::relative(file, fs::current_path()).string();
  ASSERT_TRUE(fs::exists(relative));
  const std::vector<std::pair<std::string, bool>> cases = {
      {file.string(), true},
      {(dir.path() / "link-to-file").string(), true},
      {folder.string(), false},
      {(dir.path() / "link-to-folder").string(), false},
      {(dir.path() / "dangling").string(), false},
      {(dir.path() / "loop-a").string(), false},
      {(dir.path() / "missing.mkv").string(), false},
      {(dir.path() / "filme com espaço.mkv" / "below").string(), false},
      {relative, false},
      {"", false},
      {"C:/Windows/win.ini", false},
      {file.string() + std::string("\0.txt", 5), false},
      {"/dev/null", false},
  };
  for (const auto& [path, exists] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(localFileExists(path), exists);
  }
}

TEST_F(LocalFileExistsTest, IsPlaybackUrlAllowed) {
  // A drive path in the current folder exists as a relative name, and still never plays.
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  fs::create_directories("C:/Videos");
  narvo::test::writeFile("C:/Videos/f.mkv", "x");
  const std::string fileUrl = "file://" + file.string();
  const std::string encodedUrl = "file://localhost" + dir.path().string() + "/filme%20com%20espa%C3%A7o.mkv";
  struct Row {
    std::string text;
    bool withFileTest;
    bool withoutFileTest;
  };
  const std::vector<Row> rows = {
      {"http://srv/live/u/p/1.ts", true, true},
      {file.string(), true, false},
      {fileUrl, true, false},
      {encodedUrl, true, false},
      {(dir.path() / "link-to-file").string(), true, false},
      {folder.string(), false, false},
      {"file://" + folder.string(), false, false},
      {(dir.path() / "dangling").string(), false, false},
      {(dir.path() / "missing.mkv").string(), false, false},
      {"C:/Videos/f.mkv", false, false},
      {"C:\\Videos\\f.mkv", false, false},
      {"file:///C:/Videos/f.mkv", false, false},
      {"ftp://srv/f.mkv", false, false},
      {"", false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(isPlaybackUrlAllowed(r.text, localFileExists), r.withFileTest);
    EXPECT_EQ(isPlaybackUrlAllowed(r.text), r.withoutFileTest);
  }
  fs::current_path(previous);
}

}  // namespace
}  // namespace narvo::playback
