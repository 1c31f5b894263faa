/*
 * Keeps a short search history under one preference key. Both calls that change it take the same
 * path: load the list, edit a copy, write the copy and answer the list to show. The loaded list is
 * kept beside the copy, so a write that throws has something to fall back on.
 */
#include "app/browse/buscas_recentes.hpp"

#include <exception>

#include "app/catalogue/search_text.hpp"
#include "app/catalogue/text_rules.hpp"
#include "app/core/storage/app_preferences.hpp"

namespace narvo::browse {

namespace {
// The list without the entries that read as `texto`; true when one was removed.
bool semIguais(std::vector<std::string>& lista, std::string_view texto) {
  const std::string alvo = catalogue::normalizeSearchText(texto);
  return std::erase_if(lista, [&](const std::string& e) { return catalogue::normalizeSearchText(e) == alvo; }) > 0;
}

std::vector<std::string> salvarOuComoEstava(core::AppPreferences& p, std::vector<std::string> nova,
                                            std::vector<std::string> carregada) {
  try {
    p.setStringList(kChaveDasBuscasRecentes, nova);
    return nova;
  } catch (const std::exception&) {
    return carregada;
  }
}
}  // namespace

// A read that throws counts as no history, so the callers below start from an empty list.
std::vector<std::string> loadRecentSearches(const core::AppPreferences& p) {
  try {
    if (auto lista = p.getStringList(kChaveDasBuscasRecentes)) return *lista;
  } catch (const std::exception&) {
  }
  return {};
}

std::vector<std::string> rememberRecentSearch(core::AppPreferences& p, std::string_view texto) {
  std::vector<std::string> carregada = loadRecentSearches(p);
  const std::string_view aparado = catalogue::trimText(texto);
  if (catalogue::characterCount(aparado) < 2) return carregada;
  std::vector<std::string> nova = carregada;
  // Must run before the insert, or it would remove the new entry too. With a, b, c, d, e stored,
  // remembering C gives C, a, b, d, e; remembering f makes six entries and the cut drops e.
  semIguais(nova, aparado);
  nova.insert(nova.begin(), std::string(aparado));
  if (nova.size() > kLimiteDeBuscasRecentes) nova.resize(kLimiteDeBuscasRecentes);
  return salvarOuComoEstava(p, std::move(nova), std::move(carregada));
}

std::vector<std::string> forgetRecentSearch(core::AppPreferences& p, std::string_view texto) {
  std::vector<std::string> carregada = loadRecentSearches(p);
  std::vector<std::string> nova = carregada;
  // With no match the store is not written at all.
  if (!semIguais(nova, catalogue::trimText(texto))) return carregada;
  return salvarOuComoEstava(p, std::move(nova), std::move(carregada));
}

}  // namespace narvo::browse
