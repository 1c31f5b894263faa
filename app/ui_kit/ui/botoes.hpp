#pragma once
// The controls every screen places: text, icon and round buttons, chips, badges, channel logo
// tiles and the progress bar. Looks come from the kit's stylesheet (cores.hpp tables). Main thread.
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <optional>
#include <string>

#include "app/ui_kit/cores.hpp"
#include "app/ui_kit/ui/area_interativa_desktop.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

// A Material icon (ligature name such as "close", or "…_outlined" / "…_rounded" for those
// faces) at one of tamanhosDeIcone. Managed.
Gtk::Label* criarIcone(const std::string& nome, int tamanho);
// Shows another icon in a label made by criarIcone, in the face its name asks for.
void mostrarIcone(Gtk::Label& rotulo, const std::string& nome);

struct ButtonOptions {
  std::string rotulo;
  std::function<void()> onPressed;  // absent: disabled
  std::string icone;
  VarianteDoBotao variante = VarianteDoBotao::primario;
  bool ocupado = false;     // a spinner in place of the icon; disabled
  bool expandido = false;   // fills its row
  bool compacto = false;
  bool autofocus = false;
};

class BotaoDesktop : public AreaInterativaDesktop {
 public:
  explicit BotaoDesktop(ButtonOptions opcoes);
  void definirOcupado(bool ocupado);
  void definirAcao(std::function<void()> onPressed);
  // A new caption (the sort and category buttons name the current choice).
  void definirRotulo(const std::string& rotulo);
  // Another caption and icon in place (a button that shows a changing state keeps its focus).
  void definirRotuloEIcone(const std::string& rotulo, const std::string& icone);
  const ButtonOptions& opcoesDoBotao() const { return b_; }

 private:
  void aplicar();
  ButtonOptions b_;
  Gtk::Box linha_;
  Gtk::Spinner spinner_;
  Gtk::Label* icone_ = nullptr;
  Gtk::Label rotulo_;
};

struct IconButtonOptions {
  std::string icone;
  std::string tooltip;
  std::function<void()> onPressed;
  int tamanho = 36;
  int tamanhoDoIcone = 20;
  std::optional<Cor> corDoIcone;
  bool circular = false;
  bool sobreImagem = false;
};

class BotaoDeIconeDesktop : public AreaInterativaDesktop {
 public:
  explicit BotaoDeIconeDesktop(IconButtonOptions opcoes);
  void definirIcone(const std::string& nome, const std::string& tooltip);

 private:
  IconButtonOptions b_;
  Gtk::Box caixa_;
  Gtk::Label* icone_;
};

struct RoundButtonOptions {
  std::string icone;
  int diametro = 52;
  int tamanhoDoIcone = 32;
  bool claro = true;
  std::optional<Cor> corDoIcone;
  std::function<void()> onTap;
};

// Drawn by hand: it grows to 1.1 while hovered, over 120 ms, about its centre.
class BotaoRedondoDesktop : public AreaInterativaDesktop {
 public:
  explicit BotaoRedondoDesktop(RoundButtonOptions opcoes);
  void definirCorDoIcone(std::optional<Cor> cor);
  void definirIcone(const std::string& icone);
  const std::string& icone() const { return b_.icone; }

 private:
  bool desenhar(const Cairo::RefPtr<Cairo::Context>& cr);
  RoundButtonOptions b_;
  Gtk::DrawingArea desenho_;
  double escala_ = 1.0;
  FrameTicker tiqueDaEscala_{*this};
};

struct ChipOptions {
  std::string rotulo;
  bool selecionado = false;
  std::function<void()> onTap;
  std::string icone;
  std::string textoFinal;  // typically a count
};

class ChipDesktop : public AreaInterativaDesktop {
 public:
  explicit ChipDesktop(ChipOptions opcoes);
  void definirSelecionado(bool selecionado);

 private:
  Gtk::Box linha_;
};

class SeloDesktop : public Gtk::Box {
 public:
  SeloDesktop(const std::string& rotulo, Cor fundo, const std::string& icone = "");
};

// A square tile with the channel's image, or the live_tv placeholder while there is none. An
// http(s) address is loaded as a content image (contained, the name's initials while loading or
// when it fails); anything else is read as a local file.
class LogoDoCanalDesktop : public Gtk::Box {
 public:
  LogoDoCanalDesktop(const std::string& nomeDoCanal, const std::string& caminhoDaImagem, int lado, int raio);
};

// value absent = indeterminate.
class BarraDeProgressoDesktop : public Gtk::Box {
 public:
  explicit BarraDeProgressoDesktop(std::optional<double> valor = std::nullopt, bool mostrarPorcentagem = true);
  void definirValor(std::optional<double> valor);
  std::string textoDaPorcentagemVisivel() const { return porcentagem_.get_visible() ? porcentagem_.get_text() : ""; }

 private:
  bool desenhar(const Cairo::RefPtr<Cairo::Context>& cr);
  void iniciarAnimacao();
  std::optional<double> valor_;
  bool mostrarPorcentagem_;
  Gtk::DrawingArea barra_;
  Gtk::Label porcentagem_;
  double mostrado_ = 0, de_ = 0;
  FrameTicker tique_{barra_};
};

}  // namespace narvo::ui_kit
