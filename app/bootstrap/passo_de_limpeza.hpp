#pragma once
// One labelled step of a local-data wipe.
#include <functional>
#include <string>
#include <utility>

#include "app/core/async/task.hpp"

namespace narvo::bootstrap {

struct PassoDeLimpeza {
  PassoDeLimpeza(std::string r, std::function<core::Task<void>()> a) : rotulo(std::move(r)), acao(std::move(a)) {}
  std::string rotulo;  // only for the log
  std::function<core::Task<void>()> acao;
};

}  // namespace narvo::bootstrap
