#pragma once
// Services installed at the application's root and found by type from any screen.
//
// The shell fills the root scope once the services are up (instalar<XtreamProvider>(...));
// screens call ProviderScope::raiz().buscar<T>() (or the ui helper that starts from a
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
  // `pai` is searched when a type is not installed here; it must outlive this scope.
  explicit ProviderScope(const ProviderScope* pai = nullptr) : pai_(pai) {}

  // The process's root scope.
  static ProviderScope& raiz();

  // Replaces what was installed for T.
  template <class T>
  void instalar(std::shared_ptr<T> servico) {
    servicos_[std::type_index(typeid(T))] = std::static_pointer_cast<void>(std::move(servico));
  }
  template <class T>
  void remover() {
    servicos_.erase(std::type_index(typeid(T)));
  }
  template <class T>
  std::shared_ptr<T> findOrNull() const {
    for (auto* e = this; e; e = e->pai_) {
      auto it = e->servicos_.find(std::type_index(typeid(T)));
      if (it != e->servicos_.end()) return std::static_pointer_cast<T>(it->second);
    }
    return nullptr;
  }
  // Throws MissingProvider when T is installed nowhere up the chain.
  template <class T>
  T& buscar() const {
    auto s = findOrNull<T>();
    if (!s) throw MissingProvider(std::string("no provider installed for ") + typeid(T).name());
    return *s;
  }
  void limpar() { servicos_.clear(); }

 private:
  const ProviderScope* pai_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> servicos_;
};

}  // namespace narvo::ui_kit
