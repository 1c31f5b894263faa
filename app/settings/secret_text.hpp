#pragma once
// A secret text that leaves no copy behind in freed memory. Any thread.
#include <string>

namespace narvo::settings {

// A copy of a secret text (a PIN) whose buffer is wiped when it is destroyed and when it is
// moved from, so copies handed to a worker do not linger in freed memory.
class SecretText {
 public:
  SecretText() = default;
  // Takes the text and wipes the given string's buffer.
  explicit SecretText(std::string&& text);
  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(const SecretText&) = delete;
  SecretText& operator=(SecretText&&) = delete;
  ~SecretText();
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace narvo::settings
