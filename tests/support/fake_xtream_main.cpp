// narvo-fake-xtream: the test suite's Xtream-style server as a program, for benchmarks, the demo
// run and looking at screens against a known catalogue. Prints "listening <base URL>" (and
// "images <base URL>" with --image-host) and serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "tests/support/fake_xtream_server.hpp"
#include "tests/support/screenshot.hpp"

namespace {

// Set in the signal handler and polled by main's loop, so the servers are stopped from normal code
// and not from inside the handler.
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

void usage(FILE* to) {
  std::fprintf(to,
               "usage: narvo-fake-xtream [options]\n"
               "Serves a generated Xtream-style catalogue on 127.0.0.1.\n\n"
               "  --port N                 port to listen on (default 0: any free port)\n"
               "  --seed N                 seed of the generated catalogue (default 1)\n"
               "  --live N, --vod N, --series N\n"
               "                           rows of each list (up to 250000; default 40, 120, 30)\n"
               "  --live-categories N, --vod-categories N, --series-categories N\n"
               "                           categories of each kind (default 6, 8, 5)\n"
               "  --adult-categories N     the last N categories of each kind are adult ones (default 0)\n"
               "  --guide-programmes N     programmes in /xmltv.php, generated while sent (default 200)\n"
               "  --guide-start UNIX       Unix time of the guide's first slot (default 2026-12-16 00:00 UTC)\n"
               "  --media-bytes N          size of each movie and episode file (default 96256)\n"
               "  --account USER:PASS[:STATUS[:AUTH]]\n"
               "                           an account (STATUS Active, Expired, Banned, Disabled; AUTH\n"
               "                           number, text or boolean); repeatable; default user:pass\n"
               "  --fault TARGET[@USER]=SPEC\n"
               "                           a fault for a player_api action (\"login\" for none) or a\n"
               "                           path prefix (\"/xmltv.php\"), for every account or USER's;\n"
               "                           TARGET may be empty (all requests)\n"
               "                           SPEC is a comma list of: status:N html slow-head:MS\n"
               "                           slow-body:BYTES:MS cut:N stall:N gzip redirect:N bom\n"
               "                           json-in-string html-around control-chars trailing-commas\n"
               "                           damaged-records\n"
               "  --media FILE             serve this file as every movie and episode\n"
               "  --live-media FILE        send this MPEG-TS recording, looped, on every live channel\n"
               "  --image-host             serve posters, backdrops and logos from a second loopback\n"
               "                           port (pictures drawn from the address) and point the\n"
               "                           catalogue's picture addresses at it\n"
               "  --image-port N           the picture host's port (default 0: any free port)\n"
               "  --log                    print every request target to stderr (pictures as\n"
               "                           \"picture GET <path>\")\n"
               "  --help                   this text\n");
}

// Reads leading digits and reports no error: "40" gives 40, "12x" gives 12 and "abc" gives 0.
std::size_t number(const char* text) { return std::strtoull(text, nullptr, 10); }

// A picture for an address: a vertical gradient between two colours taken from the path, shaped
// as a logo (square), a backdrop (16:9) or a poster (2:3). Made once per path.
class PictureHost {
 public:
  // The prefix "/" matches whatever path is asked for, so no picture address is ever missing. The
  // handler captures `this`, so the painter has to outlive the last request.
  void install(narvo::test::LoopbackServer& server) {
    server.onPrefix("GET", "/", [this](const narvo::test::RecordedRequest& r) {
      return narvo::test::ScriptedReply{.body = pictureFor(r.path), .contentType = "image/png"};
    });
  }

 private:
  std::string pictureFor(const std::string& path) {
    // The lock is held while the picture is drawn, so a second request for the same path waits and
    // finds it finished. Requests for other paths wait as well.
    std::lock_guard lock(mutex_);
    // The entry is added empty and filled in further down. `fresh` tells a new path from one
    // already drawn, so a single lookup serves both cases.
    auto [it, fresh] = made_.try_emplace(path);
    if (!fresh) return it->second;
    // Mixes the path's bytes into 64 bits, wrapping on overflow as unsigned arithmetic does.
    // Nothing random goes in, so an address has the same colours in every run and screenshots can
    // be compared.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : path) h = (h ^ c) * 1099511628211ull;
    bool logo = path.find("/logos/") != std::string::npos, backdrop = path.find("/backdrop/") != std::string::npos;
    // A logo is 160x160, a backdrop 640x360 and anything else a 240x360 poster. A path with both
    // markers counts as a logo.
    int width = logo ? 160 : backdrop ? 640 : 240, height = logo ? 160 : 360;
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    // Rows may be padded at the end, so a row's start is found with the stride and not with width
    // * 3.
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    // Picks one byte of the hash as a colour value: shifts 0, 8 and 16 give the top colour, 24, 32
    // and 40 the bottom one.
    auto channel = [&](int shift) { return static_cast<int>((h >> shift) & 0xFF); };
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        guchar* p = pixels + y * stride + x * 3;
        // Weighs the top colour by the rows left below and the bottom colour, cut to a third, by
        // the rows passed. With 200 at the top, 90 at the bottom and height 360, row 180 gives
        // (200 * 180 + 30 * 180) / 360 = 115. The weights add up to the height, so the result
        // stays within 0 to 255.
        for (int c = 0; c < 3; ++c) p[c] = static_cast<guchar>((channel(c * 8) * (height - y) + channel(24 + c * 8) / 3 * y) / height);
      }
    }
    // Stored while the lock is still held, so no other request can see the empty entry.
    it->second = narvo::test::encodedPixbuf(pixbuf, "png");
    g_object_unref(pixbuf);
    return it->second;
  }

  std::mutex mutex_;
  std::map<std::string, std::string> made_;
};

}  // namespace

int main(int argc, char** argv) {
  using narvo::test::FakeXtreamServer;
  FakeXtreamServer::Options options;
  // A --fault as typed, cut into its three pieces. These are kept until the options are all read,
  // because faults are set on the server and it is built from the finished options.
  struct FaultArg {
    std::string target, user, option;
  };
  std::vector<FaultArg> faults;
  bool log = false, imageHost = false;
  std::string mediaFile, liveMediaFile;
  int imagePort = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Moves the loop's `i` on to the value, so each option calls it once. A missing value ends the
    // program with status 2, as other bad arguments do.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "narvo-fake-xtream: %s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      usage(stdout);
      return 0;
    } else if (arg == "--port") options.port = static_cast<int>(number(value()));
    else if (arg == "--seed") options.seed = number(value());
    else if (arg == "--live") options.liveRows = number(value());
    else if (arg == "--vod") options.vodRows = number(value());
    else if (arg == "--series") options.seriesRows = number(value());
    else if (arg == "--live-categories") options.liveCategories = static_cast<int>(number(value()));
    else if (arg == "--vod-categories") options.vodCategories = static_cast<int>(number(value()));
    else if (arg == "--series-categories") options.seriesCategories = static_cast<int>(number(value()));
    else if (arg == "--adult-categories") options.adultCategories = static_cast<int>(number(value()));
    else if (arg == "--guide-programmes") options.guideProgrammes = number(value());
    else if (arg == "--guide-start") options.guideStart = static_cast<std::int64_t>(number(value()));
    else if (arg == "--media-bytes") options.mediaBytes = number(value());
    else if (arg == "--log") log = true;
    else if (arg == "--image-host") imageHost = true;
    else if (arg == "--image-port") imagePort = static_cast<int>(number(value()));
    else if (arg == "--media") mediaFile = value();
    else if (arg == "--live-media") liveMediaFile = value();
    else if (arg == "--account") {
      std::string option = value();
      narvo::test::FakeAccount account;
      std::vector<std::string> parts;
      // Cuts at every colon and keeps empty pieces: "user:pass:Expired:text" gives four parts,
      // "user:" gives two with an empty password. A password therefore cannot contain a colon, and
      // parts after the fourth are ignored.
      for (std::size_t start = 0;;) {
        std::size_t end = option.find(':', start);
        parts.push_back(option.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
      if (parts.size() < 2) {
        std::fprintf(stderr, "narvo-fake-xtream: --account USER:PASS[:STATUS[:AUTH]]\n");
        return 2;
      }
      account.username = parts[0];
      account.password = parts[1];
      // A part that was left out keeps the default that FakeAccount sets for it.
      if (parts.size() > 2) account.status = parts[2];
      // Any word other than "text" or "boolean" is taken as the number form, without an error.
      if (parts.size() > 3)
        account.auth = parts[3] == "text"      ? narvo::test::AuthForm::text
                       : parts[3] == "boolean" ? narvo::test::AuthForm::boolean
                                               : narvo::test::AuthForm::number;
      options.accounts.push_back(account);
    } else if (arg == "--fault") {
      std::string option = value();
      // The first "=" divides target from spec, so a later one stays in the spec.
      // "/xmltv.php@user=status:503" becomes target "/xmltv.php", user "user" and spec
      // "status:503".
      std::size_t eq = option.find('=');
      if (eq == std::string::npos) {
        std::fprintf(stderr, "narvo-fake-xtream: --fault TARGET=SPEC\n");
        return 2;
      }
      std::string target = option.substr(0, eq);
      std::size_t at = target.find('@');
      // Without an "@", `at` is npos and substr(0, at) takes the whole target, while the user
      // stays empty.
      faults.push_back({target.substr(0, at), at == std::string::npos ? "" : target.substr(at + 1), option.substr(eq + 1)});
    } else {
      std::fprintf(stderr, "narvo-fake-xtream: unknown option %s\n", arg.c_str());
      usage(stderr);
      return 2;
    }
  }

  try {
    std::unique_ptr<narvo::test::LoopbackServer> pictures;
    PictureHost painter;
    if (imageHost) {
      // The picture host starts first, because its port may be known only once it listens and the
      // catalogue server needs the address in its options when it is built.
      pictures = std::make_unique<narvo::test::LoopbackServer>(imagePort);
      painter.install(*pictures);
      options.imageBase = pictures->baseUrl();
    }
    FakeXtreamServer server(options);
    for (const auto& f : faults) server.setFault(f.target, narvo::test::parseFakeFault(f.option), f.user);
    if (!mediaFile.empty()) {
      std::ifstream in(mediaFile, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      // `!in` catches a file that could not be opened, the second test one that opened but gave no
      // bytes. The exception is caught below and ends the program with status 1.
      if (!in || bytes.str().empty()) throw std::runtime_error("cannot read " + mediaFile);
      server.setMedia(bytes.str());
    }
    if (!liveMediaFile.empty()) {
      std::ifstream in(liveMediaFile, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      if (!in) throw std::runtime_error("cannot read " + liveMediaFile);
      server.setLiveMedia(bytes.str());
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Printed after the faults and media are set, so whoever waits for this line meets the
    // finished server. The "images" line comes second and only with a picture host.
    std::printf("listening %s\n", server.baseUrl().c_str());
    if (pictures) std::printf("images %s\n", pictures->baseUrl().c_str());
    std::fflush(stdout);
    // Each server keeps a request list of its own, so each needs its own mark of how far it has
    // been printed.
    std::size_t shown = 0, picturesShown = 0;
    while (!stopRequested) {
      ::usleep(50 * 1000);
      if (log) {
        auto requests = server.requests();
        for (; shown < requests.size(); ++shown)
          std::fprintf(stderr, "%s %s [%s]\n", requests[shown].method.c_str(), requests[shown].target.c_str(),
                       requests[shown].header("user-agent").c_str());
        if (pictures) {
          // Pictures are printed after the catalogue requests of the same pass, so the order of
          // lines across the two servers is not the order of arrival.
          auto asked = pictures->requests();
          for (; picturesShown < asked.size(); ++picturesShown)
            std::fprintf(stderr, "picture %s %s\n", asked[picturesShown].method.c_str(), asked[picturesShown].path.c_str());
        }
      }
    }
    // Both servers are stopped by hand before the block ends. The painter is declared after
    // `pictures` and so destroyed before it, while the picture handlers still point to the
    // painter.
    server.stop();
    if (pictures) pictures->stop();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "narvo-fake-xtream: %s\n", e.what());
    return 1;
  }
  return 0;
}
