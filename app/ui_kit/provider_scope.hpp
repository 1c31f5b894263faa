#pragma once
// Services installed at the application's root and found by type from any screen.
//
// The shell fills the root scope once the services are up (install<XtreamProvider>(...));
// screens call ProviderScope::root().find<T>() (or the ui helper that starts from a
// widget, for scopes nested under a subtree). Main thread.
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace narvo::ui_kit {

class MissingProvider : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ProviderScope {
 public:
  // `parent` is searched when a type is not installed here; it must outlive this scope.
  explicit ProviderScope(const ProviderScope* parent = nullptr) : parent_(parent) {}

  // The process's root scope.
  static ProviderScope& root();

  // Replaces what was installed for T.
  template <class T>
  void install(std::shared_ptr<T> service) {
    services_[std::type_index(typeid(T))] = std::static_pointer_cast<void>(std::move(service));
  }
  template <class T>
  void remove() {
    services_.erase(std::type_index(typeid(T)));
  }
  template <class T>
  std::shared_ptr<T> findOrNull() const {
    for (auto* e = this; e; e = e->parent_) {
      auto it = e->services_.find(std::type_index(typeid(T)));
      if (it != e->services_.end()) return std::static_pointer_cast<T>(it->second);
    }
    return nullptr;
  }
  // Throws MissingProvider when T is installed nowhere up the chain.
  template <class T>
  T& find() const {
    auto s = findOrNull<T>();
    if (!s) throw MissingProvider(std::string("no provider installed for ") + typeid(T).name());
    return *s;
  }
  void clear() { services_.clear(); }

 private:
  const ProviderScope* parent_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
};

}  // namespace narvo::ui_kit
