/*
 * Checks how a title and its series data become one file name that fits on disk. sanitizeFileName
 * does the cleaning: it removes characters, marks reserved device names and cuts to a limit in
 * code points and one in bytes. downloadFileName puts the episode label in front where there is a
 * series and adds an extension, which downloadFileExtension limits to a fixed set.
 */
#include "app/library/download_file_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace narvo::library {
namespace {

// Counts the bytes that are not UTF-8 continuation bytes, which have the form 10xxxxxx. The three
// bytes e6 98 a0 thus count as one.
std::size_t codePoints(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// The series label needs both the episode type and a series title, so a movie ignores series data
// it happens to carry. A missing season is written as 00.
TEST(DownloadFileName, NamesEpisodesAndMovies) {
  struct Case {
    DownloadNameParts item;
    std::string expected;
  };
  const Case cases[] = {
      {{"episode", "Pilot", "Harbour", 1, 3, ".MKV"}, "Harbour S01E03 - Pilot.mkv"},
      {{"episode", "Pilot", "Harbour", std::nullopt, 3, "mkv"}, "Harbour S00E03 - Pilot.mkv"},
      {{"episode", "Finale", "Harbour", 2, 12, " ts "}, "Harbour S02E12 - Finale.ts"},
      {{"episode", "Pilot", std::nullopt, 1, 3, "mkv"}, "Pilot.mkv"},
      {{"movie", "A/B: Live?", std::nullopt, std::nullopt, std::nullopt, "avi"}, "AB Live.avi"},
      {{"movie", "Film", std::nullopt, std::nullopt, std::nullopt, "xyz"}, "Film.mp4"},
      {{"movie", "Film", std::nullopt, std::nullopt, std::nullopt, ""}, "Film.mp4"},
      {{"movie", "Film", "Series", 1, 1, "M2TS"}, "Film.m2ts"},
  };
  for (const Case& c : cases) EXPECT_EQ(downloadFileName(c.item), c.expected) << c.item.title;
}

TEST(DownloadFileName, ExtensionsAreKnownVideoTypesOrMp4) {
  for (const char* known : {"mp4", "mkv", "avi", "mov", "wmv", "flv", "webm", "m4v", "ts", "mpg", "mpeg", "mpe", "3gp",
                            "3g2", "m2ts", "mts", "ogv", "divx", "vob", "asf", "rmvb", "rm", "f4v"}) {
    EXPECT_EQ(downloadFileExtension(known), known);
  }
  EXPECT_EQ(downloadFileExtension(" .WebM "), "webm");
  EXPECT_EQ(downloadFileExtension("..mkv"), "mp4");  // only one leading dot goes
  EXPECT_EQ(downloadFileExtension("exe"), "mp4");
  // The whole text must match a known type; starting with one is not enough.
  EXPECT_EQ(downloadFileExtension("mkv/../x"), "mp4");
}

// A reserved device name is recognised by the part before the dot and in any case, so "Com1.part"
// is marked but "console" is not. Tabs and line breaks become blanks, while other control
// characters vanish. Some literals are split because a hex escape takes in every hex digit that
// follows, and "\x07and" would swallow the a.
TEST(SanitizeFileName, CleansTitlesIntoOneSafeName) {
  struct Case {
    std::string title;
    std::string expected;
  };
  const Case cases[] = {
      {"A/B: Live?", "AB Live"},
      {"  . . ..  ", "video"},
      {"", "video"},
      {"..", "video"},
      {"../../etc/passwd", "etcpasswd"},
      {"con", "_con"},
      {"Com1.part", "_Com1.part"},
      {"LPT9", "_LPT9"},
      {"console", "console"},
      {"com0", "com0"},
      {"tab\there\nand\rthere", "tab here and there"},
      {"bell\x07" "and\x7f" "del", "bellanddel"},
      {"c1\xc2\x85" "control", "c1control"},
      {"zero\xe2\x80\x8bwidth\xe2\x80\xaemark\xef\xbb\xbf", "zerowidthmark"},
      {"many    spaces\xc2\xa0\xc2\xa0here", "many spaces here"},
      {"<>:\"/\\|?*", "video"},
      {".hidden.", "hidden"},
      {"bad\xff\xfe" "utf8", "badutf8"},
      {"Ação Épica", "Ação Épica"},
  };
  for (const Case& c : cases) EXPECT_EQ(sanitizeFileName(c.title), c.expected) << c.title;
}

TEST(SanitizeFileName, CapsCodePointsAndBytes) {
  // ASCII: 120 code points, as before.
  std::string ascii(200, 'a');
  EXPECT_EQ(sanitizeFileName(ascii), std::string(120, 'a'));
  EXPECT_EQ(downloadFileName({"movie", ascii, std::nullopt, std::nullopt, std::nullopt, "mkv"}),
            std::string(120, 'a') + ".mkv");
  // Three-byte code points: 120 of them would be 360 bytes; the cut keeps whole code points.
  std::string cjk;
  for (int i = 0; i < 150; ++i) cjk += "\xe6\x98\xa0";  // 映
  std::string cut = sanitizeFileName(cjk);
  EXPECT_LE(cut.size(), kMaxFileNameBytes);
  EXPECT_EQ(cut.size() % 3, 0u);
  // 66 code points take 198 bytes and a 67th would make 201, so here the byte limit cuts long
  // before the 120 code points.
  EXPECT_EQ(codePoints(cut), 66u);
  // Four-byte emoji mixed with ASCII: never a split sequence.
  std::string mixed;
  for (int i = 0; i < 100; ++i) mixed += "x\xf0\x9f\x8e\xac";
  std::string m = sanitizeFileName(mixed);
  EXPECT_LE(m.size(), kMaxFileNameBytes);
  EXPECT_EQ(sanitizeFileName(m), m);  // still valid UTF-8, so nothing is dropped again
  // The whole partial name stays below NAME_MAX with an id prefix.
  std::string name = downloadFileName({"movie", cjk, std::nullopt, std::nullopt, std::nullopt, "mkv"});
  // The sum is 21 for the prefix, 198 + 4 for the name and 8 for the suffix, 231 in all.
  EXPECT_LT(std::string("12345678901234567890_").size() + name.size() + std::string(".parcial").size(), 255u);
}

TEST(SanitizeFileName, TheReservedNameMarkStaysWithinTheCaps) {
  // A reserved device name cut at the caps: the "_" in front must not push it past them.
  const std::string longAscii = "con." + std::string(300, 'a');
  std::string longCjk = "CON.";
  for (int i = 0; i < 150; ++i) longCjk += "\xe6\x98\xa0";
  // With "_" in front this is 121 code points, and cutting it to 120 removes the x and exposes the
  // dot. The trailing dot therefore has to be trimmed after the cut as well.
  const std::string dotAtTheCut = "con." + std::string(114, 'a') + ".x";  // 120 code points
  for (const std::string& title : {longAscii, longCjk, dotAtTheCut}) {
    const std::string name = sanitizeFileName(title);
    EXPECT_EQ(name.front(), '_') << name;
    EXPECT_LE(name.size(), kMaxFileNameBytes) << name;
    EXPECT_LE(codePoints(name), 120u) << name;
    EXPECT_NE(name.back(), '.') << name;
    // The marked name is no longer a reserved one, so a second pass must not add another "_".
    EXPECT_EQ(sanitizeFileName(name), name);
  }
}

}  // namespace
}  // namespace narvo::library
