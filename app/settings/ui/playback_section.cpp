/*
 * Builds the playback tab from three settings objects, each of which may be null, in which case
 * its rows are left out. The constructor registers all three through listenTo and then runs the
 * first build. Each control takes its value from its object while the page is built and writes
 * back through that object's setter, so the section keeps no copy of a setting. Desktop and
 * playback writes are tasks started with core::detach; the live format is set by a direct call.
 */
#include "app/settings/ui/playback_section.hpp"

#include <array>

#include "app/core/settings/settings_provider.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/settings/regras_das_secoes.hpp"
#include "app/settings/ui/partes_das_abas.hpp"
#include "app/settings/ui/segmented_control.hpp"
#include "app/settings/ui/settings_group.hpp"
#include "app/settings/ui/settings_row.hpp"
#include "app/shell/preferencias_de_reproducao.hpp"
#include "app/shell/preferencias_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

using M = l10n::GeneratedMessages;

namespace {

// N is deduced from the array, so lists of different lengths share this helper. Each number is
// both the value handed to escolher and the source of its label, so the two cannot drift apart.
template <std::size_t N>
SegmentedControl<int>* segmentosDePulo(const std::string& nome, const std::array<int, N>& valores, int valor,
                                       std::function<void(const int&)> escolher) {
  std::vector<std::pair<int, std::string>> opcoes;
  for (int v : valores) opcoes.emplace_back(v, rotuloDoPulo(v));
  auto* s = Gtk::make_managed<SegmentedControl<int>>(valor, std::move(opcoes), std::move(escolher));
  s->set_name(nome);
  return s;
}

}  // namespace

PlaybackSection::PlaybackSection(std::shared_ptr<shell::PreferenciasDesktop> desktop,
                                 std::shared_ptr<shell::PreferenciasDeReproducao> reproducao,
                                 std::shared_ptr<core::SettingsProvider> ajustes)
    : RebuildableSection(
          AbaDeConfiguracoes::reproducao,
          l10n::localizedOr(&M::playbackSectionSubtitle, "Como os vídeos e os canais ao vivo tocam neste computador.")),
      desktop_(std::move(desktop)),
      reproducao_(std::move(reproducao)),
      ajustes_(std::move(ajustes)) {
  // The members are used from here on, because the parameters of the same kind have been moved
  // from and are null.
  listenTo(desktop_.get());
  listenTo(reproducao_.get());
  listenTo(ajustes_.get());
  // The first build has to wait for this body. During the base constructor a virtual call would
  // not reach PlaybackSection::build, and the three members would not be set.
  rebuild();
}

void PlaybackSection::build() {
  auto* grupo = Gtk::make_managed<SettingsGroup>();
  // The handlers below capture this shared copy and not the section, so they hold the settings
  // object themselves and touch nothing of the page when they run.
  if (auto r = reproducao_) {
    SettingsRowOptions o;
    o.title = l10n::localizedOr(&M::autoplayNextEpisode, "Reproduzir o próximo episódio sozinho");
    o.subtitle = l10n::localizedOr(&M::autoPlayNextHint, "Quando um episódio termina, o próximo começa.");
    // The switch gets a copy of the title as its label, so this must come before o is moved into
    // the row.
    o.trailing = interruptorDasAbas(
        "interruptor_proximo", r->autoReproduzirProximo(),
        [r](bool v) { core::detach(r->definirAutoReproduzirProximo(v), "PlaybackSection.autoPlayNext"); }, o.title);
    // A tap on the row does the same as the switch. The value is read when the tap happens, not
    // when the row was built: if it is true then, false is written.
    o.onTap = [r] {
      core::detach(r->definirAutoReproduzirProximo(!r->autoReproduzirProximo()), "PlaybackSection.autoPlayNext");
    };
    grupo->addRow(linhaDasAbas("linha_proximo", std::move(o)));
  }
  if (auto d = desktop_) {
    SettingsRowOptions oc;
    oc.title = l10n::localizedOr(&M::playOnPosterClick, "Reproduzir ao clicar no pôster");
    oc.subtitle =
        l10n::localizedOr(&M::singleClickPlaysHint,
                          "Clicar no cartão de um filme ou série começa a reprodução em vez de abrir a página.");
    oc.trailing = interruptorDasAbas(
        "interruptor_clique", d->cliqueReproduz(),
        [d](bool v) { core::detach(d->definirCliqueReproduz(v), "PlaybackSection.clickPlays"); }, oc.title);
    oc.onTap = [d] { core::detach(d->definirCliqueReproduz(!d->cliqueReproduz()), "PlaybackSection.clickPlays"); };
    grupo->addRow(linhaDasAbas("linha_clique", std::move(oc)));

    SettingsRowOptions oa;
    oa.title = l10n::localizedOr(&M::shortSkip, "Pulo curto");
    oa.subtitle = l10n::localizedOr(&M::shortSkipHint, "Teclas de seta para a esquerda e para a direita.");
    // definirPulos takes the short length first and the long one second. Each control passes
    // nullopt for the length it does not set: choosing v here sends (v, nullopt), and the long
    // control sends (nullopt, v).
    oa.trailing = segmentosDePulo("pulo_curto", kPulosCurtos, d->puloCurto(), [d](const int& v) {
      core::detach(d->definirPulos(v, std::nullopt), "PlaybackSection.shortSkip");
    });
    // A tap on the row names no length, so the skip rows have no onTap, unlike the switch rows.
    oa.stackTrailingWhenNarrow = true;
    grupo->addRow(linhaDasAbas("linha_pulo_curto", std::move(oa)));

    SettingsRowOptions ob;
    ob.title = l10n::localizedOr(&M::shortcutLongerSkip, "Pulo longo");
    ob.subtitle = l10n::localizedOr(&M::longSkipHint, "Tecla Shift com a seta para a direita.");
    ob.trailing = segmentosDePulo("pulo_longo", kPulosLongos, d->puloLongo(), [d](const int& v) {
      core::detach(d->definirPulos(std::nullopt, v), "PlaybackSection.longSkip");
    });
    ob.stackTrailingWhenNarrow = true;
    grupo->addRow(linhaDasAbas("linha_pulo_longo", std::move(ob)));

    SettingsRowOptions oh;
    oh.title = l10n::localizedOr(&M::useHardwareCodec, "Usar Codec de Hardware");
    oh.subtitle = l10n::localizedOr(&M::hardwareDecodingHint, "Vale para o próximo vídeo que você abrir.");
    oh.trailing = interruptorDasAbas(
        "interruptor_hardware", d->decodificacaoPorHardware(),
        [d](bool v) { core::detach(d->definirDecodificacaoPorHardware(v), "PlaybackSection.hardware"); }, oh.title);
    oh.onTap = [d] {
      core::detach(d->definirDecodificacaoPorHardware(!d->decodificacaoPorHardware()), "PlaybackSection.hardware");
    };
    grupo->addRow(linhaDasAbas("linha_hardware", std::move(oh)));
  }
  // The group is appended whether or not it received rows; with both objects null it is empty.
  append(grupo);

  if (auto a = ajustes_) {
    auto* aoVivo = Gtk::make_managed<SettingsGroup>(l10n::localizedOr(&M::liveTvTitle, "TV Ao Vivo"));
    using F = core::LiveStreamFormat;
    // These labels are format names and stay the same in each language, while the row's title and
    // subtitle are localized. The enum value, not the label, reaches setLiveStreamFormat.
    std::vector<std::pair<F, std::string>> formatos = {{F::m3u8, "HLS"}, {F::ts, "MPEG-TS"}};
    auto* segmentos = Gtk::make_managed<SegmentedControl<F>>(a->liveStreamFormat(), std::move(formatos),
                                                             [a](const F& f) { a->setLiveStreamFormat(f); });
    segmentos->set_name("formato_ao_vivo");
    SettingsRowOptions o;
    o.title = l10n::localizedOr(&M::liveStreamFormatTitle, "Formato de transmissão ao vivo");
    o.subtitle = l10n::localizedOr(&M::liveStreamFormatDescription, "HLS (Adaptativo) ou MPEG-TS (Baixa latência)");
    o.trailing = segmentos;
    o.stackTrailingWhenNarrow = true;
    aoVivo->addRow(linhaDasAbas("linha_formato", std::move(o)));
    append(aoVivo);
  }
}

// The widget serves only to find the scope. The section takes shared ownership of what is found
// there and keeps no reference to contexto.
std::unique_ptr<Gtk::Widget> buildPlaybackSection(Gtk::Widget& contexto) {
  auto& e = ui_kit::scopeOf(&contexto);
  return std::make_unique<PlaybackSection>(e.findOrNull<shell::PreferenciasDesktop>(),
                                           e.findOrNull<shell::PreferenciasDeReproducao>(),
                                           e.findOrNull<core::SettingsProvider>());
}

}  // namespace narvo::settings
