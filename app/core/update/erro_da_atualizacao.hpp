#pragma once
#include <stdexcept>
#include <string>
#include <utility>

namespace narvo::core {

// Every refusal and failure of the update's own. reason(): "envelope", "assinatura",
// "manifesto", "vencido", "download", "tamanho", "sha256", "espaco" or "instalador".
class ErroDaAtualizacao : public std::runtime_error {
 public:
  explicit ErroDaAtualizacao(std::string motivo)
      : std::runtime_error("ErroDaAtualizacao: " + motivo), motivo_(std::move(motivo)) {}
  const std::string& motivo() const noexcept { return motivo_; }

 private:
  std::string motivo_;
};

}  // namespace narvo::core
