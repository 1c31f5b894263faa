#pragma once
// The add form's state and its submit, without GTK: the field checks (shown only once the form
// was submitted), the normalisation of a pasted server link and the add in its fixed order (the
// limit of sources before any request). The screen mirrors its fields here. Main thread.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/async/task.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}

namespace narvo::settings {

inline constexpr std::size_t kLimiteDeFontes = 5;

struct FormularioDoServidor {
  std::string perfil;
  std::string usuario;
  std::string senha;
  std::string servidor;
  bool enviado = false;
  bool ocupado = false;
  std::optional<std::string> textoDeErro;
  // The source this form stored and the trimmed values it was stored with (an expired add
  // stays on the page): a later submit may replace that source, never be refused as its duplicate.
  std::optional<std::string> idDaContaGuardada;
  std::optional<std::array<std::string, 4>> valoresGuardados;

  // The fields differ from what the stored source was made of: submitting again checks and
  // stores these values.
  bool mudouDesdeAGuarda() const;

  // User name and password both blank.
  bool isLinkOnly() const;
  // Each gives its field's message, none while the form was not submitted.
  std::optional<std::string> validateUsernameField() const;
  std::optional<std::string> validatePasswordField() const;
  std::optional<std::string> validateServerField() const;
  // The note under the server field for a server (not a link) over plain http; shown at once,
  // it blocks nothing.
  std::optional<std::string> avisoDeHttp() const;
  // An Xtream link fills the empty credentials and leaves its server base; otherwise the text
  // becomes the playlist link or the server base it stands for.
  void applyPastedLink();
};

enum class DesfechoDoEnvio {
  ignorado,    // an add was running
  invalido,    // a field shows its message
  recusado,    // duplicate or limit: textoDeErro holds why, nothing was asked
  adicionado,  // added and usable
  vencido,     // added and active, but its account has expired
  falhou,      // textoDeErro holds the (masked) failure
};

// Submits the form (its steps in order). `naTela` tells whether the page is still shown after
// the waits; the form is only touched while it is.
core::Task<DesfechoDoEnvio> enviarFormulario(std::shared_ptr<FormularioDoServidor> formulario,
                                             std::shared_ptr<catalogue::XtreamProvider> provedor,
                                             std::function<bool()> naTela);

}  // namespace narvo::settings
