/*
 * Serialises values as a one-byte tag followed by any payload, and builds calls and replies as
 * plain lists on top of that. put and Reader mirror each other tag by tag, so a change to one
 * needs the same change in the other. Reader advances a single position through the buffer and
 * checks each read against the bytes left, throwing CodecError instead of reading past the end.
 */
#include "engine/standard_codec.hpp"

#include <cstring>

namespace narvo::engine::codec {
namespace {

enum Tag : std::uint8_t {
  kNull = 0, kTrue = 1, kFalse = 2, kInt = 3, kDouble = 4, kString = 5, kBytes = 6, kList = 7, kMap = 8,
};
constexpr int kMaxDepth = 64;

// Writes seven bits per byte, lowest group first, with the high bit set on all but the last. For
// 300 the first byte is 0xAC (low bits 0x2C plus 0x80), then 300 >> 7 leaves 2, giving AC 02.
void putSize(Bytes& out, std::uint64_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(n | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(n));
}

// Copies the value in the host's byte order, so writer and reader must share it; memcpy also
// avoids any alignment requirement.
template <typename T> void putRaw(Bytes& out, T v) {
  std::uint8_t buf[sizeof(T)];
  std::memcpy(buf, &v, sizeof(T));
  out.insert(out.end(), buf, buf + sizeof(T));
}

void putString(Bytes& out, const std::string& s) {
  putSize(out, s.size());
  out.insert(out.end(), s.begin(), s.end());
}

void put(Bytes& out, const EncodableValue& v) {
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) out.push_back(kNull);
        else if constexpr (std::is_same_v<T, bool>) out.push_back(x ? kTrue : kFalse);
        else if constexpr (std::is_same_v<T, std::int64_t>) { out.push_back(kInt); putRaw(out, x); }
        else if constexpr (std::is_same_v<T, double>) { out.push_back(kDouble); putRaw(out, x); }
        else if constexpr (std::is_same_v<T, std::string>) { out.push_back(kString); putString(out, x); }
        else if constexpr (std::is_same_v<T, Bytes>) {
          out.push_back(kBytes);
          putSize(out, x.size());
          out.insert(out.end(), x.begin(), x.end());
        } else if constexpr (std::is_same_v<T, EncodableList>) {
          out.push_back(kList);
          putSize(out, x.size());
          for (const auto& item : x) put(out, item);
        } else {
          out.push_back(kMap);
          putSize(out, x.size());
          for (const auto& [k, item] : x) {
            // Keys carry no tag, because a map key is always a string.
            putString(out, k);
            put(out, item);
          }
        }
      },
      static_cast<const EncodableVariant&>(v));
}

struct Reader {
  const Bytes& in;
  std::size_t pos = 0;

  std::uint8_t byte() {
    if (pos >= in.size()) throw CodecError("codec: truncated message");
    return in[pos++];
  }
  std::uint64_t size() {
    std::uint64_t n = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      std::uint8_t b = byte();
      n |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) {
        // Comparing with the remaining bytes, not pos + n with the total, cannot overflow. For the
        // string 05 02 68 69, pos is 2 after the length, two bytes remain and n = 2 passes.
        if (n > in.size() - pos) throw CodecError("codec: length past the end of the message");
        return n;
      }
    }
    throw CodecError("codec: malformed length");
  }
  template <typename T> T raw() {
    if (in.size() - pos < sizeof(T)) throw CodecError("codec: truncated message");
    T v;
    std::memcpy(&v, in.data() + pos, sizeof(T));
    pos += sizeof(T);
    return v;
  }
  std::string string() {
    auto n = size();
    std::string s(reinterpret_cast<const char*>(in.data() + pos), n);
    pos += n;
    return s;
  }
  EncodableValue value(int depth) {
    // The outermost value has depth 0, so 64 levels below it are accepted and the next one throws,
    // which bounds the recursion.
    if (depth > kMaxDepth) throw CodecError("codec: nesting too deep");
    switch (byte()) {
      case kNull: return {};
      case kTrue: return true;
      case kFalse: return false;
      case kInt: return EncodableValue(raw<std::int64_t>());
      case kDouble: return raw<double>();
      case kString: return string();
      case kBytes: {
        auto n = size();
        Bytes b(in.begin() + static_cast<std::ptrdiff_t>(pos), in.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
        return b;
      }
      case kList: {
        auto n = size();  // every element takes at least one byte, so size() bounds n
        EncodableList list;
        list.reserve(n);
        for (std::uint64_t i = 0; i < n; ++i) list.push_back(value(depth + 1));
        return list;
      }
      case kMap: {
        auto n = size();
        EncodableMap map;
        for (std::uint64_t i = 0; i < n; ++i) {
          // The key is read in its own statement because argument evaluation order is unspecified
          // and the value must be read second. A repeated key keeps the last value.
          auto key = string();
          map.insert_or_assign(std::move(key), value(depth + 1));
        }
        return map;
      }
      default: throw CodecError("codec: unknown value tag");
    }
  }
};

}  // namespace

Bytes encode(const EncodableValue& value) {
  Bytes out;
  put(out, value);
  return out;
}

EncodableValue decode(const Bytes& bytes) {
  Reader r{bytes};
  auto v = r.value(0);
  if (r.pos != bytes.size()) throw CodecError("codec: trailing bytes");
  return v;
}

Bytes encodeMethodCall(const MethodCall& call) {
  return encode(EncodableList{call.method, call.arguments});
}

MethodCall decodeMethodCall(const Bytes& bytes) {
  auto v = decode(bytes);
  auto* list = std::get_if<EncodableList>(&v);
  // The size test comes before the element access, so an empty list is rejected without being
  // indexed.
  if (!list || list->size() != 2 || !(*list)[0].is<std::string>())
    throw CodecError("codec: not a method call");
  return MethodCall{(*list)[0].asString(), std::move((*list)[1])};
}

// Replies are told apart by length and first item: 0 and a value for success, 1 with code, message
// and details for an error.
Bytes encodeSuccess(const EncodableValue& value) { return encode(EncodableList{0, value}); }

Bytes encodeError(const MethodError& error) {
  return encode(EncodableList{1, error.code, error.message, error.details});
}

MethodResponse decodeResponse(const std::optional<Bytes>& reply) {
  // A successful null is still encoded as a two-item list, so it cannot be mistaken for this case.
  if (!reply || reply->empty()) return NotImplemented{};
  auto v = decode(*reply);
  auto* list = std::get_if<EncodableList>(&v);
  if (list && list->size() == 2 && (*list)[0] == EncodableValue(0)) return std::move((*list)[1]);
  if (list && list->size() == 4 && (*list)[0] == EncodableValue(1) && (*list)[1].is<std::string>() &&
      (*list)[2].is<std::string>())
    return MethodError{(*list)[1].asString(), (*list)[2].asString(), std::move((*list)[3])};
  throw CodecError("codec: not a method reply");
}

}  // namespace narvo::engine::codec
