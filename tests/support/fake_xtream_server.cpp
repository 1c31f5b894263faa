#include "tests/support/fake_xtream_server.hpp"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "tests/support/gzip.hpp"

namespace narvo::test {

namespace {

// All generated dates count from this fixed moment instead of the clock, so two runs with the same
// options give the same bytes.
constexpr std::int64_t kBaseTime = 1797379200;  // 2026-12-16 00:00:00 UTC

// Neighbouring inputs give unrelated outputs, which lets h() feed in plain row numbers. The steps
// are invertible, so two different inputs cannot collide before the caller takes a remainder.
std::uint64_t mix(std::uint64_t x) {  // splitmix64
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::string lowerCase(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // plain char can hold for bytes from 0x80 up.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// PHP's json_encode: "\/" for slashes, every non-ASCII character as \uXXXX (surrogate pairs
// above the BMP).
void appendPhpString(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  // Writes one UTF-16 unit as four hex digits, highest digit first; v must fit in 16 bits, so
  // larger code points are split by the caller.
  auto u = [&](std::uint32_t v) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += hex[(v >> shift) & 0xF];
  };
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (c < 0x20) u(c);
          else out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    std::uint32_t cp = c & (len == 4 ? 0x07 : len == 3 ? 0x0F : 0x1F);
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      u(0xD800 + (cp >> 10));
      u(0xDC00 + (cp & 0x3FF));
    } else {
      u(cp);
    }
  }
  out += '"';
}

// Returns the value with its quotes already on, so callers must not add their own around it.
std::string php(std::string_view s) {
  std::string out;
  appendPhpString(out, s);
  return out;
}

std::string base64(std::string_view in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Whole groups of three bytes become four characters; writing the test as i + 2 < size, not size
  // - 2, keeps an empty input from wrapping round.
  for (; i + 2 < in.size(); i += 3) {
    std::uint32_t v = (std::uint8_t(in[i]) << 16) | (std::uint8_t(in[i + 1]) << 8) | std::uint8_t(in[i + 2]);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
  }
  // One byte left over gives two characters and two pads: "M" is 0x4D, shifted to 0x4D0000, which
  // yields indexes 19 and 16 and so "TQ==". Two bytes left give three characters and one pad, and
  // none left adds nothing.
  if (i + 1 == in.size()) {
    std::uint32_t v = std::uint8_t(in[i]) << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    std::uint32_t v = (std::uint8_t(in[i]) << 16) | (std::uint8_t(in[i + 1]) << 8);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

// Formats in UTC whatever the machine's time zone. The pattern's result must fit in 64 bytes with
// its terminator, since the return value of strftime is not looked at; the longest pattern used
// here gives 19 characters.
std::string formatTime(std::int64_t t, const char* pattern) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, pattern, &tm);
  return buf;
}

const char* const kWords[] = {"Coração", "Sertão", "Missão", "Último", "Ônibus", "Águia", "Lágrimas", "Cidade",
                              "Noite", "Memórias", "Verão", "Inverno", "Céu", "Pássaro", "Estação", "Fênix",
                              "Tubarão", "Jardim", "Mañana", "Über", "Maçã", "Ilha", "Caminho", "Sombra"};
constexpr std::size_t kWordCount = sizeof kWords / sizeof *kWords;

const char* const kLiveCategories[] = {"Notícias", "Esportes", "Infantil", "Documentários", "Música", "Variedades",
                                       "Filmes 24h", "Religião"};
const char* const kVodCategories[] = {"Ação", "Comédia", "Drama", "Ficção Científica", "Animação", "Suspense",
                                      "Romance", "Terror", "Aventura", "Família", "Lançamentos 2026", "Clássicos"};
const char* const kSeriesCategories[] = {"Séries Brasileiras", "Dramas Coreanos", "Anime", "Comédia", "Policiais",
                                         "Documentários"};

// The numeric values go into h(), so renumbering them would change the generated rows.
enum class Kind { live = 0, vod = 1, series = 2 };

// The generated catalogue: every value a pure function of the seed and the index.
struct Catalogue {
  // A reference, not a copy: the catalogue reads the server's own options_ and must not outlive
  // it.
  const FakeXtreamServer::Options& o;
  // The port really bound, reported by login(); it can differ from the requested one when that was
  // 0.
  int port;

  // Where the pictures are: the options' image host, or the named one that never answers.
  std::string pictureHost(const char* unreachable) const { return o.imageBase.empty() ? unreachable : o.imageBase; }
  // At least 1, even if the options ask for none, because categoryOf() takes a remainder by this
  // number.
  int categoryCount(Kind k) const {
    int n = k == Kind::live ? o.liveCategories : k == Kind::vod ? o.vodCategories : o.seriesCategories;
    return std::max(n, 1);
  }
  std::size_t rowCount(Kind k) const {
    std::size_t n = k == Kind::live ? o.liveRows : k == Kind::vod ? o.vodRows : o.seriesRows;
    // The cap bounds the size of a list and the row number that h() shifts into place.
    return std::min<std::size_t>(n, 250000);
  }
  // Separate number ranges keep the ids of the three kinds apart: live starts at 1, vod at 1001,
  // series at 2001. That holds as long as live and vod have at most 1000 categories each.
  static int categoryBase(Kind k) { return k == Kind::live ? 0 : k == Kind::vod ? 1000 : 2000; }
  std::string categoryId(Kind k, int index) const { return std::to_string(categoryBase(k) + index + 1); }
  // Index of the first adult category: the last o.adultCategories of the kind.
  int firstAdultCategory(Kind k) const { return categoryCount(k) - std::clamp(o.adultCategories, 0, categoryCount(k)); }
  // With 8 categories and 2 adult ones the first adult index is 6, so 6 and 7 are adult. The clamp
  // in firstAdultCategory() turns a negative option into none and a too large one into all.
  bool adultCategory(Kind k, int index) const { return index >= firstAdultCategory(k); }
  std::string categoryName(Kind k, int index) const {
    if (adultCategory(k, index)) {
      // Numbered from the second one on: "Adultos XXX", then "Adultos XXX 2".
      const int n = index - firstAdultCategory(k);
      return n ? "Adultos XXX " + std::to_string(n + 1) : "Adultos XXX";
    }
    const char* const* names = k == Kind::live ? kLiveCategories : k == Kind::vod ? kVodCategories : kSeriesCategories;
    std::size_t n = k == Kind::live ? std::size(kLiveCategories)
                    : k == Kind::vod ? std::size(kVodCategories)
                                     : std::size(kSeriesCategories);
    // Past the end of the table the names start again with a round number, which keeps them
    // distinct: with 8 live names, index 8 becomes "Notícias 2".
    std::string name = names[index % n];
    if (index >= static_cast<int>(n)) name += " " + std::to_string(index / n + 1);
    return name;
  }
  // The source of all pseudo-random values of a row. The kind sits in the top byte, the row number
  // above bit 8 and the salt in the low 8 bits, so they do not overlap while salts stay below 256.
  // Salt 0 picks the category, 1 and 2 the title words, 3 the vod rating, 4 the year and 5 the
  // poster number; a new value needs a salt of its own.
  std::uint64_t h(Kind k, std::size_t i, std::uint64_t salt = 0) const {
    return mix(o.seed * 0x100000001B3ull ^ (static_cast<std::uint64_t>(k) << 56) ^ (i << 8) ^ salt);
  }
  // Membership is computed again at each use instead of being stored, so the list filter, adult
  // flag, genre and playlist group cannot disagree.
  int categoryOf(Kind k, std::size_t i) const { return static_cast<int>(h(k, i) % categoryCount(k)); }
  const char* adultFlag(Kind k, std::size_t i) const { return adultCategory(k, categoryOf(k, i)) ? "1" : "0"; }
  std::string title(Kind k, std::size_t i) const {
    // The row number at the end makes titles unique within a kind, since the two words repeat
    // often and may even be the same.
    std::string name = std::string(kWords[h(k, i, 1) % kWordCount]) + " " + kWords[h(k, i, 2) % kWordCount] + " " +
                       std::to_string(i + 1);
    // The clapperboard lies above the BMP and needs a surrogate pair in JSON, the star needs one
    // escape. Row 0 gets both, as 0 is a multiple of 13 and of 17.
    if (i % 13 == 0) name += " 🎬";
    if (i % 17 == 0) name += " ★";
    return name;
  }
  // Row 0 has id 10001. These bases are also what indexOf() subtracts, so the detail calls follow
  // a change made here; ids are looked up per kind, so ranges of different kinds may overlap.
  static std::int64_t liveId(std::size_t i) { return 10001 + static_cast<std::int64_t>(i); }
  static std::int64_t vodId(std::size_t i) { return 200001 + static_cast<std::int64_t>(i); }
  static std::int64_t seriesId(std::size_t i) { return 30001 + static_cast<std::int64_t>(i); }
  // Each series owns a block of ten ids, of which two seasons of three episodes use 1 to 6: series
  // row 2, season 2, episode 3 is 600000 + 20 + 3 + 3 = 600026. More seasons or episodes would
  // soon run into the next series' block.
  static std::string episodeId(std::size_t series, int season, int episode) {
    return std::to_string(600000 + series * 10 + (season - 1) * 3 + episode);
  }

  void categoriesJson(std::string& out, Kind k) const {
    out += '[';
    for (int c = 0; c < categoryCount(k); ++c) {
      if (c) out += ',';
      out += "{\"category_id\":" + php(categoryId(k, c)) + ",\"category_name\":" + php(categoryName(k, c)) +
             ",\"parent_id\":0}";
    }
    out += ']';
  }

  // Numbers and quoted numbers are mixed on purpose of the format: stream_id and category_ids are
  // bare, while added, is_adult and category_id are strings. The remainder in "added" keeps the
  // subtraction, which is unsigned because of i, far above zero.
  void liveRow(std::string& out, std::size_t i) const {
    std::string id = std::to_string(liveId(i)), cat = categoryId(Kind::live, categoryOf(Kind::live, i));
    out += "{\"num\":" + std::to_string(i + 1) + ",\"name\":" + php("BR | " + title(Kind::live, i) + " HD") +
           ",\"stream_type\":\"live\",\"stream_id\":" + id + ",\"stream_icon\":" +
           php(pictureHost("https://img.fake.invalid") + "/logos/" + id + ".png") + ",\"epg_channel_id\":" + php("ch" + id + ".fake") +
           ",\"added\":\"" + std::to_string(kBaseTime - 86400 * (i % 900)) + "\",\"is_adult\":\"" +
           adultFlag(Kind::live, i) + "\",\"category_id\":\"" + cat + "\",\"category_ids\":[" + cat +
           "],\"custom_sid\":\"\",\"tv_archive\":0,\"direct_source\":\"\",\"tv_archive_duration\":0}";
  }

  void vodRow(std::string& out, std::size_t i) const {
    std::string id = std::to_string(vodId(i)), cat = categoryId(Kind::vod, categoryOf(Kind::vod, i));
    // Tenths of a point from 10 to 99. A rating of 74 is written as "7.4", and out of five as 74 /
    // 20 = 3 and (74 % 20) / 2 = 7, so 3.7; odd values lose their last half tenth.
    int rating = static_cast<int>(h(Kind::vod, i, 3) % 90) + 10;
    // From 1970 to 2026. The year stands both in the list name and in its own field, whereas
    // vodInfo() and playlist() give the title without it.
    std::string year = std::to_string(1970 + h(Kind::vod, i, 4) % 57);
    out += "{\"num\":" + std::to_string(i + 1) + ",\"name\":" + php(title(Kind::vod, i) + " (" + year + ")") +
           ",\"stream_type\":\"movie\",\"stream_id\":" + id + ",\"stream_icon\":" +
           php(pictureHost("https://image.tmdb.invalid") + "/t/p/w600_and_h900_bestv2/" + std::to_string(h(Kind::vod, i, 5) % 1000000007) +
               "aBcDeF.jpg") +
           ",\"rating\":\"" + std::to_string(rating / 10) + "." + std::to_string(rating % 10) +
           "\",\"rating_5based\":" + std::to_string(rating / 20) + "." + std::to_string((rating % 20) / 2) +
           ",\"added\":\"" + std::to_string(kBaseTime - 3600 * (i % 20000)) + "\",\"is_adult\":\"" +
           adultFlag(Kind::vod, i) + "\",\"category_id\":\"" + cat + "\",\"category_ids\":[" + cat +
           "],\"container_extension\":\"" + (i % 3 ? "mkv" : "mp4") +
           "\",\"custom_sid\":\"\",\"direct_source\":\"\",\"year\":\"" + year + "\"}";
  }

  // The genre repeats the category name, and seriesInfo() derives it the same way, so list and
  // detail match.
  void seriesRow(std::string& out, std::size_t i) const {
    std::string id = std::to_string(seriesId(i)), cat = categoryId(Kind::series, categoryOf(Kind::series, i));
    out += "{\"num\":" + std::to_string(i + 1) + ",\"name\":" + php(title(Kind::series, i)) +
           ",\"series_id\":" + id + ",\"cover\":" + php(pictureHost("https://image.tmdb.invalid") + "/series/" + id + ".jpg") +
           ",\"plot\":" + php("Temporadas de uma história sobre " + std::string(kWords[i % kWordCount]) + ".") +
           ",\"cast\":\"Ana Lúcia, João Gonçalves\",\"director\":\"Mário Ribeiro\",\"genre\":" +
           php(categoryName(Kind::series, categoryOf(Kind::series, i))) + ",\"releaseDate\":\"" +
           formatTime(kBaseTime - 86400 * 30 * (i % 200), "%Y-%m-%d") + "\",\"last_modified\":\"" +
           std::to_string(kBaseTime - 7200 * (i % 5000)) + "\",\"rating\":\"8\",\"rating_5based\":4," +
           "\"backdrop_path\":[" + php(pictureHost("https://image.tmdb.invalid") + "/backdrop/" + id + ".jpg") +
           "],\"youtube_trailer\":\"\",\"episode_run_time\":\"45\",\"category_id\":\"" + cat +
           "\",\"category_ids\":[" + cat + "]}";
  }

  // Appends the rows of one category, or of the whole kind when category is empty. Ids are
  // compared as text, so an unknown category gives "[]". Filtered rows keep the "num" and id they
  // have in the full list, so "num" may have gaps.
  void listJson(std::string& out, Kind k, const std::string& category) const {
    std::size_t n = rowCount(k);
    // An estimate of the bytes per row that spares repeated growth of a body that can reach many
    // megabytes; a wrong guess costs time or memory, not correctness.
    out.reserve(out.size() + n * (k == Kind::vod ? 400 : 330));
    out += '[';
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
      if (!category.empty() && categoryId(k, categoryOf(k, i)) != category) continue;
      if (!first) out += ',';
      first = false;
      if (k == Kind::live) liveRow(out, i);
      else if (k == Kind::vod) vodRow(out, i);
      else seriesRow(out, i);
    }
    out += ']';
  }

  // Turns an id back into a row number: "30003" with base 30001 gives 2 if there are at least
  // three rows. Text after the number is rejected, and a number too large for strtoll comes back
  // as the maximum and fails the range check.
  static std::optional<std::size_t> indexOf(const std::string& id, std::int64_t base, std::size_t count) {
    char* end = nullptr;
    long long v = std::strtoll(id.c_str(), &end, 10);
    if (id.empty() || *end || v < base || v >= base + static_cast<long long>(count)) return std::nullopt;
    return static_cast<std::size_t>(v - base);
  }

  std::string seriesInfo(const std::string& seriesIdText) const {
    auto i = indexOf(seriesIdText, seriesId(0), rowCount(Kind::series));
    // For an unknown id "info" and "episodes" are empty arrays, where a known series has objects;
    // a client has to cope with both shapes.
    if (!i) return "{\"seasons\":[],\"info\":[],\"episodes\":[]}";
    std::string name = title(Kind::series, *i);
    std::string out = "{\"seasons\":[";
    for (int s = 1; s <= 2; ++s)
      out += std::string(s > 1 ? "," : "") + "{\"season_number\":" + std::to_string(s) + ",\"name\":\"Temporada " +
             std::to_string(s) + "\",\"episode_count\":3,\"cover\":\"\",\"air_date\":\"2020-01-0" + std::to_string(s) +
             "\"}";
    out += "],\"info\":{\"name\":" + php(name) + ",\"cover\":" +
           php(pictureHost("https://image.tmdb.invalid") + "/series/" + seriesIdText + ".jpg") + ",\"plot\":" +
           php("Uma série sobre " + std::string(kWords[*i % kWordCount]) + ".") + ",\"genre\":" +
           php(categoryName(Kind::series, categoryOf(Kind::series, *i))) +
           ",\"releaseDate\":\"2020-01-01\",\"rating\":\"8\",\"backdrop_path\":[],\"category_id\":\"" +
           categoryId(Kind::series, categoryOf(Kind::series, *i)) + "\"},\"episodes\":{";
    // "episodes" is an object keyed by the season number as text, each holding an array. The
    // counts here must agree with the two seasons and "episode_count" 3 written above and with the
    // id blocks of episodeId().
    for (int s = 1; s <= 2; ++s) {
      out += std::string(s > 1 ? "," : "") + "\"" + std::to_string(s) + "\":[";
      for (int e = 1; e <= 3; ++e) {
        char code[16];
        std::snprintf(code, sizeof code, "S%02dE%02d", s, e);
        out += std::string(e > 1 ? "," : "") + "{\"id\":\"" + episodeId(*i, s, e) + "\",\"episode_num\":" +
               std::to_string(e) + ",\"title\":" + php(name + " - " + code) +
               ",\"container_extension\":\"mp4\",\"info\":{\"duration_secs\":2700,\"duration\":\"00:45:00\"," +
               "\"plot\":" + php("Episódio " + std::to_string(e) + ".") + "},\"season\":" + std::to_string(s) +
               ",\"custom_sid\":\"\",\"added\":\"" + std::to_string(kBaseTime) + "\",\"direct_source\":\"\"}";
      }
      out += ']';
    }
    out += "}}";
    return out;
  }

  // Describes the same row as vodRow() under the same id, category and title. The container rule,
  // mp4 for rows divisible by 3 and mkv otherwise, is written out here, in vodRow() and in
  // playlist(), and must be changed in all three.
  std::string vodInfo(const std::string& vodIdText) const {
    auto i = indexOf(vodIdText, vodId(0), rowCount(Kind::vod));
    if (!i) return "{\"info\":[],\"movie_data\":[]}";
    std::string cat = categoryId(Kind::vod, categoryOf(Kind::vod, *i));
    std::string name = title(Kind::vod, *i);
    return "{\"info\":{\"name\":" + php(name) + ",\"o_name\":" + php(name) + ",\"cover_big\":" +
           php(pictureHost("https://image.tmdb.invalid") + "/movie/" + vodIdText + ".jpg") +
           ",\"releasedate\":\"2019-05-02\",\"youtube_trailer\":\"\",\"director\":\"Mário Ribeiro\"," +
           "\"cast\":\"Ana Lúcia, João Gonçalves\",\"plot\":" + php("Sinopse de " + name + ".") +
           ",\"genre\":" + php(categoryName(Kind::vod, categoryOf(Kind::vod, *i))) +
           ",\"backdrop_path\":[],\"duration_secs\":5400,\"duration\":\"01:30:00\",\"rating\":\"7.4\"}," +
           "\"movie_data\":{\"stream_id\":" + vodIdText + ",\"name\":" + php(name) + ",\"added\":\"" +
           std::to_string(kBaseTime) + "\",\"category_id\":\"" + cat + "\",\"container_extension\":\"" +
           (*i % 3 ? "mkv" : "mp4") + "\",\"custom_sid\":\"\",\"direct_source\":\"\"}}";
  }

  // Lists half-hour programmes back to back from kBaseTime; the guideStart option has no part in
  // it. The stream id is not looked up, so any id gets listings, and it goes into the channel id
  // as given.
  std::string shortEpg(const std::string& streamId, bool table, std::size_t limit) const {
    std::string out = "{\"epg_listings\":[";
    for (std::size_t p = 0; p < limit; ++p) {
      std::int64_t start = kBaseTime + static_cast<std::int64_t>(p) * 1800;
      if (p) out += ',';
      // Title and description travel as base64, whose alphabet needs no JSON escaping, so they are
      // put between plain quotes without php().
      out += "{\"id\":\"" + std::to_string(p + 1) + "\",\"epg_id\":\"" + std::to_string(p + 1) + "\",\"title\":\"" +
             base64("Programa " + std::to_string(p + 1) + " – Notícias") + "\",\"lang\":\"pt\",\"start\":\"" +
             formatTime(start, "%Y-%m-%d %H:%M:%S") + "\",\"end\":\"" + formatTime(start + 1800, "%Y-%m-%d %H:%M:%S") +
             "\",\"description\":\"" + base64("Descrição do programa.") + "\",\"channel_id\":" +
             php("ch" + streamId + ".fake") + ",\"start_timestamp\":\"" + std::to_string(start) +
             "\",\"stop_timestamp\":\"" + std::to_string(start + 1800) + "\"";
      // The first programme counts as playing because it starts at kBaseTime, the same moment that
      // login() reports as the server's time.
      if (table) out += ",\"now_playing\":" + std::string(p == 0 ? "1" : "0") + ",\"has_archive\":0";
      out += '}';
    }
    out += "]}";
    return out;
  }

  std::string login(const FakeAccount& a) const {
    // The same "yes" in three JSON types, chosen per account: 1, "1" or true.
    std::string auth = a.auth == AuthForm::number ? "1" : a.auth == AuthForm::text ? "\"1\"" : "true";
    // An account without an expiry date gets a bare null rather than an empty string. The port is
    // written as text and is the one actually bound.
    return "{\"user_info\":{\"username\":" + php(a.username) + ",\"password\":" + php(a.password) +
           ",\"message\":\"\",\"auth\":" + auth + ",\"status\":" + php(a.status) +
           ",\"exp_date\":" + (a.expDate.empty() ? std::string("null") : php(a.expDate)) +
           ",\"is_trial\":\"0\",\"active_cons\":\"0\",\"created_at\":\"1600000000\",\"max_connections\":\"1\"," +
           "\"allowed_output_formats\":[\"m3u8\",\"ts\",\"rtmp\"]},\"server_info\":{\"url\":\"127.0.0.1\"," +
           "\"port\":\"" + std::to_string(port) + "\",\"https_port\":\"\",\"server_protocol\":\"http\"," +
           "\"rtmp_port\":\"\",\"timezone\":\"UTC\",\"timestamp_now\":" + std::to_string(kBaseTime) +
           ",\"time_now\":\"" + formatTime(kBaseTime, "%Y-%m-%d %H:%M:%S") + "\"}}";
  }

  // Builds the whole playlist in memory, live channels first, then films, then series. With plus
  // unset an entry carries the name alone, without id, logo or group. The output value affects
  // live addresses only: "m3u8" gives that extension and anything else gives "ts".
  std::string playlist(const std::string& base, const FakeAccount& a, bool plus, const std::string& output) const {
    // User name and password are percent-encoded here and in the path form below, so characters
    // such as "&" or "/" in them do not break up the address.
    std::string creds = "username=" + httplib::detail::encode_query_param(a.username) +
                        "&password=" + httplib::detail::encode_query_param(a.password);
    std::string out = "#EXTM3U url-tvg=\"" + base + "/xmltv.php?" + creds + "\"\n";
    std::string up = httplib::detail::encode_query_param(a.username) + "/" + httplib::detail::encode_query_param(a.password);
    // Values go between quotes as they are, so a double quote in a name or group would end its
    // attribute early.
    auto entry = [&](const std::string& tvgId, const std::string& name, const std::string& logo,
                     const std::string& group, const std::string& url) {
      out += "#EXTINF:-1";
      if (plus)
        out += " tvg-id=\"" + tvgId + "\" tvg-name=\"" + name + "\" tvg-logo=\"" + logo + "\" group-title=\"" + group +
               "\"";
      out += "," + name + "\n" + url + "\n";
    };
    for (std::size_t i = 0; i < rowCount(Kind::live); ++i) {
      std::string id = std::to_string(liveId(i));
      entry("ch" + id + ".fake", "BR | " + title(Kind::live, i) + " HD", pictureHost("https://img.fake.invalid") + "/logos/" + id + ".png",
            categoryName(Kind::live, categoryOf(Kind::live, i)),
            base + "/live/" + up + "/" + id + "." + (output == "m3u8" ? "m3u8" : "ts"));
    }
    for (std::size_t i = 0; i < rowCount(Kind::vod); ++i)
      entry("", title(Kind::vod, i), "", categoryName(Kind::vod, categoryOf(Kind::vod, i)),
            base + "/movie/" + up + "/" + std::to_string(vodId(i)) + "." + (i % 3 ? "mkv" : "mp4"));
    // A series appears with its first episode alone; the address uses the same episodeId() that
    // seriesInfo() lists.
    for (std::size_t i = 0; i < rowCount(Kind::series); ++i)
      entry("", title(Kind::series, i) + " S01 E01", "", categoryName(Kind::series, categoryOf(Kind::series, i)),
            base + "/series/" + up + "/" + episodeId(i, 1, 1) + ".mp4");
    return out;
  }
};

// The CRC-32 that MPEG-2 sections use: highest bit first, starting from all ones and with no
// inversion at the end. zlib's crc32 works on reflected bits and gives another result, so it
// cannot stand in for this.
std::uint32_t crc32Mpeg(const unsigned char* data, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= static_cast<std::uint32_t>(data[i]) << 24;
    for (int b = 0; b < 8; ++b) crc = crc & 0x80000000 ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
  }
  return crc;
}

// One 188-byte packet carrying a PSI section (pointer field, section, CRC, stuffing).
void psiPacket(std::string& out, std::uint16_t pid, std::uint8_t counter, const std::vector<unsigned char>& section) {
  // Filling with 0xFF first makes whatever the section leaves free valid stuffing. The section may
  // have at most 179 bytes: 188 less 4 for the header, 1 for the pointer field and 4 for the CRC.
  // The copy below does not check this.
  std::string p(188, '\xFF');
  p[0] = 0x47;
  // 0x40 marks the packet as the start of a section, without which a reader would not look for the
  // pointer field. The remaining low bits take the top of the 13-bit PID.
  p[1] = static_cast<char>(0x40 | (pid >> 8));
  p[2] = static_cast<char>(pid & 0xFF);
  // 0x10 says payload without adaptation field; the counter keeps its low four bits and so runs
  // from 0 to 15 and starts again.
  p[3] = static_cast<char>(0x10 | (counter & 0x0F));
  p[4] = 0;  // pointer field
  std::vector<unsigned char> s = section;
  std::uint32_t crc = crc32Mpeg(s.data(), s.size());
  // The section length in the tables already counts these four bytes: the 12 bytes of the PAT less
  // the first 3, plus 4, make 13, its 0x0D; the 17 bytes of the PMT make 18, its 0x12. Editing a
  // table means recounting that field.
  for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<unsigned char>(crc >> shift));
  std::copy(s.begin(), s.end(), p.begin() + 5);
  out += p;
}

void appendTransportPackets(std::string& out, std::size_t packets, std::uint64_t first) {
  // PAT: programme 1 on PID 0x1000. PMT: one H.264 stream on PID 0x100.
  static const std::vector<unsigned char> pat = {0x00, 0xB0, 0x0D, 0x00, 0x01, 0xC1, 0x00, 0x00,
                                                 0x00, 0x01, 0xF0, 0x00};
  static const std::vector<unsigned char> pmt = {0x02, 0xB0, 0x12, 0x00, 0x01, 0xC1, 0x00, 0x00, 0xE1,
                                                 0x00, 0xF0, 0x00, 0x1B, 0xE1, 0x00, 0xF0, 0x00};
  // n is a packet's place in the endless stream, not in this call, so pieces made one after
  // another join up as if made at once. In a cycle of 40, slot 0 is the PAT, slot 1 the PMT and
  // the rest are null packets.
  for (std::uint64_t n = first; n < first + packets; ++n) {
    std::uint64_t slot = n % 40;
    // Both tables occur once per cycle, so the cycle number serves as the continuity counter of
    // either PID: packet 81 is slot 1 of cycle 2, a PMT with counter 2. Cutting it to 8 bits is
    // harmless, as psiPacket() uses just the low four.
    std::uint8_t cc = static_cast<std::uint8_t>(n / 40);
    if (slot == 0) {
      psiPacket(out, 0, cc, pat);
    } else if (slot == 1) {
      psiPacket(out, 0x1000, cc, pmt);
    } else {
      std::string p(188, '\xFF');
      // PID 0x1FFF, the null packet, which readers skip. The announced video PID gets no packets
      // and there is no clock reference, so this stream parses but shows no picture, and
      // setLiveMedia() would refuse it.
      p[0] = 0x47;
      p[1] = 0x1F;
      p[2] = '\xFF';
      p[3] = 0x10;
      out += p;
    }
  }
}

// gzip over a stream of pieces.
class GzipStream {
 public:
  // Adding 16 to the window bits of 15 makes zlib write a gzip header and trailer instead of its
  // own. The zeroed z_ selects zlib's default allocator.
  GzipStream() { deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY); }
  ~GzipStream() { deflateEnd(&z_); }
  // Compresses one piece and returns what is ready, which may be nothing, since zlib holds data
  // back until it has enough. The call with last set writes the remainder and the trailer; it is
  // made once, at the end, and in sendStream() with an empty input.
  std::string feed(const std::string& in, bool last) {
    std::string out;
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = static_cast<uInt>(in.size());
    char buf[16384];
    do {
      z_.next_out = reinterpret_cast<Bytef*>(buf);
      z_.avail_out = sizeof buf;
      deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH);
      // A completely filled buffer means more output may be waiting, so the loop runs until zlib
      // leaves some room.
      out.append(buf, sizeof buf - z_.avail_out);
    } while (z_.avail_out == 0);
    return out;
  }

 private:
  z_stream z_{};
};

}  // namespace

// Passing the number of packets already made as first continues an earlier piece with the right
// tables and counters.
std::string generatedTransportStream(std::size_t packets, std::uint64_t first) {
  std::string out;
  out.reserve(packets * 188);
  appendTransportPackets(out, packets, first);
  return out;
}

// Reads a comma-separated list of faults that may be combined: "slow-body:1000:50,cut:5000" sends
// 1000 bytes at a time with 50 ms between and drops the connection after 5000. Empty words are
// skipped, an unknown word throws, and of several body damages the last one stands.
FakeFault parseFakeFault(const std::string& text) {
  FakeFault f;
  std::size_t start = 0;
  auto number = [](const std::string& word, std::size_t from) -> std::size_t {
    // Catches "cut:" with nothing after it; text that does not begin with a number makes
    // std::stoul throw by itself.
    if (from >= word.size()) throw std::invalid_argument("fault needs a number: " + word);
    return std::stoul(word.substr(from));
  };
  while (start < text.size()) {
    std::size_t end = text.find(',', start);
    std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    // The offsets passed to number() below are the lengths of these prefixes, 7 for "status:" and
    // 10 for "slow-head:", so renaming a word means changing its offset too.
    auto is = [&](const char* prefix) { return word.rfind(prefix, 0) == 0; };
    if (is("status:")) f.status = static_cast<int>(number(word, 7));
    else if (word == "html") f.html = true;
    else if (is("slow-head:")) f.headDelay = std::chrono::milliseconds(number(word, 10));
    else if (is("slow-body:")) {
      // The search starts behind the 10 characters of "slow-body:" and so finds the colon between
      // size and delay: in "slow-body:1000:50" it is at 14, giving 1000 and 50.
      std::size_t colon = word.find(':', 10);
      if (colon == std::string::npos) throw std::invalid_argument("slow-body:BYTES:MS");
      f.chunkSize = std::stoul(word.substr(10, colon - 10));
      f.chunkDelay = std::chrono::milliseconds(number(word, colon + 1));
    } else if (is("cut:")) f.cutAfter = number(word, 4);
    else if (is("stall:")) f.stallAfter = number(word, 6);
    else if (word == "gzip") f.gzip = true;
    else if (word == "gzip-file") f.gzipFile = true;
    else if (is("redirect:")) f.redirects = static_cast<int>(number(word, 9));
    else if (word == "bom") f.damage = BodyDamage::bom;
    else if (word == "json-in-string") f.damage = BodyDamage::jsonInString;
    else if (word == "html-around") f.damage = BodyDamage::htmlAround;
    else if (word == "control-chars") f.damage = BodyDamage::rawControlChars;
    else if (word == "trailing-commas") f.damage = BodyDamage::trailingCommas;
    else if (word == "damaged-records") f.damage = BodyDamage::damagedRecords;
    else if (!word.empty()) throw std::invalid_argument("unknown fault: " + word);
  }
  return f;
}

// Returns a spoiled copy and leaves the input alone, which matters because playerApi() may pass a
// cached body. The cases rely on the exact spelling that Catalogue writes, without spaces after
// colons.
std::string FakeXtreamServer::damage(const std::string& json, BodyDamage damage) {
  switch (damage) {
    case BodyDamage::none: return json;
    case BodyDamage::bom: return "\xEF\xBB\xBF  " + json + "\n";
    case BodyDamage::jsonInString: return php(json);
    case BodyDamage::htmlAround:
      return "<html><head><title>API</title></head><body><pre>" + json + "</pre></body></html>\n";
    case BodyDamage::rawControlChars: {
      // Into the first few "name" values: a raw line break, a tab and a lone backslash.
      std::string out = json;
      std::size_t at = 0;
      for (int n = 0; n < 3; ++n) {
        // Searching for the key with its opening quote passes over "category_name" and "username",
        // so category lists and the login reply come back unchanged.
        at = out.find("\"name\":\"", at);
        if (at == std::string::npos) break;
        // Steps over the 8 characters of the key and opening quote, so the text lands at the start
        // of the value and the next search begins behind this match.
        at += 8;
        out.insert(at, n == 0 ? "Linha\nQuebrada " : n == 1 ? "Com\tTab " : "C:\\ Filmes ");
      }
      return out;
    }
    case BodyDamage::trailingCommas: {
      // A comma before every closing "}" of a record and before the final "]"; the first record
      // also gets a text that holds ",]" and ",}" itself, which must survive.
      std::string out;
      out.reserve(json.size() + json.size() / 64);
      // Brackets inside text must not be touched, so strings are tracked, and an escaped quote
      // does not end one. [{"a":1}] gets the extra "nota" text and a comma with a line break
      // before "}", then a comma and a space before the last "]".
      bool inString = false, escaped = false;
      bool first = true;
      for (std::size_t i = 0; i < json.size(); ++i) {
        char c = json[i];
        if (inString) {
          out += c;
          if (escaped) escaped = false;
          else if (c == '\\') escaped = true;
          else if (c == '"') inString = false;
          continue;
        }
        if (c == '"') inString = true;
        if (c == '}') {
          if (first) out += ",\"nota\":\"lista [a, b,] e {c,}\"";
          first = false;
          out += ",\n";
        }
        // Just the bracket that ends the whole body gets a comma; inner arrays such as
        // "category_ids" stay valid.
        if (c == ']' && i + 1 == json.size()) out += ", ";
        out += c;
      }
      return out;
    }
    case BodyDamage::damagedRecords: {
      // Records are found by their opening "{\"num\":"; an object without "num" is glued after
      // the 5th record with no comma, and the list ends inside the name of the 10th.
      std::vector<std::size_t> starts;
      for (std::size_t at = json.find("{\"num\":"); at != std::string::npos; at = json.find("{\"num\":", at + 1))
        starts.push_back(at);
      // With fewer than 10 records, as in replies that are not lists, the body is simply cut in
      // half.
      if (starts.size() < 10) return json.substr(0, json.size() / 2);
      std::string out = json.substr(0, starts[5] - 1);  // records 1..5, without the comma
      out += "{\"name\":\"Registro colado\",\"stream_id\":1,\"category_id\":\"1\"},";
      std::size_t tenthName = json.find("\"name\":\"", starts[9]);
      out += json.substr(starts[5], tenthName + 12 - starts[5]);
      return out;
    }
  }
  return json;
}

// Shared between the test's thread and the worker threads. The mutex guards accounts, faults,
// requests, bodies, media and liveMedia; the catalogue needs no lock because it is set before the
// listening thread starts and not changed afterwards.
struct FakeXtreamServer::Impl {
  httplib::Server server;
  std::thread thread;
  // Polled by waiting and endless replies, which would otherwise keep their workers busy and
  // stop() from returning.
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::vector<FakeAccount> accounts;
  // The target is an action name, a path prefix that begins with "/", or empty for any request; an
  // empty username stands for any user.
  std::map<std::pair<std::string, std::string>, FakeFault> faults;  // (target, username)
  std::vector<RecordedRequest> requests;
  // Entries are not dropped, as the catalogue stays the same for the server's life. A handed-out
  // pointer keeps its text alive while a reply is still being sent.
  std::map<std::string, std::shared_ptr<const std::string>> bodies;  // generated lists, by action+category
  std::shared_ptr<const std::string> media;
  // A real recording for the live channels (setLiveMedia): its bytes, bytes a second, and the
  // moment its loop began.
  struct LiveMedia {
    std::shared_ptr<const std::string> bytes;
    double bytesPerSecond = 0;
    std::chrono::steady_clock::time_point epoch;
  };
  // Empty until a recording is set; until then live channels play the generated stream.
  std::optional<LiveMedia> liveMedia;
  std::optional<Catalogue> catalogue;

  // Returns a copy, so the caller can go on using it without the lock while addAccount() changes
  // the vector.
  std::optional<FakeAccount> account(const std::string& user, const std::string& pass) const {
    std::lock_guard lock(mutex);
    for (const auto& a : accounts)
      if (a.username == user && a.password == pass) return a;
    return std::nullopt;
  }

  // What is set for this user is tried first in full, then what is set for any user. Within each
  // round the action name comes before a path prefix. A fault for user "ana" without a target
  // therefore wins over one for "get_series" without a user. No match gives a default fault, which
  // changes nothing.
  FakeFault faultFor(const std::string& action, const std::string& path, const std::string& user) const {
    std::lock_guard lock(mutex);
    // Most specific first: target and user, target, user, everything.
    for (const auto& who : {user, std::string()}) {
      if (!action.empty())
        if (auto it = faults.find({action, who}); it != faults.end()) return it->second;
      // Prefixes are tried in the map's sorted order, so of two that fit the shorter one is found
      // first: "/live" before "/live/ana".
      for (const auto& [key, fault] : faults)
        if (key.second == who && !key.first.empty() && key.first[0] == '/' && path.rfind(key.first, 0) == 0)
          return fault;
      if (!who.empty())
        if (auto it = faults.find({std::string(), who}); it != faults.end()) return it->second;
    }
    if (auto it = faults.find({std::string(), std::string()}); it != faults.end()) return it->second;
    return {};
  }

  std::shared_ptr<const std::string> cachedList(const std::string& key, Kind kind, const std::string& category) {
    {
      std::lock_guard lock(mutex);
      if (auto it = bodies.find(key); it != bodies.end()) return it->second;
    }
    // Built without the lock, since a long list takes time and other requests need the mutex. Two
    // workers may build the same list at once; emplace() keeps the first and both return that one.
    auto body = std::make_shared<std::string>();
    catalogue->listJson(*body, kind, category);
    std::lock_guard lock(mutex);
    return bodies.emplace(key, std::move(body)).first->second;
  }

  // A whole body with the fault's cut, stall, pace and gzip.
  void sendBody(httplib::Response& res, std::shared_ptr<const std::string> body, const std::string& type,
                const FakeFault& fault) {
    // Compressing comes first, so cut, stall and chunk sizes count compressed bytes, the ones that
    // travel. The gzip-file fault is not looked at here; it takes effect in sendStream().
    if (fault.gzip) {
      body = std::make_shared<const std::string>(gzipped(*body));
      res.set_header("Content-Encoding", "gzip");
    }
    // Always through a sized provider: the server library then never compresses on its own.
    std::size_t limit = std::min({fault.cutAfter.value_or(body->size()), fault.stallAfter.value_or(body->size()),
                                  body->size()});
    std::size_t chunk = fault.chunkSize > 0 ? fault.chunkSize : 16384;
    auto pause = fault.chunkDelay;
    // If both are given, the smaller number sets the limit and the connection is dropped there
    // instead of hanging.
    bool stall = fault.stallAfter.has_value() && !fault.cutAfter;
    bool cut = fault.cutAfter.has_value();
    // The full size is announced even when less will be sent, so a client can tell that the body
    // was cut short. The provider runs after the handler has returned, which is why it captures
    // its values and shares ownership of the body.
    res.set_content_provider(body->size(), type,
                             [this, body, limit, chunk, pause, stall, cut](std::size_t offset, std::size_t length,
                                                                           httplib::DataSink& sink) {
                               // With 10000 bytes, chunks of 4000 and a cut at 9000, the calls
                               // write 4000, 4000 and 1000 bytes and the next one arrives here. A
                               // stall keeps the connection open and silent until the server
                               // stops.
                               if (offset >= limit) {
                                 if (stall) {
                                   while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                   return false;
                                 }
                                 return !cut;  // false drops the connection
                               }
                               // The first chunk goes out at once and the pause comes before the
                               // later ones; a delay before the headers is a separate fault.
                               if (offset > 0 && pause.count() > 0) std::this_thread::sleep_for(pause);
                               std::size_t n = std::min({chunk, length, limit - offset});
                               return sink.write(body->data() + offset, n);
                             });
  }

  // A body made while it is sent: next() gives the following piece, empty at the end.
  void sendStream(httplib::Response& res, std::function<std::string()> next, const std::string& type,
                  const FakeFault& fault) {
    // gzip announces the compression in a header, so an HTTP client undoes it. gzip-file
    // compresses too but sets no header, so the client receives a gzip file and must recognise it.
    if (fault.gzip) res.set_header("Content-Encoding", "gzip");
    struct State {
      std::function<std::string()> next;
      std::unique_ptr<GzipStream> gzip;
      std::size_t sent = 0;
    };
    // Shared, because the provider is kept in a std::function, which must be copyable, and a
    // unique_ptr is not. It also carries the position from call to call.
    auto state = std::make_shared<State>();
    state->next = std::move(next);
    if (fault.gzip || fault.gzipFile) state->gzip = std::make_unique<GzipStream>();
    // A copy, since the fault belongs to the handler's stack and the provider runs later.
    FakeFault f = fault;
    res.set_chunked_content_provider(type, [this, state, f](std::size_t, httplib::DataSink& sink) {
      if (stopping) return false;
      std::string piece = state->next();
      // Has to be read before compressing: the empty piece that ends the stream turns into the
      // gzip trailer and is then no longer empty.
      bool last = piece.empty();
      if (state->gzip) piece = state->gzip->feed(piece, last);
      std::size_t limit = std::min(f.cutAfter.value_or(SIZE_MAX), f.stallAfter.value_or(SIZE_MAX));
      // Sends what still fits and ends there: with a limit of 100000 and 65000 sent, a piece of
      // 65000 is trimmed to 35000. Returning false leaves out the closing chunk, so the client
      // sees a broken transfer. A stream that ends exactly at the limit finishes normally.
      if (state->sent + piece.size() > limit) {
        piece.resize(limit - std::min(limit, state->sent));
        if (!piece.empty()) sink.write(piece.data(), piece.size());
        state->sent = limit;
        if (f.stallAfter && !f.cutAfter)
          while (!stopping) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return false;
      }
      // Pieces keep the size that next() gives them; of the slow-body fault just the delay applies
      // to streams.
      if (f.chunkDelay.count() > 0 && state->sent > 0) std::this_thread::sleep_for(f.chunkDelay);
      // Compression may hold a piece back entirely. Nothing is written then, but the call still
      // counts as a success so that the next piece is asked for.
      if (!piece.empty() && !sink.write(piece.data(), piece.size())) return false;
      state->sent += piece.size();
      if (last) sink.done();
      return true;
    });
  }

  void handle(const FakeXtreamServer& owner, const httplib::Request& req, httplib::Response& res);
  void playerApi(const httplib::Request& req, httplib::Response& res, const FakeAccount& account,
                 const FakeFault& fault);
  void guide(httplib::Response& res, const FakeFault& fault);
  void mediaReply(const std::string& kind, const std::string& file, httplib::Response& res, const FakeFault& fault);
};

namespace {
std::string param(const httplib::Request& req, const char* name) {
  return req.has_param(name) ? req.get_param_value(name) : std::string();
}

// "/live/u/p/10001.ts" gives four segments, decoded after splitting. A trailing slash adds an
// empty last segment.
std::vector<std::string> pathSegments(const std::string& path) {
  std::vector<std::string> out;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    out.push_back(httplib::detail::decode_url(path.substr(start, end - start), false));
    start = end + 1;
  }
  return out;
}
}  // namespace

void FakeXtreamServer::Impl::handle(const FakeXtreamServer& owner, const httplib::Request& req,
                                    httplib::Response& res) {
  RecordedRequest rec;
  rec.method = req.method;
  rec.path = req.path;
  rec.target = req.target;
  for (const auto& [k, v] : req.params) rec.params.emplace(k, v);
  // Header names ignore case in HTTP; storing them in lower case lets a test look them up in one
  // spelling.
  for (const auto& [k, v] : req.headers) rec.headers.emplace(lowerCase(k), v);
  {
    std::lock_guard lock(mutex);
    // Recorded before any fault or check, so redirected, refused and failing requests are in the
    // list as well.
    requests.push_back(rec);
  }

  std::string user = param(req, "username"), pass = param(req, "password");
  std::vector<std::string> segments = pathSegments(req.path);
  // Media addresses carry the credentials in the path, /kind/user/password/file, so these replace
  // the query values before the fault and the account are looked up.
  bool isMedia = segments.size() == 4 && (segments[0] == "live" || segments[0] == "movie" || segments[0] == "series");
  if (isMedia) {
    user = segments[1];
    pass = segments[2];
  }
  std::string action;
  // A call without an action is the login, and "login" is the target name under which a fault for
  // it must be set.
  if (req.path == "/player_api.php") action = req.has_param("action") ? param(req, "action") : "login";
  FakeFault fault = faultFor(action, req.path, user);

  int hop = req.has_param("hop") ? std::atoi(param(req, "hop").c_str()) : 0;
  // The count of redirects travels in the address, so the server keeps no state for it. With
  // redirects = 2 the request without hop is sent to hop=1, that one to hop=2, and this is
  // answered normally.
  if (hop < fault.redirects) {
    std::string target = req.target;
    // Cuts off the old hop with the "?" or "&" before it and all that follows, which works because
    // it is appended last. The right separator is then chosen anew.
    if (std::size_t at = target.find("hop="); at != std::string::npos) target = target.substr(0, at - 1);
    target += (target.find('?') == std::string::npos ? "?hop=" : "&hop=") + std::to_string(hop + 1);
    res.status = 302;
    res.set_header("Location", target);
    return;
  }
  // Comes after the redirects, so the wait happens once, at the final address. This sleep does not
  // watch the stopping flag, so a long one also delays stop().
  if (fault.headDelay.count() > 0) std::this_thread::sleep_for(fault.headDelay);
  // Status and html faults are answered before the account is checked, so they hit wrong
  // credentials as well.
  if (fault.status) {
    res.status = fault.status;
    res.set_content("<html><body><h1>" + std::to_string(fault.status) + "</h1></body></html>", "text/html");
    return;
  }
  if (fault.html) {
    res.set_content("<html><body><h1>Servidor em manutenção</h1></body></html>", "text/html; charset=utf-8");
    return;
  }

  auto account = this->account(user, pass);
  if (req.path == "/player_api.php") {
    if (!account) {
      // The player API reports wrong credentials inside a normal reply, with auth 0, and this
      // reply takes the body faults too. The playlist, guide and media addresses answer 401
      // instead.
      sendBody(res, std::make_shared<const std::string>(damage("{\"user_info\":{\"auth\":0}}", fault.damage)),
               "application/json", fault);
      return;
    }
    playerApi(req, res, *account, fault);
    return;
  }
  if (!account && (req.path == "/get.php" || req.path == "/xmltv.php" || isMedia)) {
    res.status = 401;
    res.set_content("", "text/plain");
    return;
  }
  if (req.path == "/get.php") {
    std::string type = param(req, "type"), output = param(req, "output");
    // Anything but "m3u", including no type at all, gives the entries with attributes. The text is
    // built anew for each request and does not go through damage().
    auto body = std::make_shared<const std::string>(catalogue->playlist(owner.baseUrl(), *account, type != "m3u", output));
    sendBody(res, body, "audio/x-mpegurl", fault);
    return;
  }
  if (req.path == "/xmltv.php") {
    guide(res, fault);
    return;
  }
  if (isMedia) {
    mediaReply(segments[0], segments[3], res, fault);
    return;
  }
  res.status = 404;
  res.set_content("not found", "text/plain");
}

void FakeXtreamServer::Impl::playerApi(const httplib::Request& req, httplib::Response& res,
                                       const FakeAccount& account, const FakeFault& fault) {
  std::string action = param(req, "action"), category = param(req, "category_id");
  std::shared_ptr<const std::string> body;
  // The category is part of the key, so each filter has its own cached body; name and kind must
  // stay paired, as the key does not contain the kind.
  auto list = [&](const char* name, Kind kind) {
    return cachedList(std::string(name) + "|" + category, kind, category);
  };
  if (action.empty()) body = std::make_shared<const std::string>(catalogue->login(account));
  else if (action == "get_live_streams") body = list("live", Kind::live);
  else if (action == "get_vod_streams") body = list("vod", Kind::vod);
  else if (action == "get_series") body = list("series", Kind::series);
  else {
    std::string out;
    if (action == "get_live_categories") catalogue->categoriesJson(out, Kind::live);
    else if (action == "get_vod_categories") catalogue->categoriesJson(out, Kind::vod);
    else if (action == "get_series_categories") catalogue->categoriesJson(out, Kind::series);
    else if (action == "get_series_info") out = catalogue->seriesInfo(param(req, "series_id"));
    else if (action == "get_vod_info") out = catalogue->vodInfo(param(req, "vod_id"));
    else if (action == "get_short_epg" || action == "get_simple_data_table") {
      // Four listings unless the client asks for another number, and at most 500, which bounds the
      // reply.
      std::size_t limit = req.has_param("limit") ? std::stoul(param(req, "limit")) : 4;
      out = catalogue->shortEpg(param(req, "stream_id"), action == "get_simple_data_table", std::min<std::size_t>(limit, 500));
    } else out = "[]";
    body = std::make_shared<const std::string>(std::move(out));
  }
  // Damage makes a new string, so the cached list stays intact for requests without the fault.
  if (fault.damage != BodyDamage::none) body = std::make_shared<const std::string>(damage(*body, fault.damage));
  sendBody(res, std::move(body), "application/json", fault);
}

// Writes the XMLTV guide in pieces of about 64 KiB, so a large number of programmes does not have
// to fit in memory at once.
void FakeXtreamServer::Impl::guide(httplib::Response& res, const FakeFault& fault) {
  // Remembers between calls how far the document has got: opening, channels, programmes, closing
  // tag. It is shared because the lambda holding it gets copied.
  struct Cursor {
    std::size_t channel = 0, programme = 0;
    bool head = false, tail = false;
  };
  auto cursor = std::make_shared<Cursor>();
  // Points into Impl, which outlives the reply because stop() waits for the workers.
  const Catalogue* cat = &*catalogue;
  // At least 1, because the programmes are divided by it; without live rows they all go to the
  // first channel id.
  std::size_t channels = std::max<std::size_t>(cat->rowCount(Kind::live), 1);
  std::size_t programmes = cat->o.guideProgrammes;
  const std::int64_t base = cat->o.guideStart ? cat->o.guideStart : kBaseTime;
  auto next = [cursor, cat, channels, programmes, base]() -> std::string {
    std::string out;
    if (!cursor->head) {
      cursor->head = true;
      out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"narvo-fake-xtream\">\n";
    }
    // The size is tested before an element is added, so a piece can pass the mark by the last
    // element but does not split one.
    while (out.size() < 65536 && cursor->channel < cat->rowCount(Kind::live)) {
      std::string id = std::to_string(Catalogue::liveId(cursor->channel));
      out += "  <channel id=\"ch" + id + ".fake\"><display-name>" + cat->title(Kind::live, cursor->channel) +
             "</display-name><icon src=\"" + cat->pictureHost("https://img.fake.invalid") + "/logos/" + id + ".png\"/></channel>\n";
      ++cursor->channel;
    }
    while (out.size() < 65536 && cursor->programme < programmes) {
      std::size_t p = cursor->programme++;
      // Programmes go round the channels slot by slot: with 3 channels, number 7 is in slot 7 / 3
      // = 2, an hour after the base, on channel 7 % 3 = 1, id ch10002.
      std::int64_t start = base + static_cast<std::int64_t>(p / channels) * 1800;
      out += "  <programme start=\"" + formatTime(start, "%Y%m%d%H%M%S") + " +0000\" stop=\"" +
             formatTime(start + 1800, "%Y%m%d%H%M%S") + " +0000\" channel=\"ch" +
             std::to_string(Catalogue::liveId(p % channels)) + ".fake\"><title lang=\"pt\">Programa " +
             std::to_string(p + 1) + " – Notícias &amp; Esportes</title><desc lang=\"pt\">Descrição do programa " +
             std::to_string(p + 1) + ".</desc></programme>\n";
    }
    // The closing tag travels as a piece of its own. The call after it returns nothing, and that
    // tells sendStream() to finish.
    if (out.empty() && !cursor->tail) {
      cursor->tail = true;
      out = "</tv>\n";
    }
    return out;
  };
  // Not the bare "application/xml": the server library would gzip that by itself.
  sendStream(res, next,
             fault.gzipFile ? "application/gzip"
             : fault.gzip   ? "application/octet-stream"
                            : "application/xml; charset=utf-8",
             fault);
}

void FakeXtreamServer::Impl::mediaReply(const std::string& kind, const std::string& file, httplib::Response& res,
                                        const FakeFault& fault) {
  if (kind == "live") {
    // Copied under the lock, so a connection keeps playing the recording it started with even if
    // another is set meanwhile. The requested file name is not looked at, so any channel plays the
    // same.
    std::optional<LiveMedia> recording;
    {
      std::lock_guard lock(mutex);
      recording = liveMedia;
    }
    if (recording) {
      // The recording from the live point on, a second ahead of its own pace, looped.
      using Clock = std::chrono::steady_clock;
      const auto at = Clock::now();
      // Where the loop has got to since the recording was set, rounded down to a whole packet so
      // that a reader starts on a sync byte. Viewers who join later therefore start further on, as
      // with a broadcast. Alignment across loops needs a recording whose length is a multiple of
      // 188.
      const double rate = recording->bytesPerSecond;
      const std::size_t live =
          static_cast<std::size_t>(std::chrono::duration<double>(at - recording->epoch).count() * rate) / 188 * 188;
      auto sent = std::make_shared<std::size_t>(0);
      auto next = [this, recording, at, live, sent, rate]() -> std::string {
        const std::string& bytes = *recording->bytes;
        // The time at which the next piece may leave, counted from the connection: at 100000 bytes
        // a second and 300000 sent, that is 2 seconds. The first second of data has a due time
        // below zero and goes out at once, filling the player's buffer.
        const auto due = std::chrono::duration<double>(double(*sent) / rate - 1.0);
        while (!stopping && Clock::now() - at < due) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (stopping) return {};
        const std::size_t from = (live + *sent) % bytes.size();
        // Up to 64 packets, but not beyond the end of the recording; the next piece then begins at
        // its start.
        std::string out = bytes.substr(from, std::min<std::size_t>(188 * 64, bytes.size() - from));
        *sent += out.size();
        return out;
      };
      sendStream(res, next, "video/mp2t", fault);
      return;
    }
    // Endless: a burst of 7 packets (one UDP-sized piece) every 5 ms.
    auto counter = std::make_shared<std::uint64_t>(0);
    auto next = [this, counter]() -> std::string {
      // No wait before the first burst, so playback data arrives with the headers. At 1316 bytes
      // per 5 ms the stream stays at or below about 263 kB a second.
      if (*counter > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (stopping) return {};
      std::string out = generatedTransportStream(7, *counter);
      *counter += 7;
      return out;
    };
    sendStream(res, next, "video/mp2t", fault);
    return;
  }
  // Films and episodes share one set of bytes, whatever id is asked for. Holding the pointer lets
  // setMedia() replace them without disturbing a transfer.
  std::shared_ptr<const std::string> bytes;
  {
    std::lock_guard lock(mutex);
    bytes = media;
  }
  // The type follows the extension in the address, not the bytes: unless setMedia() is called, the
  // content is a generated transport stream under any of these types.
  std::string type = file.size() > 4 && file.substr(file.size() - 4) == ".mp4" ? "video/mp4"
                     : file.size() > 4 && file.substr(file.size() - 4) == ".mkv" ? "video/x-matroska"
                                                                                 : "video/mp2t";
  sendBody(res, bytes, type, fault);
}

FakeXtreamServer::FakeXtreamServer(Options options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
  impl_->accounts = options_.accounts;
  // Guarantees at least one account, which actionBody() needs for its login reply.
  if (impl_->accounts.empty()) impl_->accounts.push_back(FakeAccount{"user", "pass"});
  // Rounded down to whole packets, so 1000 bytes become 5 packets or 940 bytes. The minimum of two
  // holds the PAT and the PMT.
  impl_->media = std::make_shared<const std::string>(
      generatedTransportStream(std::max<std::size_t>(options_.mediaBytes / 188, 2)));
  // A live, stalled or slow reply occupies a worker for as long as it lasts, so this is how many
  // can run side by side before further connections wait. The library takes ownership of the pool.
  impl_->server.new_task_queue = [] { return new httplib::ThreadPool(24); };
  impl_->server.set_keep_alive_max_count(1000);
  // One handler takes all paths and does its own routing, so unknown addresses are recorded too.
  // It captures this, so the server object must stay where it is.
  impl_->server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(*this, req, res); });
  impl_->server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(*this, req, res); });
  if (options_.port > 0) {
    if (!impl_->server.bind_to_port("127.0.0.1", options_.port))
      throw std::runtime_error("FakeXtreamServer: cannot bind 127.0.0.1:" + std::to_string(options_.port));
    port_ = options_.port;
  } else {
    port_ = impl_->server.bind_to_any_port("127.0.0.1");
  }
  if (port_ <= 0) throw std::runtime_error("FakeXtreamServer: cannot bind 127.0.0.1");
  // Only now is the port known, and it must be in place before the thread starts, since handlers
  // use the catalogue without a lock.
  impl_->catalogue.emplace(Catalogue{options_, port_});
  // The port is already bound here, so the thread has nothing left that could fail on the address.
  // The wait below makes sure the server accepts requests and can be stopped as soon as the
  // constructor returns.
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeXtreamServer::~FakeXtreamServer() { stop(); }

// May be called more than once, as the destructor does after an explicit call: a joined thread is
// no longer joinable.
void FakeXtreamServer::stop() {
  if (!impl_->thread.joinable()) return;
  // Raised first, because the workers must leave their stalls and endless streams before the
  // listening thread can end and be joined.
  impl_->stopping = true;
  impl_->server.stop();
  impl_->thread.join();
}

std::string FakeXtreamServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Takes effect from the next request on. Nothing checks for duplicates: with equal names and
// passwords the one added first is found.
void FakeXtreamServer::addAccount(FakeAccount account) {
  std::lock_guard lock(impl_->mutex);
  impl_->accounts.push_back(std::move(account));
}

// Replaces an earlier fault for the same target and user. Requests already past their lookup work
// with their own copy and do not notice.
void FakeXtreamServer::setFault(const std::string& target, FakeFault fault, const std::string& username) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults[{target, username}] = fault;
}

void FakeXtreamServer::clearFaults() {
  std::lock_guard lock(impl_->mutex);
  impl_->faults.clear();
}

namespace {
// Seconds between the first and the last programme clock reference of a transport stream.
std::optional<double> transportStreamSeconds(const std::string& ts) {
  std::optional<std::uint64_t> first, last;
  for (std::size_t at = 0; at + 188 <= ts.size(); at += 188) {
    const auto* p = reinterpret_cast<const unsigned char*>(ts.data() + at);
    // Demands a sync byte at each 188-byte step, so a file of another format, or one that does not
    // begin on a packet, is refused. An incomplete packet at the end is ignored.
    if (p[0] != 0x47) return std::nullopt;
    const bool adaptation = (p[3] & 0x20) != 0;
    // Needs an adaptation field of at least 7 bytes, one for the flags and six for the clock, with
    // the clock flag set. Shorter ones are passed over because the clock bytes would be payload.
    if (!adaptation || p[4] < 7 || (p[5] & 0x10) == 0) continue;
    // Puts together the 33-bit base from four whole bytes and the top bit of the fifth. It ticks
    // at 90 kHz, so 900000 and 1800000 lie 10 seconds apart; the finer extension is left out. The
    // PID is not looked at, so one programme clock is assumed.
    const std::uint64_t base = (std::uint64_t(p[6]) << 25) | (std::uint64_t(p[7]) << 17) | (std::uint64_t(p[8]) << 9) |
                               (std::uint64_t(p[9]) << 1) | (p[10] >> 7);
    if (!first) first = base;
    last = base;
  }
  // A single clock value, or a clock that wraps round or jumps back so that the last is not above
  // the first, gives no usable length.
  if (!first || *last <= *first) return std::nullopt;
  return double(*last - *first) / 90000.0;
}
}  // namespace

// Takes a recording with clock references and plays it on the live channels in a loop at its own
// pace. Analysing it before locking means that a refused recording leaves the present one in
// place.
void FakeXtreamServer::setLiveMedia(std::string transportStream) {
  const std::optional<double> seconds = transportStreamSeconds(transportStream);
  if (!seconds) throw std::invalid_argument("FakeXtreamServer: the live media is not an MPEG-TS recording");
  Impl::LiveMedia m;
  // The average rate: 5000000 bytes over 10 seconds give 500000 bytes a second. The size is read
  // before the string is moved away in the next step.
  m.bytesPerSecond = double(transportStream.size()) / *seconds;
  m.bytes = std::make_shared<const std::string>(std::move(transportStream));
  m.epoch = std::chrono::steady_clock::now();
  std::lock_guard lock(impl_->mutex);
  impl_->liveMedia = std::move(m);
}

// Swaps the pointer and not the text, so replies already under way finish with the old bytes.
void FakeXtreamServer::setMedia(std::string bytes) {
  std::lock_guard lock(impl_->mutex);
  impl_->media = std::make_shared<const std::string>(std::move(bytes));
}

// Returns a copy taken under the lock, so a test can go through it while further requests come in.
std::vector<RecordedRequest> FakeXtreamServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

void FakeXtreamServer::clearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

// Gives the undamaged body for an action without going over HTTP, so a test can compare it with
// what a client received. Faults, credentials and the list cache play no part. The choice of
// actions mirrors playerApi() and must be extended together with it.
std::string FakeXtreamServer::actionBody(const std::string& action,
                                         const std::map<std::string, std::string>& params) const {
  auto get = [&](const char* key) {
    auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
  };
  const Catalogue& c = *impl_->catalogue;
  std::string out;
  // Describes the first account, whichever user the test has in mind.
  if (action.empty()) return c.login(impl_->accounts.front());
  if (action == "get_live_categories") c.categoriesJson(out, Kind::live);
  else if (action == "get_vod_categories") c.categoriesJson(out, Kind::vod);
  else if (action == "get_series_categories") c.categoriesJson(out, Kind::series);
  else if (action == "get_live_streams") c.listJson(out, Kind::live, get("category_id"));
  else if (action == "get_vod_streams") c.listJson(out, Kind::vod, get("category_id"));
  else if (action == "get_series") c.listJson(out, Kind::series, get("category_id"));
  else if (action == "get_series_info") out = c.seriesInfo(get("series_id"));
  else if (action == "get_vod_info") out = c.vodInfo(get("vod_id"));
  else if (action == "get_short_epg" || action == "get_simple_data_table")
    out = c.shortEpg(get("stream_id"), action == "get_simple_data_table", 4);
  else out = "[]";
  return out;
}

}  // namespace narvo::test
