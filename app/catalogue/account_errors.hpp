#pragma once
// The failure texts of adding a source and the decision to test an https server once more over
// plain http (the errors themselves: ServerConnectionException, LinkAccountError). Texts come from the current message set (l10n::currentLocalizations), else the
// built-in Portuguese ones. Any thread.
#include <exception>
#include <string>

#include "app/core/log/carries_user_text.hpp"
#include "app/sources/erro_da_lista_m3u.hpp"

namespace narvo::catalogue {

// Why a playlist link failed: the playlist loader's reasons.
using sources::MotivoM3u;

// "lista_nao_baixou", "lista_nao_e_m3u", "lista_vazia", "lista_grande_demais".
std::string playlistFailureCode(MotivoM3u motivo);
// The user text of the failure, in the current language.
std::string playlistFailureMessage(MotivoM3u motivo);

// Whether a failed test of an https address should be repeated over http: only for a clear
// protocol mismatch (an http server behind the address: "wrong version number", "unknown
// protocol", ...). Never for certificate errors, time-outs, refused or reset connections, or a
// server that answered: anyone on the path can cause those, and the retry would send the
// credentials in the clear.
bool shouldRetryWithHttp(const std::exception& error);
bool shouldRetryWithHttp(const std::exception_ptr& error);

}  // namespace narvo::catalogue
