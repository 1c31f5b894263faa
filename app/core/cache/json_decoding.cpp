#include "app/core/cache/json_decoding.hpp"

#include <fcntl.h>
#include <simdjson.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "app/core/async/worker_pool.hpp"
#include "app/core/errors/exception.hpp"

namespace narvo::core {

namespace od = simdjson::ondemand;
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(simdjson::error_code error) {
  throw FormatError(std::string("invalid JSON: ") + simdjson::error_message(error));
}

// Nested values are read recursively; catalogue and cache data nests a few levels at most, and
// a bound keeps hostile text from overflowing a worker's stack.
constexpr int kMaxNesting = 256;

void checkNesting(int depth) {
  if (depth > kMaxNesting) throw FormatError("invalid JSON: nested too deep");
}

template <class T>
T take(simdjson::simdjson_result<T>&& result) {
  T value;
  if (auto error = std::move(result).get(value)) fail(error);
  return value;
}

// Whether the whole document has been read (nothing but whitespace after the root value).
bool atEnd(od::document& doc) {
  const char* position = nullptr;
  return doc.current_location().get(position) == simdjson::OUT_OF_BOUNDS;
}

// ---- strings ----

void appendUtf8(char*& out, std::uint32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool readHex4(std::string_view s, std::size_t at, std::uint32_t& value) {
  if (at + 4 > s.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    int h = hexValue(s[at + i]);
    if (h < 0) return false;
    value = value << 4 | static_cast<std::uint32_t>(h);
  }
  return true;
}

// Unescapes the text between a JSON string's quotes into out (room for raw.size() bytes:
// an escape never grows). Lone surrogates become U+FFFD. Returns the bytes written.
std::size_t unescapeInto(std::string_view raw, char* out) {
  char* start = out;
  for (std::size_t i = 0; i < raw.size();) {
    const void* slash = std::memchr(raw.data() + i, '\\', raw.size() - i);
    std::size_t plain = slash ? static_cast<const char*>(slash) - (raw.data() + i) : raw.size() - i;
    std::memcpy(out, raw.data() + i, plain);
    out += plain;
    i += plain;
    if (i >= raw.size()) break;
    if (i + 1 >= raw.size()) throw FormatError("invalid JSON: bad escape");
    char c = raw[i + 1];
    i += 2;
    switch (c) {
      case '"': *out++ = '"'; break;
      case '\\': *out++ = '\\'; break;
      case '/': *out++ = '/'; break;
      case 'b': *out++ = '\b'; break;
      case 'f': *out++ = '\f'; break;
      case 'n': *out++ = '\n'; break;
      case 'r': *out++ = '\r'; break;
      case 't': *out++ = '\t'; break;
      case 'u': {
        std::uint32_t cp;
        if (!readHex4(raw, i, cp)) throw FormatError("invalid JSON: bad \\u escape");
        i += 4;
        if (cp >= 0xD800 && cp < 0xDC00) {
          std::uint32_t low;
          if (i + 1 < raw.size() && raw[i] == '\\' && raw[i + 1] == 'u' && readHex4(raw, i + 2, low) &&
              low >= 0xDC00 && low < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          } else {
            cp = 0xFFFD;
          }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
          cp = 0xFFFD;
        }
        appendUtf8(out, cp);
        break;
      }
      default:
        throw FormatError("invalid JSON: bad escape");
    }
  }
  return static_cast<std::size_t>(out - start);
}

// The text of a key, from just after its opening quote to its closing one. Stage 1 has
// already proved the quote is there.
std::string_view rawKeyText(const od::raw_json_string& key) {
  const char* begin = key.raw();
  const char* p = begin;
  while (*p != '"') p += (*p == '\\') ? 2 : 1;
  return std::string_view(begin, static_cast<std::size_t>(p - begin));
}

std::string unescapedKey(std::string_view raw) {
  if (raw.find('\\') == std::string_view::npos) return std::string(raw);
  std::string out(raw.size(), '\0');
  out.resize(unescapeInto(raw, out.data()));
  return out;
}

// The text between a string token's quotes (the token may carry trailing whitespace).
std::string_view trimmedToken(std::string_view token) {
  while (!token.empty() && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t'))
    token.remove_suffix(1);
  return token;
}

std::string_view stringTokenContent(std::string_view token) {
  token = trimmedToken(token);
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') throw FormatError("invalid JSON: bad string");
  return token.substr(1, token.size() - 2);
}

// ---- rows ----

struct TransparentHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// Rows of one list nearly always spell their keys in the same order, so the key at each
// position is first compared with the previous row's key there.
class KeyCache {
 public:
  RowKey lookup(std::string_view raw, std::size_t position) {
    if (position < byPosition_.size() && byPosition_[position].first == raw) return byPosition_[position].second;
    RowKey id;
    if (auto it = known_.find(raw); it != known_.end()) {
      id = it->second;
    } else {
      id = internRowKey(unescapedKey(raw));
      known_.emplace(std::string(raw), id);
    }
    if (position < 64) {  // rows wider than that are rare; the map covers them
      if (position >= byPosition_.size()) byPosition_.resize(position + 1);
      byPosition_[position] = {std::string(raw), id};
    }
    return id;
  }

 private:
  std::vector<std::pair<std::string, RowKey>> byPosition_;
  std::unordered_map<std::string, RowKey, TransparentHash, std::equal_to<>> known_;
};

// The text between a string value's quotes, as written; consumes the value, so the reader
// goes on to check what follows it.
std::string_view takeStringContent(od::value& value) {
  std::string_view content = stringTokenContent(value.raw_json_token());
  od::raw_json_string consumed;
  if (auto error = value.get_raw_json_string().get(consumed)) fail(error);
  return content;
}

// Throws FormatError for a bad escape in the text between a string's quotes.
void checkEscapes(std::string_view raw) {
  if (raw.find('\\') == std::string_view::npos) return;
  std::string scratch(raw.size(), '\0');
  unescapeInto(raw, scratch.data());
}

// A JSON number exactly by the grammar: an int64 when it is an integer that fits, otherwise a
// double; FormatError for anything else, a number too large for a double included.
struct JsonNumber {
  bool isInteger = false;
  std::int64_t integer = 0;
  double real = 0;
};

JsonNumber takeNumber(od::value& value) {
  JsonNumber number;
  od::number_type type;
  if (value.get_number_type().get(type) != simdjson::SUCCESS) fail(simdjson::NUMBER_ERROR);
  if (type == od::number_type::signed_integer && value.get_int64().get(number.integer) == simdjson::SUCCESS) {
    number.isInteger = true;
    return number;
  }
  // Past int64 (or past uint64): a double, as lenient JSON readers give. simdjson refuses
  // leading zeros, a bare sign and what overflows.
  number.real = take(value.get_double());
  return number;
}

// Reads a whole value, checking all of it, and appends its compact JSON text to out (when out
// is given): the text as written, without insignificant whitespace. The on-demand reader skips
// an unread value by its brackets alone, so everything that is not otherwise read goes
// through here.
void walkValue(od::value value, std::string* out, int depth = 1) {
  checkNesting(depth);
  switch (take(value.type())) {
    case od::json_type::object: {
      if (out) *out += '{';
      bool first = true;
      for (auto member : take(value.get_object())) {
        od::field field = take(std::move(member));
        std::string_view key = rawKeyText(field.key());
        checkEscapes(key);
        if (out) {
          if (!first) *out += ',';
          *out += '"';
          *out += key;
          *out += "\":";
        }
        first = false;
        walkValue(field.value(), out, depth + 1);
      }
      if (out) *out += '}';
      return;
    }
    case od::json_type::array: {
      if (out) *out += '[';
      bool first = true;
      for (auto item : take(value.get_array())) {
        if (out && !first) *out += ',';
        first = false;
        walkValue(take(std::move(item)), out, depth + 1);
      }
      if (out) *out += ']';
      return;
    }
    case od::json_type::string: {
      std::string_view content = takeStringContent(value);
      checkEscapes(content);
      if (out) {
        *out += '"';
        *out += content;
        *out += '"';
      }
      return;
    }
    case od::json_type::number: {
      std::string_view token = trimmedToken(value.raw_json_token());
      takeNumber(value);
      if (out) *out += token;
      return;
    }
    case od::json_type::boolean: {
      bool b = take(value.get_bool());
      if (out) *out += b ? "true" : "false";
      return;
    }
    case od::json_type::null:
      if (!take(value.is_null())) fail(simdjson::INCORRECT_TYPE);
      if (out) *out += "null";
      return;
  }
}

void skipValue(od::value value) { walkValue(value, nullptr); }

void addNumber(CatalogueRowsBuilder& builder, RowKey key, od::value& value) {
  JsonNumber number = takeNumber(value);
  if (number.isInteger) builder.addInt(key, number.integer);
  else builder.addDouble(key, number.real);
}

void addValue(CatalogueRowsBuilder& builder, RowKey key, od::value value) {
  od::json_type type = take(value.type());
  switch (type) {
    case od::json_type::string: {
      std::string_view content = takeStringContent(value);
      char* at = builder.textSpace(content.size());
      std::size_t n;
      if (std::memchr(content.data(), '\\', content.size())) {
        n = unescapeInto(content, at);
      } else {
        std::memcpy(at, content.data(), content.size());
        n = content.size();
      }
      builder.commitText(key, FieldKind::text, n);
      return;
    }
    case od::json_type::number:
      addNumber(builder, key, value);
      return;
    case od::json_type::boolean:
      builder.addBool(key, take(value.get_bool()));
      return;
    case od::json_type::null:
      if (!take(value.is_null())) fail(simdjson::INCORRECT_TYPE);
      builder.addNull(key);
      return;
    case od::json_type::array:
    case od::json_type::object: {
      std::string compact;
      walkValue(value, &compact);
      builder.addJson(key, compact);
      return;
    }
  }
}

// Called with the position reached every few thousand rows.
using Progress = void (*)(void* context, const char* position);

// False when an item is not an object (the list is then abandoned). With checkRest the items
// after it are still read through, so that malformed text further on is reported.
bool decodeRows(od::array array, CatalogueRowsBuilder& builder, Progress progress, void* context,
                bool checkRest = false) {
  KeyCache keys;
  std::size_t count = 0;
  bool rows = true;
  for (auto item : array) {
    od::value element = take(std::move(item));
    if (!rows) {
      skipValue(element);
      continue;
    }
    od::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS) {
      if (!checkRest) return false;
      rows = false;
      skipValue(element);
      continue;
    }
    builder.beginRow();
    std::size_t position = 0;
    for (auto member : object) {
      od::field field = take(std::move(member));
      std::string_view raw = rawKeyText(field.key());
      if (progress && position == 0 && (++count & 4095) == 0) progress(context, raw.data());
      RowKey key = keys.lookup(raw, position++);
      addValue(builder, key, field.value());
    }
    builder.endRow();
  }
  return rows;
}

engine::EncodableValue toEncodable(od::value value, int depth = 1) {
  checkNesting(depth);
  switch (take(value.type())) {
    case od::json_type::object: {
      engine::EncodableMap map;
      for (auto member : take(value.get_object())) {
        od::field field = take(std::move(member));
        std::string key(take(field.unescaped_key()));
        map.insert_or_assign(std::move(key), toEncodable(field.value(), depth + 1));
      }
      return engine::EncodableValue(std::move(map));
    }
    case od::json_type::array: {
      engine::EncodableList list;
      for (auto item : take(value.get_array())) list.push_back(toEncodable(take(std::move(item)), depth + 1));
      return engine::EncodableValue(std::move(list));
    }
    case od::json_type::string:
      // Unescaped as row text is, so a row's nested value decodes like its plain fields.
      return engine::EncodableValue(unescapedKey(takeStringContent(value)));
    case od::json_type::number: {
      JsonNumber number = takeNumber(value);
      if (number.isInteger) return engine::EncodableValue(static_cast<long long>(number.integer));
      return engine::EncodableValue(number.real);
    }
    case od::json_type::boolean:
      return engine::EncodableValue(take(value.get_bool()));
    case od::json_type::null:
      if (!take(value.is_null())) fail(simdjson::INCORRECT_TYPE);
      return engine::EncodableValue();
  }
  return engine::EncodableValue();
}

// ---- files ----

// A whole file in anonymous memory with simdjson's padding after it. Pages already decoded
// can be handed back to the system while the rest is still being read.
class FileBuffer {
 public:
  explicit FileBuffer(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fs::filesystem_error("open", file, std::error_code(errno, std::generic_category()));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      int e = errno;
      ::close(fd);
      throw fs::filesystem_error("stat", file, std::error_code(e, std::generic_category()));
    }
    size_ = static_cast<std::size_t>(st.st_size);
    // Over-allocated by one huge page so the buffer can start on a huge-page boundary: a big
    // list then costs a few dozen page faults instead of tens of thousands.
    mapped_ = size_ + simdjson::SIMDJSON_PADDING + kHugePage;
    void* p = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      ::close(fd);
      throw std::bad_alloc();
    }
    mapping_ = static_cast<char*>(p);
    auto address = reinterpret_cast<std::uintptr_t>(mapping_);
    data_ = mapping_ + ((kHugePage - address % kHugePage) % kHugePage);
    if (size_ >= kHugePage) ::madvise(data_, mapped_ - static_cast<std::size_t>(data_ - mapping_), MADV_HUGEPAGE);
    std::size_t got = 0;
    while (got < size_) {
      ssize_t n = ::read(fd, data_ + got, size_ - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        int e = n < 0 ? errno : EIO;
        ::close(fd);
        throw fs::filesystem_error("read", file, std::error_code(e, std::generic_category()));
      }
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
  ~FileBuffer() { ::munmap(mapping_, mapped_); }
  FileBuffer(const FileBuffer&) = delete;
  FileBuffer& operator=(const FileBuffer&) = delete;

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return mapped_ - static_cast<std::size_t>(data_ - mapping_); }

  // Gives back whole pages that end more than a margin before position.
  void releaseBefore(const char* position) {
    constexpr std::size_t kMargin = 1 << 20;
    auto offset = static_cast<std::size_t>(position - data_);
    if (offset < kMargin + released_) return;
    std::size_t end = (offset - kMargin) / kHugePage * kHugePage;
    if (end <= released_) return;
    ::madvise(data_ + released_, end - released_, MADV_DONTNEED);
    released_ = end;
  }

 private:
  static constexpr std::size_t kHugePage = 2 << 20;
  char* mapping_ = nullptr;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;
  std::size_t released_ = 0;
};

void releaseProgress(void* context, const char* position) { static_cast<FileBuffer*>(context)->releaseBefore(position); }

CacheFileContents::Member readIntMember(od::value value, std::int64_t& out) {
  od::number_type type;
  if (value.get_number_type().get(type) == simdjson::SUCCESS && type == od::number_type::signed_integer &&
      value.get_int64().get(out) == simdjson::SUCCESS)
    return CacheFileContents::Member::integer;
  skipValue(value);
  return CacheFileContents::Member::other;
}

}  // namespace

namespace {

static_assert(PaddedBytes::kPadding >= simdjson::SIMDJSON_PADDING);

// json: size bytes, readable up to capacity (at least SIMDJSON_PADDING more).
CatalogueRows parseRowsInPlace(const char* json, std::size_t size, std::size_t capacity) {
  od::parser parser;
  od::document doc = take(parser.iterate(json, size, capacity));
  od::array array;
  if (doc.get_array().get(array) != simdjson::SUCCESS) throw FormatError("catalogue list is not a JSON array");
  CatalogueRowsBuilder builder;
  builder.reserveForJson(size);
  if (!decodeRows(array, builder, nullptr, nullptr)) throw FormatError("catalogue row is not an object");
  if (!atEnd(doc)) throw FormatError("invalid JSON: trailing content");
  return std::move(builder).finish();
}

}  // namespace

CatalogueRows parseCatalogueRows(std::string_view json) {
  simdjson::padded_string padded(json);
  return parseRowsInPlace(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING);
}

CatalogueRows parseCatalogueRows(const PaddedBytes& json) {
  return parseRowsInPlace(json.data(), json.size(), json.capacity());
}

namespace {

// The end of the array element that starts at or after `from`: the offset of the ',' or ']'
// that follows it at the array's own depth, or size when there is none (malformed text, which
// the parser then reports).
std::size_t elementEnd(const char* text, std::size_t from, std::size_t size) {
  int depth = 0;
  for (std::size_t i = from; i < size; ++i) {
    char c = text[i];
    if (c == '"') {
      for (++i; i < size && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      if (depth == 0) return i;
      --depth;
    } else if (c == ',' && depth == 0) {
      return i;
    }
  }
  return size;
}

}  // namespace

namespace {

constexpr std::size_t kWindow = 4 << 20;

// The windowed reading of a big list: each window is a run of whole elements, parsed as an
// array of its own (the separator before it becomes '[' and the one after it ']'), and the
// pages before it go back to the system. afterWindow(builder) runs after every window.
template <class AfterWindow>
void decodeInWindows(PaddedBytes& json, CatalogueRowsBuilder& builder, AfterWindow afterWindow) {
  const std::size_t size = json.size();
  char* text = json.mutableData();
  std::size_t open = 0;
  while (open < size && std::isspace(static_cast<unsigned char>(text[open]))) ++open;
  if (open == size || text[open] != '[') throw FormatError("catalogue list is not a JSON array");

  od::parser parser;
  std::size_t start = open;  // the '[' (or former ',') before the window
  for (;;) {
    std::size_t end = start + 1;
    do {
      end = elementEnd(text, end, size);
    } while (end < size && text[end] == ',' && end - start < kWindow && (++end, true));
    if (end >= size) throw FormatError("invalid JSON: the list does not end");
    const bool last = text[end] == ']';
    text[start] = '[';
    text[end] = ']';
    od::document doc = take(parser.iterate(text + start, end + 1 - start, json.capacity() - start));
    od::array array;
    if (doc.get_array().get(array) != simdjson::SUCCESS) throw FormatError("catalogue list is not a JSON array");
    if (!decodeRows(array, builder, nullptr, nullptr)) throw FormatError("catalogue row is not an object");
    if (!atEnd(doc)) throw FormatError("invalid JSON");
    json.releaseBefore(end);
    if (last) {
      for (std::size_t i = end + 1; i < size; ++i) {
        if (!std::isspace(static_cast<unsigned char>(text[i]))) throw FormatError("invalid JSON: trailing content");
      }
      afterWindow(builder);
      return;
    }
    afterWindow(builder);
    start = end;
  }
}

}  // namespace

CatalogueRows parseCatalogueRows(PaddedBytes&& json) {
  if (json.size() < 4 * kWindow) return parseCatalogueRows(static_cast<const PaddedBytes&>(json));
  CatalogueRowsBuilder builder;
  builder.reserveForJson(json.size());
  decodeInWindows(json, builder, [](CatalogueRowsBuilder&) {});
  return std::move(builder).finish();
}

void parseCatalogueRowsInParts(PaddedBytes&& json, const std::function<void(CatalogueRows)>& part) {
  if (json.size() < 4 * kWindow) {
    part(parseCatalogueRows(static_cast<const PaddedBytes&>(json)));
    return;
  }
  CatalogueRowsBuilder builder;
  builder.reserveForJson(kWindow);
  decodeInWindows(json, builder, [&](CatalogueRowsBuilder& b) {
    CatalogueRows rows = std::move(b).finish();
    b = CatalogueRowsBuilder();
    b.reserveForJson(kWindow);
    if (!rows.empty()) part(std::move(rows));
  });
}

namespace {

// The windows decoded at once are this big: few enough that the workers' fresh buffers (each
// window's rows, copy and index) cost few mappings, small enough that what they hold stays
// small next to the body.
constexpr std::size_t kParallelWindow = 4 << 20;
// Stage 1 runs over the text this much at a time when the windows are looked for.
constexpr std::size_t kSlice = 2 * kParallelWindow;

bool isBlankByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a slice of stage 1 that starts at `from` (outside any string) ends, at or before `end`:
// just after a ',' that (past any blanks) a '"', '{' or '[' follows. Inside a string a '"' is
// always escaped, so such a ',' is nearly always outside one, and stage 1 tells when it was not
// (the slice then ends inside a string). A cut there never splits a UTF-8 sequence.
std::size_t sliceEndBefore(const char* text, std::size_t from, std::size_t end) {
  while (end > from + 1) {
    const void* comma = ::memrchr(text + from + 1, ',', end - from - 1);
    if (!comma) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(comma) - text);
    std::size_t next = at + 1;
    while (next < end && isBlankByte(text[next])) ++next;
    if (next < end && (text[next] == '"' || text[next] == '{' || text[next] == '[')) return at + 1;
    end = at;
  }
  return from + 1;  // nowhere: an element longer than a slice, reported below
}

// The separators that cut the list whose '[' is at `open` into windows of about kParallelWindow bytes
// of whole elements (kParallelWindow): each ',' at the list's own depth where a window ends, then the list's ']'.
// Taken from simdjson's structural index (stage 1, which also checks the UTF-8, the strings and
// their control characters), never from a byte-by-byte scan. onCut(k) runs as soon as window k
// is known. Throws FormatError for what stage 1 refuses and for a list that does not end.
template <class OnCut>
void findWindowCuts(const char* text, std::size_t size, std::size_t open, std::vector<std::size_t>& cuts,
                    OnCut onCut) {
  std::unique_ptr<simdjson::internal::dom_parser_implementation> stage1;
  if (auto error = simdjson::get_active_implementation()->create_dom_parser_implementation(
          std::min(size - open, kSlice), simdjson::DEFAULT_MAX_DEPTH, stage1))
    fail(error);
  cuts.assign(1, open);
  std::size_t from = open;  // a slice starts on the '[' or a ',' of the list: outside any string
  for (;;) {
    std::size_t end = std::min(size, from + kSlice);
    const bool final = end == size;
    for (int tries = 0;; ++tries) {
      if (!final) end = sliceEndBefore(text, from, end);
      auto error = stage1->stage1(reinterpret_cast<const std::uint8_t*>(text + from), end - from,
                                  simdjson::stage1_mode::regular);
      if (!error) break;
      // A slice that ends inside a string: the ',' was in one. Cut earlier.
      if (final || error != simdjson::UNCLOSED_STRING || tries == 8 || end <= from + 2) fail(error);
      --end;
    }
    const std::uint32_t* index = stage1->structural_indexes.get();
    const std::uint32_t count = stage1->n_structural_indexes;
    int depth = 0;
    std::size_t lastComma = from;
    for (std::uint32_t i = 1; i < count; ++i) {
      const std::size_t at = from + index[i];
      if (at >= end) break;
      switch (text[at]) {
        case '{':
        case '[': ++depth; break;
        case '}':
        case ']':
          if (depth-- > 0) break;
          if (text[at] != ']') throw FormatError("invalid JSON: unbalanced brackets");
          for (std::size_t k = at + 1; k < size; ++k)
            if (!isBlankByte(text[k])) throw FormatError("invalid JSON: trailing content");
          cuts.push_back(at);
          onCut(cuts.size() - 2);
          return;
        case ',':
          if (depth != 0) break;
          lastComma = at;
          if (at - cuts.back() >= kParallelWindow) {
            cuts.push_back(at);
            onCut(cuts.size() - 2);
          }
          break;
        default: break;
      }
    }
    if (final) throw FormatError("invalid JSON: the list does not end");
    // The next slice starts on the last separator seen; an element longer than a slice has none.
    if (lastComma == from) throw FormatError("invalid JSON: a list element is too long");
    from = lastComma;
  }
}

// What decoding one window needs; kept for the next window rather than made again.
struct WindowScratch {
  PaddedBytes window;
  od::parser parser;
};

// One window, the elements between two separators, copied between brackets of its own and
// decoded. Worker.
CatalogueRows decodeWindow(const char* text, std::size_t begin, std::size_t end, WindowScratch& scratch) {
  std::string_view elements(text + begin + 1, end - begin - 1);
  std::size_t first = 0;
  while (first < elements.size() && isBlankByte(elements[first])) ++first;
  if (first == elements.size()) throw FormatError("invalid JSON: an empty list element");
  PaddedBytes& window = scratch.window;
  window.clear();
  window.reserve(elements.size() + 2);
  window.append("[");
  window.append(elements);
  window.append("]");
  od::document doc = take(scratch.parser.iterate(window.data(), window.size(), window.capacity()));
  od::array array;
  if (doc.get_array().get(array) != simdjson::SUCCESS) throw FormatError("catalogue list is not a JSON array");
  CatalogueRowsBuilder builder;
  builder.reserveForJson(elements.size());
  if (!decodeRows(array, builder, nullptr, nullptr)) throw FormatError("catalogue row is not an object");
  if (!atEnd(doc)) throw FormatError("invalid JSON");
  return std::move(builder).finish();
}

// The windows of one list, decoded by whoever claims each first: a worker job queued for it as
// soon as it is known, or the thread that found the windows once it has found them all (so the
// decoding never waits on a pool that is busy, and never deadlocks on one).
struct WindowJobs {
  const char* text = nullptr;
  std::vector<std::size_t> cuts;
  std::mutex mutex;
  std::condition_variable finished;
  std::deque<std::atomic<bool>> claimed;
  std::vector<std::optional<CatalogueRows>> rows;
  std::exception_ptr error;
  std::atomic<bool> failed{false};
  std::size_t done = 0;  // windows claimed and finished, under mutex
  std::vector<std::unique_ptr<WindowScratch>> spare;  // under mutex

  // Decodes window k unless another thread has claimed it.
  void run(std::size_t k, std::size_t begin, std::size_t end) {
    if (claimed[k].exchange(true)) return;
    std::unique_ptr<WindowScratch> scratch;
    {
      std::lock_guard lock(mutex);
      if (!spare.empty()) {
        scratch = std::move(spare.back());
        spare.pop_back();
      }
    }
    std::optional<CatalogueRows> out;
    std::exception_ptr problem;
    if (!failed.load()) {
      try {
        if (!scratch) scratch = std::make_unique<WindowScratch>();
        out.emplace(decodeWindow(text, begin, end, *scratch));
      } catch (...) {
        problem = std::current_exception();
        failed = true;
      }
    }
    std::lock_guard lock(mutex);
    if (scratch) spare.push_back(std::move(scratch));
    rows[k] = std::move(out);
    if (problem && !error) error = problem;
    ++done;
    finished.notify_all();
  }
};

}  // namespace

std::vector<CatalogueRows> parseCatalogueRowsInWindows(const PaddedBytes& json) {
  std::vector<CatalogueRows> parts;
  if (json.size() < 4 * kWindow) {
    parts.push_back(parseCatalogueRows(json));
    return parts;
  }
  const char* text = json.data();
  const std::size_t size = json.size();
  std::size_t open = 0;
  while (open < size && isBlankByte(text[open])) ++open;
  if (open == size || text[open] != '[') throw FormatError("catalogue list is not a JSON array");

  auto jobs = std::make_shared<WindowJobs>();
  jobs->text = text;
  const std::size_t expected = size / kParallelWindow + 2;
  jobs->rows.resize(expected);
  for (std::size_t i = 0; i < expected; ++i) jobs->claimed.emplace_back(false);
  std::vector<std::size_t> cuts;
  std::exception_ptr findError;
  try {
    findWindowCuts(text, size, open, cuts, [&](std::size_t k) {
      if (k >= expected) return;
      const std::size_t begin = cuts[k], end = cuts[k + 1];
      WorkerPool::cpu().submit([jobs, k, begin, end] { jobs->run(k, begin, end); });
    });
  } catch (...) {
    findError = std::current_exception();
    jobs->failed = true;
  }
  const std::size_t windows = cuts.size() - 1;
  if (windows > expected) {  // cannot happen: every window but the last holds kParallelWindow bytes
    jobs->failed = true;
    if (!findError) findError = std::make_exception_ptr(FormatError("invalid JSON"));
  }
  // Whatever no worker has taken yet is decoded here; the windows a worker holds are waited for.
  for (std::size_t k = 0; k < std::min(windows, expected) && !jobs->failed.load(); ++k)
    if (!jobs->claimed[k].load()) jobs->run(k, cuts[k], cuts[k + 1]);
  // What is still unclaimed (after a failure) is claimed here, so that a late job leaves it alone.
  std::size_t running = 0;
  for (auto& claimed : jobs->claimed)
    if (claimed.exchange(true)) ++running;
  std::unique_lock lock(jobs->mutex);
  jobs->finished.wait(lock, [&] { return jobs->done >= running; });
  jobs->spare.clear();
  if (findError) std::rethrow_exception(findError);
  if (jobs->error) std::rethrow_exception(jobs->error);
  parts.reserve(windows);
  for (std::size_t k = 0; k < windows; ++k) {
    if (!jobs->rows[k]) throw FormatError("invalid JSON");
    if (!jobs->rows[k]->empty()) parts.push_back(std::move(*jobs->rows[k]));
  }
  return parts;
}

engine::EncodableValue parseJsonValue(std::string_view json) {
  // Wrapped in an array so that a scalar document reads like any other value.
  simdjson::padded_string padded(json.size() + 2);
  if (char* out = padded.data()) {  // null when the allocation failed; iterate() reports that
    out[0] = '[';
    if (!json.empty()) std::memcpy(out + 1, json.data(), json.size());
    out[json.size() + 1] = ']';
  }
  od::parser parser;
  od::document doc = take(parser.iterate(padded));
  od::array array = take(doc.get_array());
  engine::EncodableValue result;
  std::size_t count = 0;
  for (auto item : array) {
    if (++count > 1) throw FormatError("invalid JSON: trailing content");
    result = toEncodable(take(std::move(item)));
  }
  if (count != 1 || !atEnd(doc)) throw FormatError("invalid JSON");
  return result;
}

std::vector<std::string> jsonMemberKeys(std::string_view json, std::string_view member) {
  simdjson::padded_string padded(json);
  od::parser parser;
  od::document doc = take(parser.iterate(padded));
  std::vector<std::string> keys;
  od::object root;
  if (doc.get_object().get(root) != simdjson::SUCCESS) return keys;
  for (auto entry : root) {
    od::field field = take(std::move(entry));
    if (take(field.unescaped_key()) != member) continue;
    od::object object;
    if (field.value().get_object().get(object) != simdjson::SUCCESS) return keys;
    for (auto inner : object) {
      od::field f = take(std::move(inner));
      keys.emplace_back(take(f.unescaped_key()));
    }
    return keys;
  }
  return keys;
}

std::optional<CacheFileContents> decodeCacheFile(const fs::path& file, CacheDataKind kind) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::nullopt;
  FileBuffer buffer(file);
  od::parser parser;
  od::document doc = take(parser.iterate(buffer.data(), buffer.size(), buffer.capacity()));
  od::object root;
  if (doc.get_object().get(root) != simdjson::SUCCESS) throw FormatError("cache file is not a JSON object");

  CacheFileContents out;
  for (auto member : root) {
    od::field field = take(std::move(member));
    std::string key = unescapedKey(rawKeyText(field.key()));
    od::value value = field.value();
    if (key == "timestamp") {
      out.timestamp = readIntMember(value, out.timestampMs);
    } else if (key == "schemaVersion") {
      out.schemaVersion = readIntMember(value, out.schemaVersionValue);
    } else if (key == "data") {
      out.rows.reset();
      out.map.clear();
      out.data = CacheFileContents::Data::other;
      if (kind == CacheDataKind::list) {
        od::array array;
        if (value.get_array().get(array) != simdjson::SUCCESS) {
          skipValue(value);
          continue;
        }
        CatalogueRowsBuilder builder;
        builder.reserveForJson(buffer.size());
        if (!decodeRows(array, builder, releaseProgress, &buffer, true)) continue;
        out.rows = std::make_shared<const CatalogueRows>(std::move(builder).finish());
        out.data = CacheFileContents::Data::list;
      } else {
        od::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS) {
          skipValue(value);
          continue;
        }
        for (auto entry : object) {
          od::field f = take(std::move(entry));
          std::string name(take(f.unescaped_key()));
          out.map.insert_or_assign(std::move(name), toEncodable(f.value()));
        }
        out.data = CacheFileContents::Data::map;
      }
    } else {
      skipValue(value);
    }
  }
  if (!atEnd(doc)) throw FormatError("invalid JSON: trailing content");
  return out;
}

}  // namespace narvo::core
