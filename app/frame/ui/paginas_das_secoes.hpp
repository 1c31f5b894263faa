#pragma once
// The section page builder of the shell: one row per SecaoDesktop in paginas_das_secoes.cpp,
// beside the shell's table of sections (app/shell/itens_da_barra_lateral.hpp); a row without a
// page shows a plain placeholder with the section's icon and label. Main thread only.
#include <gtkmm/grid.h>
#include <gtkmm/widget.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/navegacao_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::frame {

// The section page builder: the page of a section, built in `contexto`.
using ConstrutorDaSecao = std::function<std::unique_ptr<Gtk::Widget>(Gtk::Widget& contexto, shell::SecaoDesktop secao)>;

namespace test {
struct PaginasDasSecoesTestAccess;
}

// The first route of the content navigator: one page per visited section, built on the first
// visit and kept; only the current one is shown (the others are neither painted, hit nor
// focused), fading in over 180 ms when it becomes current.
class PaginasDasSecoes : public Gtk::Grid {
  // The tests reach its state through it.
  friend struct test::PaginasDasSecoesTestAccess;

 public:
  PaginasDasSecoes(shell::NavegacaoDesktop& navegacao, ConstrutorDaSecao construtor);
  Gtk::Widget* pagina(shell::SecaoDesktop secao) const;
  std::vector<shell::SecaoDesktop> ordemDasVisitas() const { return ordem_; }
  // Drops every built page and builds the current one again (their texts are those of the
  // language they were built in; their state lives in the providers and the navigation).
  void reconstruirTodas();

 private:
  void aoMudarDeSecao();
  bool ancorada();

  shell::NavegacaoDesktop& navegacao_;
  ConstrutorDaSecao construtor_;
  std::map<shell::SecaoDesktop, std::unique_ptr<Gtk::Widget>> paginas_;
  std::vector<shell::SecaoDesktop> ordem_;
  std::optional<shell::SecaoDesktop> atual_;
  ui_kit::FrameTicker tique_{*this};
  ui_kit::NotifierConnection ligacao_;
};

std::unique_ptr<Gtk::Widget> construirPaginaDaSecao(Gtk::Widget& contexto, shell::SecaoDesktop secao);

// The placeholder ("secao_vazia"): the section's icon and label, centred.
std::unique_ptr<Gtk::Widget> paginaProvisoria(shell::SecaoDesktop secao);

}  // namespace narvo::frame
