#pragma once
// The owners of libcurl's handles: an easy transfer, a multi set, a URL, a string curl
// allocated, and a header list. Each frees its handle once; none is copied. The thread rules
// are curl's: a handle is used by one thread at a time.
#include <curl/curl.h>

#include <memory>
#include <string>

namespace narvo::core {

// One deleter each: CURL and CURLM are both void to the compiler.
namespace detail {
struct CurlEasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlUrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextFree {
  void operator()(char* text) const { curl_free(text); }
};
}  // namespace detail

using CurlEasy = std::unique_ptr<CURL, detail::CurlEasyCleanup>;
// Cleaned up only after its easy handles are removed.
using CurlMulti = std::unique_ptr<CURLM, detail::CurlMultiCleanup>;
using CurlUrl = std::unique_ptr<CURLU, detail::CurlUrlCleanup>;
using CurlText = std::unique_ptr<char, detail::CurlTextFree>;

// A header list (curl_slist). An easy handle keeps pointing at the list it was given, so the
// list outlives the handle's use of it.
class CurlSlist {
 public:
  CurlSlist() = default;
  CurlSlist(CurlSlist&& other) noexcept : list_(other.list_) { other.list_ = nullptr; }
  CurlSlist& operator=(CurlSlist&& other) noexcept {
    if (this != &other) {
      reset();
      list_ = other.list_;
      other.list_ = nullptr;
    }
    return *this;
  }
  CurlSlist(const CurlSlist&) = delete;
  CurlSlist& operator=(const CurlSlist&) = delete;
  ~CurlSlist() { reset(); }

  // Appends a copy of line; false (the list unchanged) when curl is out of memory.
  bool append(const std::string& line) {
    curl_slist* list = curl_slist_append(list_, line.c_str());
    if (!list) return false;
    list_ = list;
    return true;
  }
  void reset() {
    if (list_) curl_slist_free_all(list_);
    list_ = nullptr;
  }
  curl_slist* get() const { return list_; }
  explicit operator bool() const { return list_ != nullptr; }

 private:
  curl_slist* list_ = nullptr;
};

}  // namespace narvo::core
