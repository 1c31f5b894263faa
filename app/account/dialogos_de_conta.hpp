#pragma once
// What the account dialogs share, without their widgets: the six-digit code check, the password
// checklist and the error text they show. Each dialog's state lives
// in its own file (confirmacao_de_email, senha_nova, segundo_fator, senha_esquecida); the widgets
// in ui/ show a state and forward the user's actions to it.
#include <array>
#include <string>
#include <string_view>

#include "app/core/errors/api_error.hpp"

namespace narvo::account {

// "^\d{6}$"
bool codigoDeSeisDigitos(std::string_view codigo);

// Which of the five password rules the text meets, in the checklist's order.
std::array<bool, 5> regrasCumpridas(std::string_view senha);

// A failure's userMessage as the dialogs show it: through the log sanitiser, so a token or
// address that reached the text is masked.
std::string textoDeErroExibido(const core::ApiError& erro);

}  // namespace narvo::account
