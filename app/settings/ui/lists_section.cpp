/*
 * Lists the user's sources as cards, followed by a row that opens the form for adding one. A
 * change in the provider throws the whole page away and builds it again, so no card is updated in
 * place. GTK owns the widgets, and the raw pointers kept here are valid only until the next
 * rebuild. Handlers reach navigation and actions through weak pointers, so a card or page doesn't
 * keep them alive.
 */
#include "app/settings/ui/lists_section.hpp"

#include "app/catalogue/xtream_provider.hpp"
#include "app/l10n/localized_text.hpp"
#include "app/settings/ui/secoes_das_configuracoes.hpp"
#include "app/settings/ui/server_login_screen.hpp"
#include "app/settings/ui/sources_screen.hpp"
#include "app/shell/acoes_desktop.hpp"
#include "app/shell/navegacao_desktop.hpp"
#include "app/shell/pagina_desktop.hpp"
#include "app/ui_kit/ui/notifier_connection.hpp"

namespace narvo::settings {

namespace {

using M = l10n::GeneratedMessages;

// Text without a line break comes back whole, since find then gives npos.
std::string primeiraLinha(const std::string& texto) { return texto.substr(0, texto.find('\n')); }

}  // namespace

ListsSection::ListsSection(DependenciasDaSecaoDasListas d)
    : SettingsPage(legendaDaAba(AbaDeConfiguracoes::listas),
                   l10n::localizedOr(&M::sourcesSectionSubtitle, "As listas de IPTV ligadas à sua conta.")),
      d_(std::move(d)) {
  set_name(nomeDaSecao(AbaDeConfiguracoes::listas));
  if (d_.provedor) ouvinte_ = d_.provedor->addListener([this] { rebuild(); });
  rebuild();
}

// The listener captures this, so it must be gone before the section is.
ListsSection::~ListsSection() {
  if (d_.provedor) d_.provedor->removeListener(ouvinte_);
}

// Collects the cards in the order of the group's children, skipping other widgets. Without a group
// the result is empty.
std::vector<SourceCard*> ListsSection::cartoes() const {
  std::vector<SourceCard*> r;
  if (!grupoDasFontes_) return r;
  for (auto* w : grupoDasFontes_->card().get_children())
    if (auto* c = dynamic_cast<SourceCard*>(w)) r.push_back(c);
  return r;
}

// The old pointer is cleared along with the widgets, because no group is made when there are no
// accounts. The add row is made in either case.
void ListsSection::rebuild() {
  clear();
  grupoDasFontes_ = nullptr;
  const auto* ativa = d_.provedor ? d_.provedor->activeAccount() : nullptr;
  if (d_.provedor && !d_.provedor->accounts().empty()) {
    grupoDasFontes_ = Gtk::make_managed<SettingsGroup>();
    for (const auto& conta : d_.provedor->accounts()) {
      SourceCardOptions o;
      o.isActive = ativa && ativa->id() == conta.id();
      // The account is captured by copy, so the editor doesn't rely on a reference into the
      // provider's list, which may change while the card is up.
      o.onEdit = [this, conta] { core::detach(showSourceEditorDialog(this, conta), "ListsSection.editar"); };
      std::weak_ptr<shell::AcoesDesktop> acoes = d_.acoes;
      o.onSwitch = [acoes] {
        if (auto a = acoes.lock()) a->trocarLista();
      };
      grupoDasFontes_->addRow(Gtk::make_managed<SourceCard>(conta, std::move(o)));
    }
    append(grupoDasFontes_);
  }
  SettingsRowOptions linha;
  linha.title = l10n::localizedOr(&M::addList, "Adicionar uma lista");
  linha.subtitle = primeiraLinha(l10n::localizedOr(
      &M::sourceMethodChoiceHint, "Escolha o método que seu provedor oferece.\nVocê pode mudar depois, quando quiser."));
  linha.icon = "add";
  linha.showChevron = true;
  linha.onTap = [this] { openForm(); };
  adicionar_ = Gtk::make_managed<SettingsRow>(std::move(linha));
  adicionar_->set_name("linha_adicionar_lista");
  auto* grupo = Gtk::make_managed<SettingsGroup>();
  grupo->addRow(adicionar_);
  append(grupo);
}

// The page's builder captures no this, so the form works without the section that opened it.
// Without navigation, nothing opens.
void ListsSection::openForm() {
  if (!d_.navegacao) return;
  std::weak_ptr<shell::NavegacaoDesktop> nav = d_.navegacao;
  std::weak_ptr<shell::AcoesDesktop> acoes = d_.acoes;
  auto pagina = std::make_shared<shell::PaginaDesktop>("adicionar-lista", [nav, acoes](Gtk::Widget&) {
    OpcoesDaTelaDeLogin o;
    o.isFirstSource = false;
    o.onBack = [nav] {
      if (auto n = nav.lock()) n->voltar();
    };
    // After an add the user lands in the profile picker.
    o.onAdded = [nav, acoes] {
      if (auto n = nav.lock()) n->voltar();
      if (auto a = acoes.lock()) a->trocarLista();
    };
    return std::unique_ptr<Gtk::Widget>(std::make_unique<ServerLoginScreen>(std::move(o)));
  });
  core::detach(d_.navegacao->empilharPagina(std::move(pagina)), "ListsSection.adicionar");
}

std::unique_ptr<Gtk::Widget> buildListsSection(Gtk::Widget& contexto) {
  auto& escopo = ui_kit::scopeOf(&contexto);
  DependenciasDaSecaoDasListas d;
  d.provedor = escopo.findOrNull<catalogue::XtreamProvider>();
  d.navegacao = escopo.findOrNull<shell::NavegacaoDesktop>();
  d.acoes = escopo.findOrNull<shell::AcoesDesktop>();
  return std::make_unique<ListsSection>(std::move(d));
}

}  // namespace narvo::settings
