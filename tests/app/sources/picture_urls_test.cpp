/*
 * Checks how picture addresses are chosen and rewritten: TMDB sizes picked by width, backdrops
 * enlarged, and the first usable address taken from a loosely typed value. The shorter call forms
 * rely on a pixel ratio and a base address that outlive the call, so tests that change them set
 * them back at the end.
 */
#include "app/sources/picture_urls.hpp"

#include <gtest/gtest.h>

namespace narvo::sources {
namespace {

using engine::EncodableList;
using engine::EncodableValue;

const std::string kPoster = "https://image.tmdb.org/t/p/original/abc.jpg";

TEST(PictureUrls, TmdbSizeByPhysicalWidth) {
  struct Case {
    double width, ratio;
    std::string size;
  };
  // Width times ratio decides, with inclusive upper bounds: 60 x 2 = 120 still gives w92 and 121
  // gives w154. A bound may exceed the size's own width, as 360 maps to w342. Large products stop
  // at w780, here 1920 x 2 = 3840.
  const Case cases[] = {{60, 2, "w92"},   {120, 1, "w92"},  {121, 1, "w154"}, {200, 1, "w154"},
                        {130, 2, "w185"}, {360, 1, "w342"}, {361, 1, "w500"}, {560, 1, "w500"},
                        {561, 1, "w780"}, {1920, 2, "w780"}};
  for (const auto& c : cases) {
    EXPECT_EQ(resizeTmdbImageUrl(kPoster, c.width, c.ratio), "https://image.tmdb.org/t/p/" + c.size + "/abc.jpg")
        << c.width << "x" << c.ratio;
  }
}

TEST(PictureUrls, ResizeLeavesOtherAddressesAndOnlyTouchesFirstSegment) {
  // A width of zero or less gives no size to choose, so the address comes back unchanged.
  EXPECT_EQ(resizeTmdbImageUrl(kPoster, 0, 1), kPoster);
  EXPECT_EQ(resizeTmdbImageUrl(kPoster, -5, 1), kPoster);
  const std::string other = "https://cdn.example.com/t/p/original/x.jpg";
  EXPECT_EQ(resizeTmdbImageUrl(other, 300, 1), other);
  // The media host counts as TMDB but is not resized.
  const std::string media = "https://media.themoviedb.org/t/p/w500/x.jpg";
  EXPECT_TRUE(isTmdbImageUrl(media));
  EXPECT_EQ(resizeTmdbImageUrl(media, 100, 1), media);
  // A width of 100 selects w92 for the leading size; the later /t/p/ belongs to the file's path
  // and must survive.
  EXPECT_EQ(resizeTmdbImageUrl("https://image.tmdb.org/t/p/w500/a/t/p/w92/b.jpg", 100, 1),
            "https://image.tmdb.org/t/p/w92/a/t/p/w92/b.jpg");
  EXPECT_EQ(resizeTmdbImageUrl("https://image.tmdb.org/logo.png", 100, 1), "https://image.tmdb.org/logo.png");
  EXPECT_FALSE(isTmdbImageUrl(other));

  setPictureDevicePixelRatio(2);
  // Without a ratio argument the stored one applies: 130 x 2 = 260 gives w185, whereas a ratio of
  // 1 would give w154.
  EXPECT_EQ(resizeTmdbImageUrl(kPoster, 130), "https://image.tmdb.org/t/p/w185/abc.jpg");
  setPictureDevicePixelRatio(1);
}

TEST(PictureUrls, LargeBackdropOnlyForTheImageHost) {
  EXPECT_EQ(largeTmdbBackdropUrl("https://image.tmdb.org/t/p/w300/b.jpg"), "https://image.tmdb.org/t/p/w1280/b.jpg");
  EXPECT_EQ(largeTmdbBackdropUrl("https://media.themoviedb.org/t/p/w300/b.jpg"),
            "https://media.themoviedb.org/t/p/w300/b.jpg");
  // The host must be TMDB's, not merely appear in the address.
  EXPECT_EQ(largeTmdbBackdropUrl("https://evil.example/image.tmdb.org/t/p/w300/b.jpg"),
            "https://evil.example/image.tmdb.org/t/p/w300/b.jpg");
  EXPECT_EQ(largeTmdbBackdropUrl("not a url"), "not a url");
}

TEST(PictureUrls, TrendingBackdrop) {
  EXPECT_EQ(trendingBackdropUrl(std::nullopt), std::nullopt);
  EXPECT_EQ(trendingBackdropUrl(std::string()), std::nullopt);
  // The panel's own image path is returned without a base, and must be recognised before the rule
  // that treats a leading slash as a TMDB path.
  EXPECT_EQ(trendingBackdropUrl(std::string("/api/web/image/7")), "/api/web/image/7");
  // The scheme is matched regardless of case, and the address keeps its spelling.
  EXPECT_EQ(trendingBackdropUrl(std::string("HTTP://cdn.example/b.jpg")), "HTTP://cdn.example/b.jpg");
  EXPECT_EQ(trendingBackdropUrl(std::string("/b.jpg")), "https://image.tmdb.org/t/p/w1280/b.jpg");
}

TEST(PictureUrls, FirstUsableImageUrlTable) {
  const std::string base = "https://panel.example.com/app";
  struct Case {
    const char* name;
    EncodableValue value;
    std::optional<std::string> expected;
  };
  // Web image paths attach to the base's origin, so its /app part is dropped. An address starting
  // with two slashes must be rejected before the single-slash TMDB rule could claim it. In a list,
  // numbers, blanks and unusable schemes are passed over until an entry fits.
  const Case cases[] = {
      {"null", EncodableValue(), std::nullopt},
      {"single text", EncodableValue("https://cdn.example/p.png"), "https://cdn.example/p.png"},
      {"trimmed", EncodableValue("  http://cdn.example/p.png \n"), "http://cdn.example/p.png"},
      {"web image path", EncodableValue("/api/web/image/42"), "https://panel.example.com/api/web/image/42"},
      {"tmdb path", EncodableValue("/abc.jpg"), "https://image.tmdb.org/t/p/w1280/abc.jpg"},
      {"protocol-relative skipped", EncodableValue("//cdn.example/p.png"), std::nullopt},
      {"ftp skipped", EncodableValue("ftp://cdn.example/p.png"), std::nullopt},
      {"no host skipped", EncodableValue("http:///p.png"), std::nullopt},
      {"relative skipped", EncodableValue("p.png"), std::nullopt},
      {"list walks past unusable", EncodableValue(EncodableList{EncodableValue(int64_t{3}), EncodableValue("  "),
                                                                EncodableValue("ftp://x/y"), EncodableValue("https://b/c")}),
       "https://b/c"},
      {"list order wins", EncodableValue(EncodableList{EncodableValue("https://a/1"), EncodableValue("/x.jpg")}),
       "https://a/1"},
      {"empty list", EncodableValue(EncodableList{}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(firstUsableImageUrl(c.value, base), c.expected) << c.name;

  setPictureBaseUrl("http://127.0.0.1:8080/");
  // Uses the stored base: the port is kept and its trailing slash is not doubled.
  EXPECT_EQ(firstUsableImageUrl(EncodableValue("/api/web/image/1")), "http://127.0.0.1:8080/api/web/image/1");
  setPictureBaseUrl("");
}

}  // namespace
}  // namespace narvo::sources
