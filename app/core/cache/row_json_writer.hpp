#pragma once
// Catalogue rows as compact JSON objects, spelled as json_encoding.hpp spells JSON. Any thread;
// one writer belongs to one thread at a time.
#include <string>
#include <vector>

#include "app/core/catalogue/catalogue_rows.hpp"

namespace narvo::core {

// Writes rows as JSON objects, keeping each row's field order. Remembers the encoded form of
// every field name it has met, so reuse one writer for a whole list.
class RowJsonWriter {
 public:
  void appendRow(std::string& out, const CatalogueRows::Row& row);

 private:
  const std::string& encodedKey(RowKey key);
  std::vector<std::string> keys_;  // by key id: "\"name\":", empty until met
};

}  // namespace narvo::core
