#pragma once
// The segmented control of a settings row, by position. Main thread only.
#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_kit/ui/area_interativa_desktop.hpp"

namespace narvo::settings {

// The value-free half of SegmentedControl: segments by position.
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

}  // namespace narvo::settings
