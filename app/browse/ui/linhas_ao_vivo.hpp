#pragma once
// What the rows of the live screens' lists share: their heights, colours and icon labels. The
// rows (LinhaDeCanal, LinhaDePasta, CabecalhoDaPasta) hold no state beyond hover and focus;
// every action is the screen's callback. Rows are re-pointable (definir) so a virtual list
// recycles them. Main thread.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

#include "app/ui_kit/cores.hpp"

namespace narvo::browse {

inline constexpr int kAlturaDaLinhaDeCanal = 64;
inline constexpr int kAlturaDaLinhaDePasta = 56;
inline constexpr int kAlturaDoCabecalhoDaPasta = 32;

}  // namespace narvo::browse

namespace narvo::browse::detail {

inline constexpr ui_kit::Cor kBrancoDoNome = ui_kit::hex(0xF5F5F7);
inline constexpr ui_kit::Cor kVermelhoDaLinha = ui_kit::hex(0xE50914);
inline constexpr ui_kit::Cor kDourado = ui_kit::hex(0xE5B84B);
inline constexpr ui_kit::Cor kCinzaDaPasta = ui_kit::hex(0xB4B4BD);

// A Material icon label in a colour at a logical size.
void iconeColorido(Gtk::Label& rotulo, const std::string& nome, int tamanho, ui_kit::Cor cor);

void umaLinha(Gtk::Label& rotulo);

std::string contagemDeCanais(int n);

// A square icon box of `lado` px, radius `raio`, the icon in `cor` on `fundo`.
void caixaDeIcone(Gtk::Box& caixa, Gtk::Label& icone, int lado, double raio, const std::string& nome, int tamanho,
                  ui_kit::Cor cor, ui_kit::Cor fundo);

}  // namespace narvo::browse::detail
