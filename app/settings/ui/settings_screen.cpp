/*
 * Shows the settings sidebar next to a stack with the selected tab's section. The selection lives
 * in the shared navigation notifier: a click on an entry only writes it, and the listener then
 * runs onTabChanged(), which updates the entries and calls showTab() to build and animate the new
 * section. sections_ owns the sections and can hold several during a change; discardHidden() then
 * drops all but currentSection_. The cross-fade belongs to the stack and the upward slide to
 * ticker_, so they can end at different moments.
 */
#include "app/settings/ui/settings_screen.hpp"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>

#include <algorithm>
#include <string>

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/settings/ui/settings_tab_item.hpp"
#include "app/ui_kit/provider_scope.hpp"
#include "app/ui_kit/rolagem_suave.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

namespace {

constexpr double kEntrySlide = 0.012;  // of the section's height

std::shared_ptr<shell::NavegacaoDesktop> navigationOf(Gtk::Widget& context) {
  auto n = ui_kit::scopeOf(&context).findOrNull<shell::NavegacaoDesktop>();
  return n ? n : std::make_shared<shell::NavegacaoDesktop>();
}

}  // namespace

SettingsScreen::SettingsScreen(Gtk::Widget& context) : SettingsScreen(navigationOf(context), context) {}

// shownTab_ is read through navigation_, which must therefore stay declared before it; the
// parameter may already be moved from at that point.
SettingsScreen::SettingsScreen(std::shared_ptr<shell::NavegacaoDesktop> navigation, Gtk::Widget& context)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      navigation_(navigation ? std::move(navigation) : std::make_shared<shell::NavegacaoDesktop>()),
      shownTab_(navigation_->abaDeConfiguracoes.value()),
      sidebar_(Gtk::ORIENTATION_VERTICAL) {
  set_name("tela_de_configuracoes");
  using core::scaledPx;

  sidebar_.set_name("barra_de_configuracoes");
  sidebar_.set_size_request(scaledPx(kLarguraDaBarraDeConfiguracoes), -1);
  sidebar_.set_hexpand(false);
  auto* title = Gtk::make_managed<Gtk::Label>(
      l10n::localizedOr(&l10n::GeneratedMessages::settingsSidebarTitle, "Configurações"));
  title->set_xalign(0);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  ui_kit::estiloDoTexto(*title, ui_kit::paleta::textoClaro, 22, 700);
  title->set_name("titulo_da_barra");
  title->set_margin_start(scaledPx(24));
  title->set_margin_top(scaledPx(32));
  title->set_margin_bottom(scaledPx(18));
  sidebar_.pack_start(*title, Gtk::PACK_SHRINK);
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  scroller->set_vexpand(true);
  auto* list = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, scaledPx(2));
  list->set_margin_start(scaledPx(12));
  list->set_margin_end(scaledPx(12));
  list->set_margin_bottom(scaledPx(16));
  for (AbaDeConfiguracoes tab : kAbasDeConfiguracoes) {
    // A weak pointer, so the entries do not keep the navigation state alive; a click after it is
    // gone does nothing.
    std::weak_ptr<shell::NavegacaoDesktop> nav = navigation_;
    auto* item = Gtk::make_managed<SettingsTabItem>(iconeDaAba(tab), legendaDaAba(tab), tab == shownTab_, [nav, tab] {
      // Only the notifier changes: nothing is saved and no history entry is made.
      if (auto n = nav.lock()) n->abaDeConfiguracoes.setValue(tab);
    });
    // Drops the first six characters of the section's name and puts "aba_" in their place.
    // substr() throws when the name is shorter than six characters.
    item->set_name(std::string("aba_") + nomeDaSecao(tab).substr(6));
    list->pack_start(*item, Gtk::PACK_SHRINK);
    // Filled in the order of kAbasDeConfiguracoes; onTabChanged() pairs entries and tabs by index.
    tabItems_.push_back(item);
  }
  scroller->add(*list);
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(scroller->get_child())) viewport->set_shadow_type(Gtk::SHADOW_NONE);
  sidebar_.pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
  pack_start(sidebar_, Gtk::PACK_SHRINK);

  auto* divider = Gtk::make_managed<Gtk::Box>();
  divider->set_name("divisor_da_barra");
  // A scaled width that comes out as 0 still leaves a visible line.
  divider->set_size_request(std::max(1, scaledPx(1)), -1);
  ui_kit::estiloProprio(*divider, "background-color: " + ui_kit::branco(0.08).css() + ";");
  pack_start(*divider, Gtk::PACK_SHRINK);

  stack_.set_name("conteudo_das_configuracoes");
  stack_.set_hexpand(true);
  stack_.set_vexpand(true);
  stack_.set_transition_type(Gtk::STACK_TRANSITION_TYPE_CROSSFADE);
  stack_.set_transition_duration(kDuracaoDaTrocaDeSecaoMs);
  // The stack takes the size of its largest child in both directions, so it does not resize
  // halfway through a change of section.
  stack_.set_hhomogeneous(true);
  stack_.set_vhomogeneous(true);
  // Runs when a fade starts and when it ends; only at the end can the old sections go.
  stack_.property_transition_running().signal_changed().connect([this] {
    if (!stack_.get_transition_running()) discardHidden();
  });
  pack_start(stack_, Gtk::PACK_EXPAND_WIDGET);

  // The screen has no parent yet, so the first section is built with the caller's context; later
  // ones get the screen itself. The listener is added after this, once there is a section to
  // replace.
  showTab(shownTab_, false, context);
  listener_ = navigation_->abaDeConfiguracoes.addListener([this] { onTabChanged(); });
  show_all();
}

SettingsScreen::~SettingsScreen() {
  // The navigation state is shared and can outlive the screen, while the listener captures this,
  // so it has to be removed here.
  navigation_->abaDeConfiguracoes.removeListener(listener_);
  ticker_.stop();
  for (auto& s : sections_) stack_.remove(*s);
}

bool SettingsScreen::inTransition() const { return stack_.get_transition_running() || ticker_.running(); }

void SettingsScreen::onTabChanged() {
  const auto tab = navigation_->abaDeConfiguracoes.value();
  // Runs even when the tab is unchanged; setSelected() returns at once for entries already in the
  // right state.
  for (std::size_t i = 0; i < tabItems_.size(); ++i) tabItems_[i]->setSelected(kAbasDeConfiguracoes[i] == tab);
  // The tab already shown is not built again, nor animated.
  if (tab == shownTab_) return;
  showTab(tab, true, *this);
}

void SettingsScreen::showTab(AbaDeConfiguracoes tab, bool animate, Gtk::Widget& context) {
  shownTab_ = tab;
  auto section = construirSecaoDaAba(tab, context);
  Gtk::Widget* shown = section.get();
  shown->set_valign(Gtk::ALIGN_FILL);
  // Each build gets a fresh name, because a stack's child names must be unique and the same tab
  // can be in it twice: going from one tab to another and quickly back may add "secao-3" while
  // "secao-1" is still fading out.
  const std::string name = "secao-" + std::to_string(++generation_);
  stack_.add(*shown, name);
  // GtkStack does not switch to a hidden child, so the section is shown before
  // set_visible_child().
  shown->show();
  sections_.push_back(std::move(section));
  // Set before the switch, since the transition signal can lead to discardHidden(), which spares
  // only this section.
  currentSection_ = shown;
  // An unmapped screen has nothing to animate: the section is swapped in directly and the old ones
  // are freed at once.
  animate = animate && get_mapped();
  stack_.set_visible_child(name, animate ? Gtk::STACK_TRANSITION_TYPE_CROSSFADE : Gtk::STACK_TRANSITION_TYPE_NONE);
  if (!animate) {
    ticker_.stop();
    discardHidden();
    return;
  }
  // The new section rises from a little below its place while the stack cross-fades.
  const double height = std::max(1, stack_.get_allocated_height());
  // A stack 1000 px high gives an offset of 12 px.
  const int offset = int(std::lround(height * kEntrySlide));
  shown->set_margin_top(offset);
  shown->set_margin_bottom(0);
  ticker_.start([shown, offset, this](gint64 elapsed) {
    // Compared before shown is used: once a later showTab() has replaced this section it may
    // already be freed, so the tick ends without touching it.
    if (shown != currentSection_) return false;
    // elapsed is in microseconds: 100000 of the 200000 gives t = 0.5. The cap at 1 keeps a late
    // frame from overshooting.
    const double t = std::min(1.0, double(elapsed) / (kDuracaoDaTrocaDeSecaoMs * 1000.0));
    const double rest = 1.0 - ui_kit::curvaDaRolagem.transformar(t);
    shown->set_margin_top(int(std::lround(offset * rest)));
    if (t >= 1) {
      shown->set_margin_top(0);
      // While the fade still runs, dropping the old section would cut it short; the transition
      // signal then does the clean-up.
      if (!stack_.get_transition_running()) discardHidden();
    }
    return t < 1;
  });
}

void SettingsScreen::discardHidden() {
  // Sections other than the current one live only for their fade-out.
  for (auto it = sections_.begin(); it != sections_.end();) {
    if (it->get() == currentSection_) {
      ++it;
      continue;
    }
    // Taken out of the stack before erase() destroys the widget; erase() also returns the next
    // valid iterator.
    stack_.remove(**it);
    it = sections_.erase(it);
  }
}

std::unique_ptr<Gtk::Widget> buildSettingsScreen(Gtk::Widget& context) {
  return std::make_unique<SettingsScreen>(context);
}

}  // namespace narvo::settings
