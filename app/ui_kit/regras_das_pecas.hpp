#pragma once
// Rules of the detail and card pieces (FundoDosDetalhes, CapaDosDetalhes, LinhaDeMetadados,
// BarraDoProgramaAtual, ...) as plain values: the programme bar's value, the poster's progress
// bar, the choice of the detail background, the wrapping of the metadata line and the box blur
// of pictures. No display needed.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace narvo::ui_kit {

// A guide programme's air time.
struct HorarioDoPrograma {
  std::chrono::system_clock::time_point inicio;
  std::chrono::system_clock::time_point fim;
};

// Elapsed whole seconds (truncated) over total whole seconds, clamped to 0..1; 0 when the total
// is under one second (an end at or before the start included).
double valorDoProgramaAtual(const HorarioDoPrograma& programa, std::chrono::system_clock::time_point agora);

// The poster's bar: its value clamped to 0..1, or nullopt when no bar shows (missing, not above 0,
// not a number).
std::optional<double> progressoDaCapa(std::optional<double> progresso);

enum class ImagemDoFundo {
  fundo,   // the backdrop, full width, sized by the layout
  capa,    // the poster, dimmed and blurred
  nenhuma  // neither address: the placeholder
};

struct EscolhaDoFundo {
  ImagemDoFundo imagem = ImagemDoFundo::nenhuma;
  std::optional<std::string> url;
  double largura = 480;  // logical width asked of ImagemDoConteudo
  bool larguraPeloLayout = false;
  double opacidade = 1.0;
  double sigma = 0;  // blur, logical px in both directions
};

// An empty address counts as none.
EscolhaDoFundo escolherFundo(const std::optional<std::string>& urlDoFundo, const std::optional<std::string>& urlDaCapa);

// Wrapping of items in lines of at most `largura`, each line centred; items are centred
// vertically in their line. An item wider than the line gets a line of its own at that width.
struct TamanhoDoItem {
  double largura = 0;
  double altura = 0;
};
struct PosicaoDoItem {
  double x = 0, y = 0, largura = 0, altura = 0;
  int linha = 0;
};
struct DisposicaoEmLinhas {
  std::vector<PosicaoDoItem> itens;
  double altura = 0;
  int linhas = 0;
};
// Lines are centred, or start at the left edge when `centrar` is false.
DisposicaoEmLinhas disporEmLinhas(const std::vector<TamanhoDoItem>& itens, double largura, double espacoEntreItens,
                                  double espacoEntreLinhas, bool centrar = true);

// The three box widths whose successive box blurs approximate a Gaussian of `sigma` (odd, >= 1).
std::array<int, 3> caixasDoDesfoque(double sigma);

// Blurs 8-bit pixels in place with three box passes each way, edges clamped. `canais` bytes per
// pixel, every channel blurred alike (premultiplied alpha stays consistent). sigma <= 0 does
// nothing.
void desfocarPixels(std::uint8_t* pixels, int largura, int altura, int passo, int canais, double sigma);

}  // namespace narvo::ui_kit
