/*
 * Gathers what the profile screens share: one struct of texts, taken from the active localization
 * or else from built-in Portuguese, an expiry test against the present time, and an icon label
 * with its own size and colour. The texts are copied on each call, so a struct kept after a
 * language change still holds the old ones.
 */
#include "app/settings/ui/partes_das_fontes.hpp"

#include "app/core/binding/scaled_app_binding.hpp"
#include "app/l10n/app_localizations.hpp"
#include "app/settings/regras_das_fontes.hpp"
#include "app/ui_kit/ui/botoes.hpp"
#include "app/ui_kit/ui/estilo_proprio.hpp"

namespace narvo::settings {

using catalogue::XtreamAccount;

TextosDasFontes textosDasFontes() {
  TextosDasFontes x;
  if (auto t = l10n::currentLocalizations()) {
    // The entries are matched to the fields of TextosDasFontes by position alone. The fields are
    // all strings, so a swapped or missing entry still compiles and puts texts in the wrong
    // places; a new field needs an entry at the same position here and in the list below.
    x = {t->signOutConfirmTitle(), t->signOutConfirmMessage(), t->signOutAction(),
         t->sourceEditorTitle(), t->sourceEditorSubtitle(), t->profileNameLabel(), t->usernameLabel(), t->passwordLabel(),
         t->serverLoginServerLabel(), t->chooseAvatarTitle(), t->avatarPreviewDescription(), t->avatarFrameColor(),
         t->avatarNoRing(), t->removeMenuItem(), t->cancelAction(), t->saveChangesAction(), t->sourceChangesSaved(),
         t->removeProfileTitle(), "", t->removeProfileConfirm(),
         t->whoIsWatching(), t->chooseProfileToStart(), t->manageProfilesHint(), t->manageAccountsButton(),
         t->finishManagingProfiles(), t->addList(), t->accountExpiredRenew(), t->accountExpiredBadge(),
         t->openProfileMenuItem(), t->editProfileMenuItem(), ""};
    return x;
  }
  return {"Sair da sua conta?", "Sair remove deste computador as listas, o progresso assistido e as buscas recentes.",
          "Sair da conta", "Editar lista", "Altere os dados, a imagem e a cor deste perfil.", "Nome do Perfil",
          "Usuário", "Senha", "Servidor ou link da playlist", "Escolher avatar",
          "A imagem e a cor aparecem no bloco do perfil e nas listas.", "Cor da moldura", "Sem anel", "Remover",
          "Cancelar", "Salvar alterações", "Alterações salvas", "Remover Perfil", "", "Sim, remover",
          "Quem está assistindo?", "ESCOLHA UM PERFIL PARA COMEÇAR", "Escolha um perfil para editar",
          "Gerenciar Contas", "Completo", "Adicionar uma lista", "Sua conta expirou. Por favor, renove sua assinatura.",
          "Vencida", "Abrir", "Editar Perfil", ""};
}

// Reads the clock on each call, so the answer for one account can change while a screen is open.
bool contaVencida(const XtreamAccount& c) { return fonteVencida(c, std::chrono::system_clock::now()); }

Gtk::Label* iconeDasFontes(const std::string& nome, double tamanho, ui_kit::Cor cor) {
  auto* l = ui_kit::criarIcone(nome, 32);
  ui_kit::estiloProprio(*l, "font-size: " + std::to_string(core::scaledPx(tamanho)) + "px; color: " + cor.css() + ";");
  return l;
}

}  // namespace narvo::settings
