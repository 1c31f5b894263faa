#pragma once
// The failure of loading a playlist, the only error the loading path raises of its own.
#include <exception>
#include <string>
#include <string_view>

#include "app/core/errors/exception.hpp"

namespace narvo::sources {

enum class MotivoM3u { naoBaixou, naoELista, vazia, grandeDemais };

// "naoBaixou", "naoELista", "vazia", "grandeDemais".
std::string_view motivoM3uName(MotivoM3u motivo) noexcept;

class ErroDaListaM3u : public core::Exception {
 public:
  explicit ErroDaListaM3u(MotivoM3u motivo, std::string detalhe = {}, std::exception_ptr causa = nullptr);

  MotivoM3u motivo() const noexcept { return motivo_; }
  const std::string& detalhe() const noexcept { return detalhe_; }
  // The transport failure behind a naoBaixou, else null.
  const std::exception_ptr& causa() const noexcept { return causa_; }

  // "ErroDaListaM3u(naoBaixou: HTTP 404)"; the detail is masked for logs (addresses carry
  // user names and passwords).
  std::string toString() const override;

 private:
  MotivoM3u motivo_;
  std::string detalhe_;
  std::exception_ptr causa_;
};

}  // namespace narvo::sources
