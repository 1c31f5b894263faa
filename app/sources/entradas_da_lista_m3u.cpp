/*
 * Packs playlist entries into fixed-size records and rebuilds views from them. place stores a text
 * as a slice of the shared playlist text when it lies inside it and otherwise appends it to own_;
 * at reverses this by the top bit of the offset. Views into own_ last only until the next
 * push_back, whose append may move the buffer.
 */
#include "app/sources/entradas_da_lista_m3u.hpp"

#include <tuple>

namespace narvo::sources {

EntradasDaListaM3u::EntradasDaListaM3u(std::shared_ptr<const std::string> text)
    : text_(text ? std::move(text) : std::make_shared<const std::string>()) {}

std::pair<std::uint32_t, std::uint32_t> EntradasDaListaM3u::place(std::string_view t) {
  const char* base = text_->data();
  if (t.data() >= base && t.data() + t.size() <= base + text_->size() && !t.empty()) {
    return {static_cast<std::uint32_t>(t.data() - base), static_cast<std::uint32_t>(t.size())};
  }
  // With 10 bytes already in own_ the stored offset is 0x8000000A, which leaves 31 bits for the
  // position in either buffer.
  const auto offset = static_cast<std::uint32_t>(own_.size());
  own_.append(t);
  return {offset | kOwn, static_cast<std::uint32_t>(t.size())};
}

std::string_view EntradasDaListaM3u::at(std::uint32_t offset, std::uint32_t length) const noexcept {
  if (length == 0) return {};
  if (offset & kOwn) return std::string_view(own_).substr(offset & ~kOwn, length);
  return std::string_view(*text_).substr(offset, length);
}

void EntradasDaListaM3u::push_back(const ItemDaListaM3u& item) {
  Packed p{};
  // operator[] reads the fields back in this same order.
  const std::string_view fields[6] = {item.title, item.url, item.tvgId, item.logo, item.group, item.type};
  for (int f = 0; f < 6; ++f) std::tie(p.offset[f], p.length[f]) = place(fields[f]);
  p.duration = item.duration;
  packed_.push_back(p);
}

ItemDaListaM3u EntradasDaListaM3u::operator[](std::size_t i) const noexcept {
  const Packed& p = packed_[i];
  ItemDaListaM3u item;
  item.title = at(p.offset[0], p.length[0]);
  item.url = at(p.offset[1], p.length[1]);
  item.tvgId = at(p.offset[2], p.length[2]);
  item.logo = at(p.offset[3], p.length[3]);
  item.group = at(p.offset[4], p.length[4]);
  item.type = at(p.offset[5], p.length[5]);
  item.duration = p.duration;
  return item;
}

}  // namespace narvo::sources
