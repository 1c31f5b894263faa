/*
 * Turns the rows given in one argument map into new row maps that carry a category name. The
 * id-to-name map is checked and copied first, so a bad one throws before a row is read. The rows
 * then come from a list or from decoded JSON text, and both sources pass through one lambda that
 * looks up the name and appends the row.
 */
#include "app/core/catalogue/parse_catalog_rows.hpp"

#include <map>
#include <stdexcept>
#include <string>

#include "app/core/catalogue/json_decoding.hpp"
#include "app/core/catalogue/json_encoding.hpp"

namespace narvo::core {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

namespace {

std::map<std::string, std::string> categoryNames(const EncodableMap& argument) {
  auto it = argument.find("categories");
  if (it == argument.end() || !it->second.is<EncodableMap>()) {
    throw std::invalid_argument("\"categories\" must be a map of category id to name");
  }
  std::map<std::string, std::string> names;
  for (const auto& [id, name] : it->second.asMap()) {
    if (!name.is<std::string>()) throw std::invalid_argument("the name of category " + id + " is not text");
    names.emplace(id, name.asString());
  }
  return names;
}

// The text a category id is looked up by.
std::optional<std::string> idText(const EncodableValue& id) {
  if (id.isNull()) return std::nullopt;
  if (id.is<std::string>()) return id.asString();
  if (id.is<std::int64_t>()) return std::to_string(id.asInt());
  if (id.is<bool>()) return id.asBool() ? "true" : "false";
  // A remaining kind has no plain text of its own, so its JSON text becomes the lookup key.
  std::string text;
  appendJsonValue(text, id);
  return text;
}

}  // namespace

EncodableList parseCatalogRows(const EncodableMap& argument) {
  const std::map<std::string, std::string> names = categoryNames(argument);
  EncodableList out;
  // The row is taken by value: a row of the caller's list is copied into it, a decoded one is
  // moved in.
  auto add = [&](EncodableMap row) {
    // Stays as it is for a row with no id, a null id or an id the map lacks.
    std::string name = kNoCategoryName;
    if (auto id = row.find("category_id"); id != row.end()) {
      if (auto text = idText(id->second)) {
        if (auto found = names.find(*text); found != names.end()) name = found->second;
      }
    }
    // Assignment through operator[] replaces a "category_name" the row already had; emplace would
    // keep the old one.
    row["category_name"] = std::move(name);
    out.emplace_back(std::move(row));
  };
  if (auto items = argument.find("items"); items != argument.end() && items->second.is<EncodableList>()) {
    // The caller's rows are copied.
    for (const EncodableValue& element : items->second.asList()) {
      if (element.is<EncodableMap>()) add(element.asMap());
    }
  } else if (auto body = argument.find("body"); body != argument.end() && body->second.is<std::string>()) {
    // Decoded here, so the rows are moved out.
    EncodableValue decoded = parseJsonValue(body->second.asString());
    if (!decoded.is<EncodableList>()) return out;
    for (EncodableValue& element : std::get<EncodableList>(decoded)) {
      if (element.is<EncodableMap>()) add(std::move(std::get<EncodableMap>(element)));
    }
  }
  return out;
}

}  // namespace narvo::core
