/*
 * Runs parseCatalogRows on argument maps and checks the rows it gives back, each with a
 * category_name found through the map's categories. The rows come in either as a decoded list
 * under items or as JSON text under body. The table test reduces each result to its category
 * names; the other tests check that rows are copied whole and which exception a bad argument
 * raises.
 */
#include "app/core/catalogue/parse_catalog_rows.hpp"
#include "app/core/errors/format_error.hpp"

#include <gtest/gtest.h>

#include <stdexcept>


namespace narvo::core {
namespace {

using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;

// The key is text, yet the rows below carry the id both as the number 7 and as the text "7", and
// both have to find this entry.
const EncodableMap kCategories{{"7", "Filmes"}};

std::vector<std::string> namesOf(const EncodableList& rows) {
  std::vector<std::string> names;
  // No case expects "?", so a row left without a category_name fails the comparison.
  for (const auto& row : rows) names.push_back(row.stringOr("category_name", "?"));
  return names;
}

TEST(ParseCatalogRowsTest, Table) {
  struct Case {
    const char* name;
    EncodableMap argument;
    std::vector<std::string> names;
  };
  auto arg = [](std::vector<std::pair<std::string, EncodableValue>> members) {
    EncodableMap m{{"categories", kCategories}};
    for (auto& [k, v] : members) m[k] = std::move(v);
    return m;
  };
  auto row = [](std::vector<std::pair<std::string, EncodableValue>> members) {
    return EncodableValue(EncodableMap(members.begin(), members.end()));
  };
  // Five items give four names: the plain text is no map and is dropped. 7 gives Filmes; the
  // missing id, the unlisted 9 and the null id give Sem Categoria, which replaces even the row's
  // own name, Own.
  EncodableList mixed{row({{"category_id", 7}}), row({{"name", "x"}}), EncodableValue("plain text"),
                      row({{"category_id", "9"}, {"category_name", "Own"}}), row({{"category_id", nullptr}})};
  std::vector<Case> cases;
  cases.push_back({"mixed rows", arg({{"items", mixed}}),
                   {"Filmes", "Sem Categoria", "Sem Categoria", "Sem Categoria"}});
  cases.push_back({"items win over body",
                   arg({{"items", EncodableList{row({{"category_id", "7"}})}}, {"body", "not json"}}), {"Filmes"}});
  cases.push_back({"body array", arg({{"body", "[{\"category_id\":\"7\",\"n\":1}]"}}), {"Filmes"}});
  // Valid JSON that is no array gives no rows and no error.
  cases.push_back({"body object", arg({{"body", "{\"category_id\":\"7\"}"}}), {}});
  cases.push_back({"neither", arg({}), {}});
  cases.push_back({"body not text", arg({{"body", 5}}), {}});
  cases.push_back({"items not a list, no body", arg({{"items", "x"}}), {}});
  cases.push_back({"empty items", arg({{"items", EncodableList{}}}), {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(namesOf(parseCatalogRows(c.argument)), c.names);
  }
}

TEST(ParseCatalogRowsTest, RowsAreCopiedWithEveryEntry) {
  EncodableMap row;
  row["category_id"] = 7;
  row["name"] = "Filme";
  row["stream_id"] = 12;
  EncodableMap argument;
  argument["categories"] = kCategories;
  argument["items"] = EncodableList{EncodableValue(row)};
  EncodableList out = parseCatalogRows(argument);
  ASSERT_EQ(out.size(), 1u);
  EncodableMap expected = row;
  expected["category_name"] = "Filmes";
  EXPECT_EQ(out[0], EncodableValue(expected));
  // Changing a returned row changes no input row.
  std::get<EncodableMap>(out[0])["name"] = "changed";
  // The input is untouched.
  EXPECT_EQ(argument.at("items").asList()[0], EncodableValue(row));
}

TEST(ParseCatalogRowsTest, Failures) {
  EncodableMap noCategories;
  // With no rows to name, the throws below can only come from the check of categories itself.
  noCategories["items"] = EncodableList{};
  EXPECT_THROW(parseCatalogRows(noCategories), std::invalid_argument);
  EncodableMap nullCategories = noCategories;
  nullCategories["categories"] = nullptr;
  EXPECT_THROW(parseCatalogRows(nullCategories), std::invalid_argument);
  EncodableMap numericName = noCategories;
  numericName["categories"] = EncodableMap{{"7", 3}};
  EXPECT_THROW(parseCatalogRows(numericName), std::invalid_argument);
  EncodableMap badBody;
  badBody["categories"] = kCategories;
  badBody["body"] = "[{";
  EXPECT_THROW(parseCatalogRows(badBody), FormatError);
}

}  // namespace
}  // namespace narvo::core
