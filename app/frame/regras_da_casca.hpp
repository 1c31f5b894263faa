#pragma once
// The main shell's rules that need no window: the sidebar's tooltips, the width breakpoints of
// the sidebar and of the account button, the "/" key and the mouse's back and forward buttons,
// and the account menu's header. Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "app/shell/itens_da_barra_lateral.hpp"
#include "app/shell/navegacao_desktop.hpp"

namespace narvo::frame {

// Logical widths: the sidebar follows its preference from here, the account button adds the name.
inline constexpr double kLarguraDaLateralAberta = 1120;
inline constexpr double kLarguraDaContaLarga = 1180;
inline constexpr int kLateralExpandida = 232;
inline constexpr int kLateralRecolhida = 68;
inline constexpr int kDuracaoDaLateralMs = 200;
inline constexpr int kAlturaDaBarraSuperior = 56;
inline constexpr int kLarguraMaximaDaBusca = 460;
inline constexpr int kEntradaDaPaginaDaSecaoMs = 180;
// The shell's background, #0B0B0D.
inline constexpr unsigned kFundoDaCasca = 0xFF0B0B0D;

// A control's tooltip with its keys: the label, three spaces and the keys.
std::string withShortcutHint(const std::string& label, const std::string& keys);
// The collapsed entry's tooltip: the label with the entry's keys.
std::string dicaDoItemRecolhido(const std::string& rotulo, const shell::ItemDaBarraLateral& item);

bool lateralExpandida(bool preferenciaAberta, double larguraLogica);
// The sidebar button works only where the width lets the preference show.
bool botaoDaLateralHabilitado(double larguraLogica);
bool botaoDaContaLargo(double larguraLogica);

// "/" opens the search unless a text field has the focus or a Control key is held.
bool barraAbreABusca(const std::string& caractere, bool focoEmTexto, bool controleApertado);

// The mouse's back (flag 0x08) and forward (0x10) buttons, back first.
inline constexpr unsigned kBotaoDeVoltar = 0x08;
inline constexpr unsigned kBotaoDeAvancar = 0x10;
// GDK numbers the side buttons 8 and 9.
unsigned flagsDoBotaoDoMouse(unsigned botaoGdk);
// Runs voltar and/or avancar for the flags; never consumes the event.
void aplicarBotoesDoMouse(shell::NavegacaoDesktop& navegacao, unsigned flags);

// The account menu's header lines: the active account's display name, else the user's e-mail,
// else "Narvo Player"; the e-mail as a second line when known.
struct AccountMenuHeader {
  std::string title;
  std::optional<std::string> email;
};
AccountMenuHeader cabecalhoDoMenuDaConta(const std::optional<std::string>& nomeDaConta,
                                              const std::optional<std::string>& email);

}  // namespace narvo::frame
