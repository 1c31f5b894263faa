// narvo-epg-dump on a guide generated around the present: every channel with its programme on
// air and the next one.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>

#include "tests/support/gzip.hpp"
#include "tests/support/temp_home.hpp"

namespace {

// Writes the time in UTC with an explicit offset, so the guide means the same in whatever zone the
// tool runs. Time 0 gives "19700101000000 +0000".
std::string stamp(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S +0000", &tm);
  return buf;
}

// Runs the tool through the shell and returns its output and error text together, so a failure
// message can be checked too. The exit status is dropped. The path stands in single quotes and
// must not contain one.
std::string runDump(const std::string& file) {
  std::string out;
  FILE* pipe = ::popen((std::string(NARVO_EPG_DUMP) + " '" + file + "' 2>&1").c_str(), "r");
  char buf[4096];
  while (pipe && std::fgets(buf, sizeof buf, pipe)) out += buf;
  if (pipe) ::pclose(pipe);
  return out;
}

TEST(EpgDumpTest, PrintsTheProgrammeOnAirAndTheNextOne) {
  narvo::test::TempDir dir;
  const std::time_t now = std::time(nullptr);
  std::string xml = "<tv><channel id=\"a.br\"><display-name>Canal A</display-name></channel>"
                    "<channel id=\"b.br\"><display-name>Canal B</display-name></channel>";
  // On air from ten minutes ago to ten minutes ahead, so a slow run does not change the answer;
  // the next programme starts where it stops.
  xml += "<programme start=\"" + stamp(now - 600) + "\" stop=\"" + stamp(now + 600) +
         "\" channel=\"a.br\"><title>Agora &amp; Sempre</title></programme>";
  xml += "<programme start=\"" + stamp(now + 600) + "\" stop=\"" + stamp(now + 1800) +
         "\" channel=\"a.br\"><title>Depois</title></programme></tv>";
  const std::string plain = (dir.path() / "guide.xml").string();
  const std::string gz = (dir.path() / "guide.xml.gz").string();
  std::ofstream(plain) << xml;
  std::ofstream(gz, std::ios::binary) << narvo::test::gzipped(xml);
  for (const std::string& file : {plain, gz}) {
    const std::string out = runDump(file);
    EXPECT_NE(out.find("a.br\tCanal A\t2 programmes"), std::string::npos) << out;
    EXPECT_NE(out.find("Agora & Sempre"), std::string::npos) << out;
    EXPECT_NE(out.find("next: "), std::string::npos) << out;
    EXPECT_NE(out.find("Depois"), std::string::npos) << out;
    // A channel without programmes is still listed, with a dash for each missing entry.
    EXPECT_NE(out.find("b.br\tCanal B\t0 programmes\n  now: -\n  next: -"), std::string::npos) << out;
    EXPECT_NE(out.find("2 channels"), std::string::npos) << out;
  }
  // A missing file must give a message that starts with the tool's name.
  EXPECT_NE(runDump((dir.path() / "missing.xml").string()).find("narvo-epg-dump: "), std::string::npos);
}

}  // namespace
