// The baseline of the catalogue decoding benchmark: a plain simdjson On-Demand parse of a JSON
// list of objects that visits every field and reads every value, nothing kept. Prints the
// milliseconds of the parse and walk (the file is read first, outside the timing), then the
// number of objects. Usage: simdjson_walk_baseline <file>
#include <simdjson.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: simdjson_walk_baseline <file>\n");
    return 2;
  }
  simdjson::padded_string json;
  if (simdjson::padded_string::load(argv[1]).get(json)) return 3;
  auto start = std::chrono::steady_clock::now();
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document doc = parser.iterate(json);
  std::size_t objects = 0, sink = 0;
  for (auto item : doc.get_array()) {
    simdjson::ondemand::object object = item.get_object();
    ++objects;
    for (auto field : object) {
      std::string_view key = field.unescaped_key();
      sink += key.size();
      simdjson::ondemand::value value = field.value();
      switch (value.type()) {
        case simdjson::ondemand::json_type::string: sink += std::string_view(value.get_string()).size(); break;
        case simdjson::ondemand::json_type::number: sink += static_cast<std::size_t>(double(value.get_double())); break;
        case simdjson::ondemand::json_type::boolean: sink += bool(value.get_bool()); break;
        case simdjson::ondemand::json_type::null: sink += value.is_null(); break;
        default: sink += std::string_view(value.raw_json_token()).size(); break;
      }
    }
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.2f %zu %zu\n", ms, objects, sink % 7);
  return 0;
}
