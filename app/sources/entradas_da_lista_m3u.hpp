#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace narvo::sources {

// One playlist entry. Its texts view the ListaM3uLida it came from; all are trimmed.
struct ItemDaListaM3u {
  std::string_view title;
  std::string_view url;  // resolved, never empty
  std::string_view tvgId;
  std::string_view logo;
  std::string_view group;
  std::string_view type;  // lower-cased
  double duration = -1;
};

// The entries of a list, packed: each text is an offset and a length into the playlist text
// or into the list's own buffer for texts that are no slice of it (resolved addresses,
// decoded names). Entries are handed out as ItemDaListaM3u views. Moving keeps them valid.
class EntradasDaListaM3u {
 public:
  explicit EntradasDaListaM3u(std::shared_ptr<const std::string> text = nullptr);

  std::size_t size() const noexcept { return packed_.size(); }
  bool empty() const noexcept { return packed_.empty(); }
  ItemDaListaM3u operator[](std::size_t i) const noexcept;
  void reserve(std::size_t n) { packed_.reserve(n); }
  // Texts outside the playlist text are copied in.
  void push_back(const ItemDaListaM3u& item);

  class iterator {
   public:
    using value_type = ItemDaListaM3u;
    using difference_type = std::ptrdiff_t;
    iterator(const EntradasDaListaM3u* list, std::size_t i) : list_(list), i_(i) {}
    ItemDaListaM3u operator*() const { return (*list_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    const EntradasDaListaM3u* list_;
    std::size_t i_;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, packed_.size()}; }

 private:
  static constexpr std::uint32_t kOwn = 0x80000000u;  // offset into own_, not into the text
  struct Packed {
    std::uint32_t offset[6];
    std::uint32_t length[6];
    double duration;
  };
  std::pair<std::uint32_t, std::uint32_t> place(std::string_view text);
  std::string_view at(std::uint32_t offset, std::uint32_t length) const noexcept;

  std::shared_ptr<const std::string> text_;
  std::string own_;
  std::vector<Packed> packed_;
};

}  // namespace narvo::sources
