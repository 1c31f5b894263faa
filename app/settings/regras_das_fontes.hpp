#pragma once
// The rules every view of the user's sources shares, without GTK: the name a source is shown
// by, the avatar pictures and the colour palette of their frames (a source keeps one ARGB value;
// the frame is drawn with the gradient of the palette entry nearest to it), the duplicate test
// and the checks of the add form and the editor. Any thread.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/catalogue/xtream_account.hpp"

namespace narvo::settings {

// One palette entry: the colour a stored value is compared with, and the gradient drawn from
// the top-left to the bottom-right corner (opaque 0xAARRGGBB values).
struct CorDoAvatar {
  std::uint32_t principal;
  std::vector<std::uint32_t> paradas;
};

inline constexpr int kCoresDoAvatar = 27;
inline constexpr int kImagensDeAvatar = 36;

const std::array<CorDoAvatar, kCoresDoAvatar>& paletaDeCoresDoAvatar();
// The entry of exactly this ARGB value, else the nearest by red, green and blue (alpha
// ignored; the earlier entry wins a tie).
int indiceDaCorMaisProxima(std::int64_t argb);
// The gradient of the nearest entry; none for no colour.
std::optional<std::vector<std::uint32_t>> paletaDoAvatar(std::optional<std::int64_t> argb);

// The picture names by avatar index.
const std::array<std::string_view, kImagensDeAvatar>& nomesDosAvatares();
// "assets/common/images/avatars/<name>.png": a negative index is 0, one above 35 is taken
// modulo 36.
std::string avatarAssetPath(std::int64_t indice);

// The profile name, else the user name, else the host of the address, else the address.
std::string accountDisplayName(const catalogue::XtreamAccount& conta);

// Expired for display: an expiry date before `agora`. The last check's flag is not read: a
// password the server refused is no expired subscription.
bool fonteVencida(const catalogue::XtreamAccount& conta, core::DateTime agora);

// The lists section's details line: the host of the address (when it parses and is not empty),
// "M3U" for a playlist link, then `vencida` for an expired source or the expiry text for a known
// expiry date; the parts present joined with "  ·  ".
std::string detalhesDaFonte(const catalogue::XtreamAccount& conta, core::DateTime agora, std::string_view vencida,
                            const std::function<std::string(core::DateTime validade)>& textoDaValidade);

// An account of this server (one trailing "/" ignored), user name and name key exists.
bool isDuplicateAccount(const std::vector<catalogue::XtreamAccount>& contas, std::string_view servidor,
                        std::string_view usuario, std::string_view nomeDoPerfil);

// The failure event's code of an add that failed: a playlist link's own code, else
// "credenciais", "servidor_offline", "resposta_invalida", "erro_http" or "outro" by its text.
std::string addFailureCode(const std::exception_ptr& erro);

// The trimmed text is a URI whose scheme is https (any case).
bool usesHttps(std::string_view texto);
// The trimmed text is a URI whose scheme is plain http: its credentials would travel in clear.
bool usesPlainHttp(std::string_view texto);

enum class FalhaDaEdicaoDeConta { camposObrigatorios, linkInvalido, servidorInvalido };
// The editor's check: address and user name trimmed, the password as typed.
std::optional<FalhaDaEdicaoDeConta> validateAccountEdit(std::string_view senha, std::string_view endereco,
                                                        std::string_view usuario);

// The failure's text as a user reads it (core::userFacingText): a plain exception's message
// without "Exception:", never a type name or a reply's bytes.
std::string textoDaFalha(const std::exception_ptr& erro);

}  // namespace narvo::settings
