#pragma once
// The guide card under the live page's video: the programme on air (title, times, a progress
// bar and the description) and up to six coming ones, or one box saying there is no guide
// information. Built again by the screen when the channel or the guide changes. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>

#include <chrono>
#include <optional>
#include <vector>

#include "app/sources/epg_guide.hpp"

namespace narvo::browse {

inline constexpr std::size_t kProgramasSeguintesNoCartao = 6;

namespace test {
struct CartaoDoGuiaTestAccess;
}

class CartaoDoGuia : public Gtk::Box {
  // The tests reach its state and labels through it.
  friend struct test::CartaoDoGuiaTestAccess;

 public:
  // agora: the time the progress bar is taken at.
  CartaoDoGuia(std::optional<sources::EpgProgramme> atual, std::vector<sources::EpgProgramme> seguintes,
               sources::GuideTime agora = std::chrono::system_clock::now());

  // The coming rows: time, title and length labels, in order.
  struct LinhaSeguinte {
    Gtk::Label* hora;
    Gtk::Label* titulo;
    Gtk::Label* duracao;
  };

 private:
  bool semGuia_ = false;
  std::optional<double> progresso_;
  Gtk::Label* titulo_ = nullptr;
  Gtk::Label* horario_ = nullptr;
  Gtk::Label* descricao_ = nullptr;
  std::vector<LinhaSeguinte> seguintes_;
};

}  // namespace narvo::browse
