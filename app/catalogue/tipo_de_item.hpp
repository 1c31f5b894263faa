#pragma once
#include <string>
#include <string_view>

namespace narvo::catalogue {

// The declared order is used as a number by the per-kind lists.
enum class TipoDeItem { filme, serie, canal };
std::string_view name(TipoDeItem kind);       // "filme"
std::string toString(TipoDeItem kind);        // "TipoDeItem.filme"

}  // namespace narvo::catalogue
