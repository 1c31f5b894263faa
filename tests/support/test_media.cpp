/*
 * Builds small media files by running ffmpeg on its own generated pictures and tones, so no input
 * file is needed beyond the subtitles written here. Each maker joins argument lists from the
 * helpers, inputs first and then stream choice and codecs, and hands them to runFfmpeg, which adds
 * the common options and the output path. The target folder must exist beforehand, and file names
 * are fixed, so a second call of the same maker on one folder replaces the first result.
 */
#include "tests/support/test_media.hpp"

#include <cstdio>
#include <fstream>
#include <vector>

#include "tests/support/process.hpp"

namespace narvo::test {

namespace {

// Blocks for up to 120 s. Success needs exit status 0 and the output in place; an empty status
// compares unequal to 0 and is printed as -1. The -y option keeps ffmpeg from stopping over a file
// that already exists.
bool runFfmpeg(std::vector<std::string> args, const std::filesystem::path& output) {
  std::vector<std::string> argv{"ffmpeg", "-hide_banner", "-loglevel", "error", "-y"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back(output.string());
  ChildProcess ffmpeg(argv);
  const std::optional<int> status = ffmpeg.waitFor(std::chrono::seconds(120));
  if (status == 0 && std::filesystem::exists(output)) return true;
  std::fprintf(stderr, "ffmpeg failed (%d): %s\n", status.value_or(-1), ffmpeg.stderrText().c_str());
  return false;
}

std::vector<std::string> picture(int seconds) {
  return {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=" + std::to_string(seconds)};
}
std::vector<std::string> tone(int frequency, int seconds) {
  return {"-f", "lavfi", "-i", "sine=frequency=" + std::to_string(frequency) + ":duration=" + std::to_string(seconds)};
}
// A keyframe comes at least every 25 frames, which is one second at the 25 fps of the pictures
// here, so seeks and segment cuts have close points to land on.
std::vector<std::string> videoCodec() { return {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"}; }

// Appends the lists from left to right. The order matters: ffmpeg numbers inputs as they appear
// and applies options to the file that follows them, so all inputs go before the output options.
template <class... Parts>
std::vector<std::string> join(Parts... parts) {
  std::vector<std::string> out;
  (out.insert(out.end(), parts.begin(), parts.end()), ...);
  return out;
}

}  // namespace

std::optional<std::filesystem::path> makeTestMkv(const std::filesystem::path& dir, int seconds, const std::string& subtitle) {
  const std::filesystem::path srt = dir / "legendas.srt";
  {
    std::ofstream out(srt);
    // The end time needs two digits of seconds: for 10, 100 + 10 is "110" and substr(1) leaves
    // "10", giving 00:00:10,000; for 5 it gives "05". From 60 s on, a fixed 00:59:59,000 is used,
    // which outlasts any file shorter than an hour.
    out << "1\n00:00:00,000 --> 00:" << (seconds >= 60 ? "59" : "00") << ":" << (seconds >= 60 ? "59" : std::to_string(100 + seconds).substr(1))
        << ",000\n" << subtitle << "\n\n";
  }
  const std::filesystem::path file = dir / "teste.mkv";
  // Inputs are 0 the picture, 1 the 440 Hz tone, 2 the 880 Hz tone and 3 the subtitles. The
  // explicit maps keep both tones, since ffmpeg by default picks just one audio stream; their
  // order also decides which track s:a:0 and s:a:1 name in the metadata.
  const std::vector<std::string> args = join(
      picture(seconds), tone(440, seconds), tone(880, seconds), std::vector<std::string>{"-i", srt.string()},
      std::vector<std::string>{"-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s"}, videoCodec(),
      std::vector<std::string>{"-c:a", "aac", "-c:s", "srt",
                               "-metadata:s:a:0", "language=por", "-metadata:s:a:0", "title=Português",
                               "-metadata:s:a:1", "language=eng", "-metadata:s:a:1", "title=English",
                               "-metadata:s:s:0", "language=por", "-metadata:s:s:0", "title=Legendas"});
  if (!runFfmpeg(args, file)) return std::nullopt;
  return file;
}

std::optional<std::filesystem::path> makeTwoSubtitleMkv(const std::filesystem::path& dir, int seconds) {
  // Writes one subtitle file and returns its path. The stream is closed when the lambda returns,
  // so the text is on disk before ffmpeg starts.
  auto cues = [&](const std::string& name, const std::string& text) {
    const std::filesystem::path srt = dir / name;
    std::ofstream out(srt);
    auto at = [](int ms) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
      return std::string(buf);
    };
    // Cues start while n * 2 is below the length: for 40 s, n runs from 0 to 19 and the last cue
    // spans 00:00:38,000 to 00:00:39,900. SubRip numbers start at 1, while the number in the text
    // starts at 0.
    for (int n = 0; n * 2 < seconds; ++n)
      out << n + 1 << "\n" << at(n * 2000) << " --> " << at(n * 2000 + 1900) << "\n" << text << " " << n << "\n\n";
    return srt.string();
  };
  const std::filesystem::path file = dir / "duas_legendas.mkv";
  const std::vector<std::string> args = join(
      std::vector<std::string>{"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=" + std::to_string(seconds)},
      tone(440, seconds), std::vector<std::string>{"-i", cues("por.srt", "Legenda"), "-i", cues("eng.srt", "English")},
      std::vector<std::string>{"-map", "0:v", "-map", "1:a", "-map", "2:s", "-map", "3:s"}, videoCodec(),
      std::vector<std::string>{"-c:a", "aac", "-c:s", "srt", "-metadata:s:s:0", "language=por", "-metadata:s:s:0",
                               "title=Português", "-metadata:s:s:1", "language=eng", "-metadata:s:s:1", "title=English"});
  if (!runFfmpeg(args, file)) return std::nullopt;
  return file;
}

std::optional<std::filesystem::path> makeTestMp4(const std::filesystem::path& dir, int seconds) {
  const std::filesystem::path file = dir / "teste.mp4";
  // With faststart the index is moved ahead of the media data, so a player can open the file
  // without reading its end.
  const std::vector<std::string> args = join(picture(seconds), tone(440, seconds), videoCodec(),
                                             std::vector<std::string>{"-c:a", "aac", "-movflags", "+faststart"});
  if (!runFfmpeg(args, file)) return std::nullopt;
  return file;
}

std::optional<std::filesystem::path> makeTestTs(const std::filesystem::path& dir, int seconds) {
  const std::filesystem::path file = dir / "teste.ts";
  const std::vector<std::string> args =
      join(picture(seconds), tone(440, seconds), videoCodec(), std::vector<std::string>{"-c:a", "aac", "-f", "mpegts"});
  if (!runFfmpeg(args, file)) return std::nullopt;
  return file;
}

std::optional<std::filesystem::path> makeTestAvi(const std::filesystem::path& dir, int seconds) {
  const std::filesystem::path file = dir / "teste.avi";
  const std::vector<std::string> args = join(picture(seconds), tone(440, seconds),
                                             std::vector<std::string>{"-c:v", "mpeg4", "-q:v", "5", "-g", "25", "-c:a", "libmp3lame"});
  if (!runFfmpeg(args, file)) return std::nullopt;
  return file;
}

std::optional<std::filesystem::path> makeTestHls(const std::filesystem::path& dir, int seconds) {
  const std::filesystem::path folder = dir / "hls";
  // ffmpeg does not create the folder for the playlist and segments itself.
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "index.m3u8";
  // Segments are cut at keyframes, so the one-second keyframe spacing is what lets them keep to 2
  // s. They are named seg000.ts, seg001.ts and so on, beside the playlist.
  const std::vector<std::string> args = join(
      picture(seconds), tone(440, seconds), videoCodec(),
      std::vector<std::string>{"-c:a", "aac", "-f", "hls", "-hls_time", "2", "-hls_playlist_type", "vod",
                               "-hls_segment_filename", (folder / "seg%03d.ts").string()});
  if (!runFfmpeg(args, file)) return std::nullopt;
  return file;
}

}  // namespace narvo::test
