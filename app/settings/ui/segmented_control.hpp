#pragma once
// The segmented control of a settings row over values of T. Main thread only.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/box.h>

#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::settings {

// The value-free half of SegmentedControl: a settings row's segments by position. Main thread
// only.
class SegmentosDeAjuste : public Gtk::Box {
 public:
  SegmentosDeAjuste(std::vector<std::string> rotulos, std::optional<std::size_t> destacado,
                    std::function<void(std::size_t)> escolher);
  std::optional<std::size_t> destacado() const { return destacado_; }
  const std::vector<ui_kit::AreaInterativaDesktop*>& segmentos() const { return segmentos_; }

 private:
  std::optional<std::size_t> destacado_;
  std::vector<ui_kit::AreaInterativaDesktop*> segmentos_;
};

// options: value to label, in the order given (the map order); each value once.
template <class T>
class SegmentedControl : public SegmentosDeAjuste {
 public:
  SegmentedControl(T value, std::vector<std::pair<T, std::string>> options, std::function<void(const T&)> onChanged)
      : SegmentosDeAjuste(rotulosDe(options), posicaoDe(options, value),
                          [options, onChanged](std::size_t i) {
                            if (onChanged && i < options.size()) onChanged(options[i].first);
                          }) {}

 private:
  static std::vector<std::string> rotulosDe(const std::vector<std::pair<T, std::string>>& options) {
    std::vector<std::string> r;
    for (const auto& o : options) r.push_back(o.second);
    return r;
  }
  static std::optional<std::size_t> posicaoDe(const std::vector<std::pair<T, std::string>>& options, const T& value) {
    for (std::size_t i = 0; i < options.size(); ++i)
      if (options[i].first == value) return i;
    return std::nullopt;
  }
};

}  // namespace narvo::settings
