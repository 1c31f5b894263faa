#pragma once
// Picture addresses of the catalogue: TMDB size segments, backdrops and the first usable picture
// of a row. Pure functions; none of them fails. Any thread.
#include <optional>
#include <string>
#include <string_view>

#include "engine/encodable_value.hpp"

namespace narvo::sources {

// The two host names of the TMDB picture service.
inline constexpr std::string_view kTmdbImageHost = "image.tmdb.org";
inline constexpr std::string_view kTmdbMediaHost = "media.themoviedb.org";

// The pixel ratio resizeTmdbImageUrl applies: the application's first view sets it (1 until then).
// Main thread.
void setPictureDevicePixelRatio(double ratio);
double pictureDevicePixelRatio();

// The application's base address, against which "/api/web/image/..." paths are resolved. Main thread.
void setPictureBaseUrl(std::string baseUrl);
const std::string& pictureBaseUrl();

// True when the address contains either TMDB host name.
bool isTmdbImageUrl(std::string_view url);

// The TMDB size that fits `width` logical pixels at `pixelRatio`; other addresses, and width <= 0,
// come back unchanged.
std::string resizeTmdbImageUrl(std::string_view url, double width, double pixelRatio);
std::string resizeTmdbImageUrl(std::string_view url, double width);  // at pictureDevicePixelRatio()

// The w1280 form of a TMDB image-host address; others unchanged.
std::string largeTmdbBackdropUrl(std::string_view url);

// The backdrop address of a trending entry, from its backdrop path; none when absent or empty.
std::optional<std::string> trendingBackdropUrl(const std::optional<std::string>& backdropPath);

// The first usable picture among `value` (a list, or one value taken as a one-element list).
// Non-text elements are skipped. baseUrl resolves "/api/web/image/..." paths.
std::optional<std::string> firstUsableImageUrl(const engine::EncodableValue& value, std::string_view baseUrl);
std::optional<std::string> firstUsableImageUrl(const engine::EncodableValue& value);  // pictureBaseUrl()

// Replaces the first "/t/p/(w\d+|original)/" segment with "/t/p/<size>/"; unchanged without one.
std::string replaceTmdbSizeSegment(std::string_view url, std::string_view size);

}  // namespace narvo::sources
