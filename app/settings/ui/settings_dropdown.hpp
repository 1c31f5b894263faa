/*
 * Turns values of T into the positions that SeletorDeAjuste works with, and a chosen position back
 * into its value for onChanged. The work is done in the constructor's arguments.
 */
#pragma once
// The drop-down selector of a settings row over values of T. Main thread only.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/ui/seletor_de_ajuste.hpp"

namespace narvo::settings {

template <class T>
struct DropdownOption {
  T value;
  std::string label;
};

// Returns the first match, so of two equal values only the earlier is ever marked. A value not in
// the list gives no position.
template <class T>
std::optional<std::size_t> posicaoDoValor(const std::vector<DropdownOption<T>>& options, const T& value) {
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i].value == value) return i;
  return std::nullopt;
}

template <class T>
class SettingsDropdown : public SeletorDeAjuste {
 public:
  SettingsDropdown(T value, std::vector<DropdownOption<T>> options, std::function<void(const T&)> onChanged)
      : SeletorDeAjuste(rotulosDe(options), posicaoDoValor(options, value),
                        [options, onChanged](std::size_t i) {
                          // Uses the lambda's own copy of the options, whose order matches the
                          // labels.
                          if (onChanged && i < options.size()) onChanged(options[i].value);
                        }) {}

 private:
  static std::vector<std::string> rotulosDe(const std::vector<DropdownOption<T>>& options) {
    std::vector<std::string> r;
    for (const auto& o : options) r.push_back(o.label);
    return r;
  }
};

}  // namespace narvo::settings
