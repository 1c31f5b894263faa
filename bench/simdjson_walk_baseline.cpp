// The raw parser's anchor for the decoding benchmarks: a plain simdjson On-Demand parse of a
// JSON list of objects that visits every field and reads every value, nothing kept. The list is
// the document itself or, for a cache file, its "data" member. Prints the milliseconds of the
// parse and walk (the file is read first, outside the timing unless --with-load), then the
// number of objects, a check figure and the CPU milliseconds of what was timed.
// Usage: simdjson_walk_baseline [--with-load] <file>
#include <simdjson.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <string_view>

namespace {

double cpuMs() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::size_t walkList(simdjson::ondemand::array list, std::size_t& sink) {
  std::size_t objects = 0;
  for (auto item : list) {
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
  return objects;
}

}  // namespace

int main(int argc, char** argv) {
  const bool withLoad = argc == 3 && std::string_view(argv[1]) == "--with-load";
  if (argc != 2 && !withLoad) {
    std::fprintf(stderr, "usage: simdjson_walk_baseline [--with-load] <file>\n");
    return 2;
  }
  const auto loadStart = std::chrono::steady_clock::now();
  const double loadCpu = cpuMs();
  simdjson::padded_string json;
  if (simdjson::padded_string::load(argv[argc - 1]).get(json)) return 3;
  const auto start = withLoad ? loadStart : std::chrono::steady_clock::now();
  const double startCpu = withLoad ? loadCpu : cpuMs();
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document doc = parser.iterate(json);
  std::size_t objects = 0, sink = 0;
  if (doc.type() == simdjson::ondemand::json_type::object) {
    for (auto field : doc.get_object()) {
      std::string_view key = field.unescaped_key();
      if (key == "data") objects += walkList(field.value().get_array(), sink);
      else sink += std::string_view(field.value().raw_json_token()).size();
    }
  } else {
    objects = walkList(doc.get_array(), sink);
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.2f %zu %zu %.2f\n", ms, objects, sink % 7, cpuMs() - startCpu);
  return 0;
}
