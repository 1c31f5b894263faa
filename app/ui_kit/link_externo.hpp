#pragma once
// Addresses handed to the desktop: opening a web or mail link in another application, and the
// mail link of a report to the maker's support address.
#include <optional>
#include <string>
#include <string_view>

#include "app/core/async/task.hpp"

namespace narvo::ui_kit {

inline constexpr const char* kSupportEmailVariable = "NARVO_SUPPORT_EMAIL";

// A plain mailbox ("name@host.tld", no spaces, no query characters), or nullopt.
std::optional<std::string> enderecoDeSuporteAceito(std::string_view endereco);
// The environment's address when acceptable (else logged and ignored), else the build's.
// Any thread.
std::string enderecoDeSuporte();

// Percent-encoding as for a URI component: letters, digits and -_.!~*'() stay, every other
// byte of the UTF-8 text becomes %XX.
std::string codificarComponenteDeUri(std::string_view texto);

// "mailto:" + support address + "?subject=" + subject + "&body=" + body, both encoded.
std::string linkDeDenuncia(std::string_view assunto, std::string_view corpo);

// Asks the platform (the URL launcher plug-in) to open the address in an external application;
// true when it accepted, false on a refusal or any failure. Main thread.
core::Task<bool> abrirLinkExterno(std::string url);

}  // namespace narvo::ui_kit
