#pragma once
// The root navigator: a stack of pages (routes with a name, a transition and back), and over it
// the modal layer where dialogs (with their barrier), menus and the single toast live.
//
// Key handling runs from the focused widget outward; what nobody handled reaches the window's
// shortcut map (adicionarAtalho), which only fires for the page on top while no modal route is
// open. Main thread only.
#include <gtkmm/overlay.h>
#include <gtkmm/stack.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/async/completer.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/route_observer.hpp"

namespace narvo::ui_kit {

class DesktopMessenger;

// deslizar: sideways, back to the right; deslizarParaBaixo: a page comes up over the one below
// and leaves sliding down off it, which stays in place.
enum class PageTransition { nenhuma, deslizar, esmaecer, deslizarParaBaixo };

struct PageOptions {
  PageTransition transicao = PageTransition::deslizar;
  int duracaoDeEntradaMs = 220;
  // How the page leaves when it is popped, and for how long.
  PageTransition transicaoDeSaida = PageTransition::deslizar;
  int duracaoDeSaidaMs = 220;
  std::any argumentos;  // what the observers are told about this route
};

struct ModalRouteOptions {
  Cor corDaBarreira = preto(0.62);
  bool barreiraDispensavel = true;
  std::string rotuloDaBarreira = "dialogo";
  int duracaoMs = 160;  // the fade in and out
  // voltar() leaves the route open (dialogs that must not be lost).
  bool recusaVoltar = false;
};

// One modal route on the layer. Owned by the navigator.
class ModalRoute;

namespace test {
struct DesktopNavigatorTestAccess;
}

class DesktopNavigator : public Gtk::Overlay {
  // The tests reach its state through it.
  friend struct test::DesktopNavigatorTestAccess;

 public:
  // With comoRaiz, this is the application's root navigator (raiz()) and its messenger becomes
  // chaveDoMensageiroGlobal() until it is destroyed.
  explicit DesktopNavigator(bool comoRaiz = false);
  ~DesktopNavigator() override;

  // The root navigator, or nullptr while none is mounted.
  static DesktopNavigator* raiz();
  // The navigator a widget lies in, else the root one.
  static DesktopNavigator* de(Gtk::Widget* contexto);

  // Pages. The navigator owns them. voltar() pops the top page (not the first) or, when a modal
  // route is open, closes the top one without a value; false when there was nothing to pop.
  void empurrar(const std::string& nome, std::unique_ptr<Gtk::Widget> pagina,
                PageTransition transicao = PageTransition::deslizar);
  // Pushes a page whose task completes with the value it is closed with (empty: none), also
  // when it is popped without one or the navigator goes away.
  core::Task<std::any> abrirPagina(const std::string& nome, std::unique_ptr<Gtk::Widget> pagina,
                                   PageOptions opcoes = {});
  // Pops `pagina` with a value when it is the top page (not the first); false otherwise.
  bool fecharPagina(Gtk::Widget* pagina, std::any valor = {});
  // Pops the top page without a value unless it is the first; no modal route is touched.
  bool desempilhar();
  // Pops pages until the first is on top.
  void voltarAtePrimeira();
  // Told of every page pushed, popped or removed (the navigator going away removes its pages).
  // The observer must outlive the navigator or be removed first.
  void adicionarObservador(RouteObserver* observador);
  void removerObservador(RouteObserver* observador);
  bool voltar();
  std::size_t quantidadeDePaginas() const { return paginas_.size(); }

  // Modal routes. `aoFechar` runs once with the value the route was closed with (empty = none).
  // Returns the route; it stays valid until closed.
  ModalRoute& abrirModal(std::unique_ptr<Gtk::Widget> conteudo, ModalRouteOptions opcoes,
                        std::function<void(std::any)> aoFechar);
  void fecharModal(ModalRoute& rota, std::any valor = {});
  std::size_t quantidadeDeModais() const { return modais_.size(); }
  bool temModal() const { return !modais_.empty(); }


  // Window-level shortcuts: `tecla` with exactly `modificadores` (Ctrl/Shift/Alt bits). With a
  // page, only while that page is on top; without, on any page. Never while a modal is open.
  // The action returns whether it handled the key.
  using IdDoAtalho = unsigned;
  IdDoAtalho adicionarAtalho(guint tecla, GdkModifierType modificadores, std::function<bool()> acao,
                             Gtk::Widget* pagina = nullptr);
  void removerAtalho(IdDoAtalho id);

  // The logical size of the area dialogs and menus are placed in.
  double larguraLogica() const;
  double alturaLogica() const;

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  std::string rotaAtual() const;
  Gtk::Widget* paginaAtual() const;
  friend class ModalRoute;
  void aoMudarDeJanela(Gtk::Widget* anterior);
  bool teclaNaJanela(GdkEventKey* ev);
  void removerPaginaDepois(Gtk::Widget* pagina);
  void removerModalAgora(ModalRoute* rota);

  struct Pagina {
    std::string nome;
    std::unique_ptr<Gtk::Widget> widget;
    PageOptions opcoes;
    std::optional<core::Completer<std::any>> fim;
  };
  void aplicarTransicao(PageTransition transicao, int duracaoMs, bool saindo);
  void avisar(void (RouteObserver::*evento)(const std::any&), const std::any& argumentos);

  Gtk::Stack pilha_;
  std::vector<Pagina> paginas_;
  std::vector<RouteObserver*> observadores_;
  std::vector<std::unique_ptr<ModalRoute>> modais_;
  std::unique_ptr<DesktopMessenger> mensageiro_;
  struct Atalho {
    IdDoAtalho id;
    guint tecla;
    GdkModifierType mods;
    std::function<bool()> acao;
    Gtk::Widget* pagina;
  };
  std::vector<Atalho> atalhos_;
  IdDoAtalho proximoAtalho_ = 1;
  // Stack child names stay unique while a popped page still waits for its transition to end.
  std::uint64_t proximaPagina_ = 0;
  sigc::connection conexaoDaJanela_;
  bool comoRaiz_;
};

}  // namespace narvo::ui_kit
