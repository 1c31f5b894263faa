// The side bar that animates its width.
#include "app/frame/ui/barra_lateral_desktop.hpp"

#include <algorithm>
#include <glibmm/main.h>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/curva.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/frame_ticker.hpp"

namespace narvo::frame {

namespace {
constexpr ui_kit::Curva kCurvaDaLateral{0.215, 0.61, 0.355, 1.0};
}  // namespace

BarraLateralDesktop::BarraLateralDesktop(shell::NavegacaoDesktop& navegacao, std::shared_ptr<shell::PreferenciasDesktop> preferencias)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL),
      navegacao_(navegacao),
      preferencias_(std::move(preferencias)),
      conteudo_(Gtk::ORIENTATION_VERTICAL),
      coluna_(Gtk::ORIENTATION_VERTICAL, core::scaledPx(2)),
      separador_(Gtk::ORIENTATION_VERTICAL) {
  set_name("barra_lateral");
  // Its labels expand inside it; the sidebar itself keeps its own width.
  set_hexpand(false);
  rolagem_.set_policy(Gtk::POLICY_EXTERNAL, Gtk::POLICY_AUTOMATIC);
  rolagem_.set_vexpand(true);
  coluna_.set_margin_top(core::scaledPx(12));
  rolagem_.add(coluna_);
  auto divisor = [] {
    auto* d = Gtk::manage(new Gtk::Box());
    d->set_size_request(-1, 1);
    d->set_margin_top(core::scaledPx(8));
    d->set_margin_bottom(core::scaledPx(8));
    d->set_margin_start(core::scaledPx(16));
    d->set_margin_end(core::scaledPx(16));
    ui_kit::fundoArredondado(*d, ui_kit::branco(0.08), 0);
    return d;
  };
  for (const auto& item : shell::itensDaBarraLateral()) {
    const shell::SecaoDesktop secao = item.secao;
    auto* entrada = Gtk::manage(new SidebarEntry(item, [this, secao] { navegacao_.selecionarSecao(secao); }));
    entradas_.push_back(entrada);
    if (secao == shell::SecaoDesktop::minhaLista) coluna_.pack_start(*divisor(), Gtk::PACK_SHRINK);
    if (secao == shell::SecaoDesktop::configuracoes) {
      conteudo_.pack_start(rolagem_, true, true);
      conteudo_.pack_start(*divisor(), Gtk::PACK_SHRINK);
      entrada->set_margin_bottom(core::scaledPx(12));
      conteudo_.pack_start(*entrada, Gtk::PACK_SHRINK);
    } else {
      coluna_.pack_start(*entrada, Gtk::PACK_SHRINK);
    }
  }
  pack_start(conteudo_, true, true);
  ligacaoDaNavegacao_ = ui_kit::NotifierConnection(navegacao_, navegacao_.addListener([this] { atualizar(); }));
  if (preferencias_)
    ligacaoDasPreferencias_ = ui_kit::NotifierConnection(*preferencias_, preferencias_->addListener([this] { atualizar(); }));
  show_all();
  atualizar();
}

SidebarEntry* BarraLateralDesktop::entrada(shell::SecaoDesktop secao) const {
  for (auto* e : entradas_)
    if (e->section() == secao) return e;
  return nullptr;
}

int BarraLateralDesktop::larguraAlvo() const { return expandida_ ? kLateralExpandida : kLateralRecolhida; }

void BarraLateralDesktop::definirLargura(double larguraLogica) {
  if (larguraLogica == largura_) return;
  // The first width given is taken at once: a sidebar built again (at a new zoom) must not be
  // born open and fold on the next frames, which widens the window while it is open.
  if (largura_ <= 0) primeira_ = true;
  largura_ = larguraLogica;
  atualizar();
}

void BarraLateralDesktop::definirContagemDeDownloads(int quantidade) {
  if (auto* e = entrada(shell::SecaoDesktop::downloads)) e->setCount(quantidade);
}

void BarraLateralDesktop::atualizar() {
  const bool preferencia = preferencias_ ? preferencias_->lateralAberta() : true;
  const bool era = expandida_;
  // Before the first allocation the width is unknown: follow the preference.
  expandida_ = largura_ > 0 ? lateralExpandida(preferencia, largura_) : preferencia;
  // Labels show only at the expanded width; while collapsing they go at the end.
  for (auto* e : entradas_) e->setState(e->section() == navegacao_.secao(), expandida_ || (era && tique_.running()));
  if (primeira_ || !get_mapped()) {
    primeira_ = false;
    tique_.stop();
    larguraMostrada_ = larguraAlvo();
    set_size_request(core::scaledPx(larguraMostrada_), -1);
    return;
  }
  if (era != expandida_) animarLargura(larguraMostrada_, larguraAlvo());
}

void BarraLateralDesktop::animarLargura(int de, int para) {
  tique_.start([this, de, para](gint64 us) {
    const double t = std::min(1.0, us / (kDuracaoDaLateralMs * 1000.0));
    larguraMostrada_ = int(de + (para - de) * kCurvaDaLateral.transformar(t));
    set_size_request(core::scaledPx(larguraMostrada_), -1);
    if (t >= 1)
      for (auto* e : entradas_) e->setState(e->section() == navegacao_.secao(), expandida_);
    return t < 1;
  });
}

}  // namespace narvo::frame
