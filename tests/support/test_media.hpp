#pragma once
// Small media files made at test time with the ffmpeg program (scripts/install-deps.sh), so
// tests play real containers without shipping any.
#include <filesystem>
#include <optional>
#include <string>

namespace narvo::test {

// A 320x240 test picture at 25 fps for `seconds`, two audio tracks ("Português"/por at
// 440 Hz, "English"/eng at 880 Hz) and one SubRip track ("Legendas"/por) whose single line
// `subtitle` lasts the whole file. Nullopt (and a message on stderr) when ffmpeg fails.
std::optional<std::filesystem::path> makeTestMkv(const std::filesystem::path& dir, int seconds = 10,
                                                 const std::string& subtitle = "Legenda de teste");
// A 640x360 picture with one tone and two SubRip tracks, "Português"/por then "English"/eng,
// each with a cue every 2 s: "Legenda <n>" and "English <n>" from n·2 s to n·2 s + 1.9 s.
std::optional<std::filesystem::path> makeTwoSubtitleMkv(const std::filesystem::path& dir, int seconds = 40);
// A single-track MP4 (picture and one tone), for open-time measurements.
std::optional<std::filesystem::path> makeTestMp4(const std::filesystem::path& dir, int seconds = 10);
// The same as one MPEG-TS file, as a live channel sends it.
std::optional<std::filesystem::path> makeTestTs(const std::filesystem::path& dir, int seconds = 10);
// An AVI of the kind older panels serve (MPEG-4 part 2 picture, MP3 tone), 320x240 at 25 fps.
std::optional<std::filesystem::path> makeTestAvi(const std::filesystem::path& dir, int seconds = 10);
// A VOD HLS playlist "index.m3u8" with 2 s MPEG-TS segments, in dir/hls.
std::optional<std::filesystem::path> makeTestHls(const std::filesystem::path& dir, int seconds = 10);

}  // namespace narvo::test
