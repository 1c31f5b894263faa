#pragma once
// Every poster, backdrop, logo and crest: a remote picture through ImageCacheManager, requested
// at the TMDB size that fits and decoded off the main loop at the width it is drawn at, with a
// deterministic placeholder (IniciaisDoConteudo) when there is no usable address or the load
// fails. Fills the box its parent gives it. Main thread.
//
// A picture is asked for only while the widget is mapped, from the frame after it was mapped or
// given its address (a cell a fast scroll shows for one frame asks nothing): unmapping it (scrolled away, page
// hidden), destroying it or giving it another address cancels its request in the download queue;
// mapped again while still loading, it asks again.
#include <gtkmm/drawingarea.h>

#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>

#include "app/core/async/cancellation.hpp"
#include "app/core/async/lifetime_guard.hpp"
#include "app/core/async/lifetime_token.hpp"
#include "app/core/async/task.hpp"
#include "app/ui_kit/images/decoded_image_cache.hpp"
#include "app/ui_kit/ui/cached_drawing.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::ui_kit {

enum class ImageFit { cover, contain };
enum class ImageAlignment { center, topCenter };

struct MarkerOptions {
  std::optional<std::string> titulo;
  std::string icone = "movie";  // Material icon ligature
  bool mostrarIniciais = false;
  bool compacta = false;
};

// The placeholder: a gradient of the title's colour pair with its initial or the icon; in compact
// mode only a faint icon. Draws into a box of w x h.
void desenharIniciais(const Cairo::RefPtr<Cairo::Context>& cr, const Glib::RefPtr<Pango::Context>& pango, double w,
                      double h, const MarkerOptions& opcoes);

// The loading placeholder: a diagonal gradient, #1A1A21 at the top-left to #121217 at the
// bottom-right, over the whole box.
void desenharFundoDeCarregamento(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double alfa = 1.0);

struct ImageOptions {
  std::optional<std::string> url;
  double largura = 0;
  ImageFit ajuste = ImageFit::cover;
  MarkerOptions marker;  // titulo, icone, mostrarIniciais, compacta
  ImageAlignment alinhamento = ImageAlignment::center;
  std::optional<double> raioDaBorda;
  bool larguraPeloLayout = false;
  // Told once when a load ends without a picture (the error view is shown); main thread.
  std::function<void()> aoFalhar;
};

enum class ImageState { loading, image, marker };

namespace test {
struct ImagemDoConteudoTestAccess;
}

class ImagemDoConteudo : public Gtk::DrawingArea {
  // The tests reach its state through it.
  friend struct test::ImagemDoConteudoTestAccess;

 public:
  explicit ImagemDoConteudo(ImageOptions opcoes);
  ~ImagemDoConteudo() override;

  // Shows another picture (or the placeholder for none): the request for the old one is
  // cancelled and the new one is made as for a new widget.
  void definirUrl(std::optional<std::string> url);
  // Another item's picture and placeholder, for a widget re-pointed at another item.
  void definirUrl(std::optional<std::string> url, MarkerOptions marcador);

  ImageState estado() const { return estado_; }
  // The address and decode width of the request, once it has been made (for tests and logs).
  const std::string& urlPedida() const { return urlPedida_; }
  int larguraDeDecodificacao() const { return larguraDeDecodificacao_; }
  // The decoded picture once the state is `imagem`, else null.
  const PixbufRef& imagemDecodificada() const { return imagem_; }

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void on_map() override;
  void on_unmap() override;

 private:
  void iniciar(double larguraDoPai);
  void pedir();
  void pedirAposOQuadro();
  void cancelarPedido();
  core::Task<void> carregar(std::string url, int largura, core::LifetimeToken vivo, std::uint64_t numero,
                            core::CancellationToken cancelar);
  void iniciarTransicao();
  void pararTransicao();
  void desenharImagem(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h, double alfa);
  void moldar(const Cairo::RefPtr<Cairo::Context>& cr, double w, double h);
  bool temFundoDeCarregamento() const;

  ImageOptions opcoes_;
  ImageState estado_ = ImageState::loading;
  bool iniciado_ = false;
  std::string urlPedida_;
  int larguraDeDecodificacao_ = 0;
  PixbufRef imagem_;
  struct LiberarSuperficie {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  };
  // The picture as drawn in the box (scaled, rounded), made at the first draw after it changed.
  CachedDrawing moldada_;
  PixbufRef moldadaDe_;
  double opacidadeDoMarcador_ = 1.0;
  double opacidadeDaImagem_ = 1.0;
  FrameTicker tique_{*this};
  FrameTicker adiado_{*this};  // the request waiting for the next frame
  core::LifetimeGuard vida_;
  std::optional<core::CancellationSource> pedido_;
  std::uint64_t numeroDoPedido_ = 0;  // a result is taken only from the latest request
};

}  // namespace narvo::ui_kit
