#pragma once
// The card of a live channel: its logo, name, live badge, number and favourite star, then the
// programme on air with its progress bar (or the no-information caption). Hover and focus grow
// it to 1.03 and lighten it; focus rings it. A click hands the channel to the live TV page
// through ContentActions; a right click, the menu key and Shift+F10 open the content menu.
//
// The programme is looked up when the card is bound and whenever the guide notifies, never while
// drawing. Re-pointable like PosterCard (setItem). Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "app/browse/ui/elevacao_do_cartao.hpp"
#include "app/browse/ui/facts_listener.hpp"
#include "app/browse/ui/fatos_do_cartao.hpp"
#include "app/catalogue/content_item.hpp"
#include "app/ui_kit/regras_das_pecas.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"
#include "app/ui_kit/ui/single_line_label.hpp"

namespace narvo::ui_kit {
class BarraDoProgramaAtual;
class LogoDoCanalDesktop;
}  // namespace narvo::ui_kit

namespace narvo::browse {

// The programme a card shows.
struct ProgramaDoCartao {
  std::string titulo;
  ui_kit::HorarioDoPrograma horario;
};

namespace test {
struct ChannelCardTestAccess;
}

class ChannelCard : public ui_kit::AreaInterativaDesktop {
  // The tests reach the facts, the programme and the labels through it.
  friend struct test::ChannelCardTestAccess;

 public:
  ChannelCard(catalogue::ContentItem item, double largura);
  ~ChannelCard() override;

  void setItem(catalogue::ContentItem item, double largura);

 protected:
  void get_preferred_width_vfunc(int& minimo, int& natural) const override;
  void on_map() override;

 private:
  class Caixa;
  void consultarGuia();
  void aplicarPrograma();
  void aoMudarEstado(const ui_kit::EstadoDaInteracao& e);

  catalogue::ContentItem item_;
  double largura_;
  std::optional<ProgramaDoCartao> programa_;
  int consultas_ = 0;
  bool focado_ = false;
  bool elevado_ = false;

  Caixa& caixa_;
  Gtk::Box linha_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Box lugarDoLogo_{Gtk::ORIENTATION_HORIZONTAL};
  ui_kit::LogoDoCanalDesktop* logo_ = nullptr;
  Gtk::Box textos_{Gtk::ORIENTATION_VERTICAL};
  ui_kit::SingleLineLabel nome_;
  Gtk::Box selos_{Gtk::ORIENTATION_HORIZONTAL};
  Gtk::Label aoVivo_;
  Gtk::Label numero_;
  Gtk::Label estrela_;
  ui_kit::SingleLineLabel programaRotulo_;
  Gtk::Box lugarDaBarra_{Gtk::ORIENTATION_VERTICAL};
  ui_kit::BarraDoProgramaAtual* barraDoPrograma_ = nullptr;
  ElevacaoDoCartao elevacao_;
  FactsListener fatos_;
  ui_kit::NotifierConnection guia_;
};

}  // namespace narvo::browse
