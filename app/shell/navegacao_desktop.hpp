#pragma once
// The one navigation state of the main shell: the section shown, the pages pushed over it in the
// shell's content navigator, a back and a forward history across both levels (pages first, then
// sections, as in a browser), a few one-shot requests between screens that do not know each
// other, and the number of players covering the window.
//
// It drives the content navigator through PageNavigator (the kit's DesktopNavigator in the
// program, a fake in tests) and learns what the navigator did through its observer, which records
// pages after the current frame (the injected scheduler). Pages are told apart by identity.
// Main thread only.
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/content_item.hpp"
#include "app/core/async/change_notifier.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/task.hpp"
#include "app/core/async/value_notifier.hpp"
#include "app/shell/pagina_desktop.hpp"
#include "app/ui_kit/route_observer.hpp"

namespace narvo::shell {

class NavegacaoDesktop;

// What the content navigator tells the navigation state: the pages it pushed, popped and
// removed, recorded after the current frame. Main thread only.
class ObservadorDaNavegacaoDesktop final : public ui_kit::RouteObserver {
 public:
  explicit ObservadorDaNavegacaoDesktop(NavegacaoDesktop& navegacao) : navegacao_(navegacao) {}
  void routePushed(const std::any& argumentos) override;
  void routePopped(const std::any& argumentos) override;
  void routeRemoved(const std::any& argumentos) override;

 private:
  NavegacaoDesktop& navegacao_;
};

enum class SecaoDesktop { inicio, aoVivo, filmes, series, jogos, minhaLista, downloads, configuracoes };
std::string_view name(SecaoDesktop value);
std::string toString(SecaoDesktop value);  // "SecaoDesktop.inicio"

// The settings tabs, in sidebar order.
enum class AbaDeConfiguracoes {
  conta,
  listas,
  reproducao,
  aparencia,
  idioma,
  downloads,
  controleParental,
  guia,
  computador,
  sobre
};

class PageNavigator;

// The slot the shell's content navigator fills while it is mounted.
struct NavigatorKey {
  std::string debugLabel = "conteudoDesktop";
  PageNavigator* current = nullptr;
};

struct PendingFocus {
  SecaoDesktop secao;
  std::string alvo;
  bool operator==(const PendingFocus&) const = default;
};

inline constexpr std::size_t kLimiteDoHistorico = 40;

// Runs work at the end of the current frame.
using FrameScheduler = std::function<void(std::function<void()>)>;

namespace test {
struct NavegacaoDesktopTestAccess;
}

class NavegacaoDesktop : public core::ChangeNotifier {
  // The tests reach its state through it.
  friend struct test::NavegacaoDesktopTestAccess;

 public:
  // agendador: postToMainLoop when empty.
  explicit NavegacaoDesktop(FrameScheduler agendador = {});
  ~NavegacaoDesktop() override;

  NavigatorKey chaveDoNavegador;
  core::ValueNotifier<std::optional<catalogue::ContentItem>> canalParaTocar;
  core::ValueNotifier<std::optional<std::string>> buscaPendente;
  core::ValueNotifier<std::optional<PendingFocus>> focoPendente;
  core::ValueNotifier<AbaDeConfiguracoes> abaDeConfiguracoes{AbaDeConfiguracoes::conta};
  ObservadorDaNavegacaoDesktop& observador() { return observador_; }
  // Opens the search palette; the shell registers it.
  std::function<core::Task<void>()> hospedeDaBusca;

  // Clears the page-forward list, then empilharPagina.
  core::Task<std::any> abrirPagina(PaginaPtr pagina);
  // Completes at once with no value while no navigator is mounted or when the top page has the
  // same key; otherwise when the page closes, with its value.
  core::Task<std::any> empilharPagina(PaginaPtr pagina);
  bool voltar();
  bool avancar();
  void selecionarSecao(SecaoDesktop secao);
  void fecharPaginas();
  void focarSecao(SecaoDesktop secao, std::string alvo);
  void abrirConfiguracoesDaConta();
  // The start-up flow went back to its profile picker to change the source: section inicio, and
  // settings open on conta again next time.
  void aoTrocarDeConta();
  std::optional<core::Task<void>> abrirBusca();
  // With a handler: it takes the next back step. Without: withdraws it when `dono` registered it.
  void registrarInterceptador(const void* dono, std::function<void()> handler);
  // Withdraws without notification.
  void soltarInterceptador(const void* dono);
  void playerAbriu();
  void playerFechou();
  void reiniciar();

  SecaoDesktop secao() const { return secao_; }
  int playersAbertos() const { return playersAbertos_; }
  bool temInterceptador() const { return static_cast<bool>(interceptadorDeVolta_); }
  bool semPaginas() const { return paginasAbertas_.empty(); }
  bool podeVoltar() const { return temInterceptador() || !paginasAbertas_.empty() || !historicoDeVolta_.empty(); }
  bool podeAvancar() const { return !paginasParaAvancar_.empty() || !historicoDeAvanco_.empty(); }
  PageNavigator* estadoDoNavegador() const { return chaveDoNavegador.current; }

 private:
  friend class ObservadorDaNavegacaoDesktop;
  void registrarEmpilhada(const PaginaPtr& pagina);
  void registrarSaida(const PaginaPtr& pagina, bool podeAvancar);
  void agendar(std::function<void()> trabalho);

  FrameScheduler agendador_;
  core::LifetimeGuard vida_;
  ObservadorDaNavegacaoDesktop observador_{*this};
  SecaoDesktop secao_ = SecaoDesktop::inicio;
  std::vector<SecaoDesktop> historicoDeVolta_;
  std::vector<SecaoDesktop> historicoDeAvanco_;
  std::vector<PaginaPtr> paginasAbertas_;
  std::vector<PaginaPtr> paginasParaAvancar_;
  std::vector<const PaginaDesktop*> paginasDescartadas_;
  int playersAbertos_ = 0;
  std::function<void()> interceptadorDeVolta_;
  const void* donoDoInterceptador_ = nullptr;
  std::uint64_t geracaoDoInterceptador_ = 0;
};

}  // namespace narvo::shell
