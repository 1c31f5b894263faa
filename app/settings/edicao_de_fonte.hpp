#pragma once
// The source editor's state and save, without GTK: what changed against the stored account,
// the check, then the details (which the provider saves here before it waits for the cloud) and
// the appearance, each only when it changed. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/catalogue/xtream_account.hpp"
#include "app/core/async/task.hpp"

namespace narvo::catalogue {
class XtreamProvider;
}

namespace narvo::settings {

struct EdicaoDeFonte {
  explicit EdicaoDeFonte(catalogue::XtreamAccount conta);

  catalogue::XtreamAccount conta;  // as stored when the editor opened
  std::string nome;
  std::string usuario;
  std::string senha;
  std::string endereco;
  std::int64_t avatarIndex;
  std::optional<std::int64_t> profileColor;
  bool salvando = false;
  std::optional<std::string> textoDeErro;

  bool hasAccountChanges() const;
  bool hasAppearanceChanges() const;
};

enum class DesfechoDaEdicao { ignorado, invalido, salvo, falhou };

// The save in its order; `naTela` tells whether the editor is still shown after each wait.
core::Task<DesfechoDaEdicao> salvarEdicao(std::shared_ptr<EdicaoDeFonte> edicao,
                                          std::shared_ptr<catalogue::XtreamProvider> provedor,
                                          std::function<bool()> naTela);

}  // namespace narvo::settings
