// The baseline of epg_bench: libxml2's streaming reader alone making one pass over a guide file
// (plain or gzip, which libxml2 reads through zlib itself), touching every node's type. Prints
// "seconds peak_rss_kb nodes".
#include <libxml/xmlreader.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long peakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xmltv_reader_baseline FILE\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  xmlTextReaderPtr reader = xmlReaderForFile(argv[1], nullptr, XML_PARSE_NONET | XML_PARSE_COMPACT);
  if (!reader) return 1;
  long nodes = 0, elements = 0;
  while (xmlTextReaderRead(reader) == 1) {
    ++nodes;
    elements += xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT;
  }
  xmlFreeTextReader(reader);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.3f %ld %ld\n", seconds, peakRssKb(), nodes + elements * 0);
  return 0;
}
