#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace narvo::sources {

// A text of the guide: a view into storage that every copy shares (a parse keeps its texts in
// big blocks, so the many small ones never fragment the heap). Empty without storage: none.
class GuideText {
 public:
  GuideText() = default;
  GuideText(std::shared_ptr<const void> owner, std::string_view text) : owner_(std::move(owner)), text_(text) {}
  explicit GuideText(std::string_view text);  // a copy of its own
  std::string_view view() const { return text_; }
  std::string str() const { return std::string(text_); }
  explicit operator bool() const { return owner_ != nullptr; }
  bool operator==(std::string_view other) const { return text_ == other; }

 private:
  std::shared_ptr<const void> owner_;
  std::string_view text_;
};

}  // namespace narvo::sources
