#pragma once
// The root view: runs the bootstrap once and shows the splash, the start-up error screen or the
// application.
#include <gtkmm/stack.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/core/async/task.hpp"
#include "app/bootstrap/bootstrap.hpp"

namespace narvo::frame {

// The theme's font family "RobotoWeb": a fontconfig file of the bundle (data/fonts.conf) maps it
// to the system's Roboto for this process only. The icon faces beside it (data/fonts: Material
// Icons Outlined and Round) are added for this process too.
inline constexpr const char* kArquivoDasFontes = "fonts.conf";
inline constexpr const char* kPastaDasFaces = "fonts";

// Loads `arquivo` into the process's fontconfig configuration, adds the font files of the
// folder "fonts" beside it, and tells Pango's default font map
// (once it exists) to reload, so already styled widgets follow. False when the file is missing
// or fontconfig refuses it. Main thread, before the first styled frame where possible.
bool carregarFontesDoAplicativo(const std::filesystem::path& arquivo);

// The family Pango actually uses for `familia` at the default font map ("Roboto" for "RobotoWeb"
// once loaded).
std::string familiaResolvida(const std::string& familia);

using Inicializacao = std::function<core::Task<std::shared_ptr<bootstrap::AppServices>>()>;

namespace test {
struct RaizDoAplicativoTestAccess;
}

// Lives for the run once attached. Main thread only.
class RaizDoAplicativo : public Gtk::Stack {
  // The tests reach its state through it.
  friend struct test::RaizDoAplicativoTestAccess;

 public:
  enum class Estado { abrindo, falhou, pronto };

  // inicializar is called once, right after the splash's first frame (at once when nothing
  // draws); rebuilds never run it again.
  explicit RaizDoAplicativo(Inicializacao inicializar);
  ~RaizDoAplicativo() override;

  Estado estado() const { return estado_; }

 private:
  static core::Task<void> acompanhar(RaizDoAplicativo* raiz, core::Task<std::shared_ptr<bootstrap::AppServices>> tarefa);
  void mostrarErro(const std::string& texto);
  void mostrarAplicativo(std::shared_ptr<bootstrap::AppServices> servicos);

  Estado estado_ = Estado::abrindo;
  std::string textoDoErro_;
  core::Task<std::shared_ptr<bootstrap::AppServices>> inicializacao_;
  sigc::connection inicio_;
};

// Attaches the root to the engine's implicit view. Throws std::logic_error when there is none.
RaizDoAplicativo& runRootApp(Inicializacao inicializar);

}  // namespace narvo::frame
