// The SQLite mirror with 250,000 generated server rows: ContentDatabase.replace (time, file and
// WAL size, RSS growth, longest main-loop stall) against the sqlite3 program importing a CSV of
// the same columns into the same schema inside one transaction, timed in the same run; then the
// upgrade of a version-2 file of that size (backfillNormalizedNames).
// Three rounds, interleaved, each into a fresh file on both sides; CPU time beside wall time; the
// whole benchmark runs on every core and on two.
// Run build/bench/content_database_bench [rows].
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "app/catalogue/catalog_payload_decoder.hpp"
#include "app/catalogue/search_text.hpp"
#include "app/catalogue_data/content_database.hpp"
#include "app/core/async/main_thread.hpp"
#include "app/core/catalogue/json_encoding.hpp"
#include "app/core/cache/row_json_writer.hpp"
#include "bench/bench_cpu_time.hpp"
#include "bench/bench_support.hpp"
#include "tests/support/fake_xtream_server.hpp"

namespace fs = std::filesystem;
using namespace narvo;
using bench::ms;

namespace {

// Gives 0 when the size cannot be read, so a -wal file that does not exist is reported as 0 MB.
std::uintmax_t sizeOf(const fs::path& p) {
  std::error_code ec;
  auto n = fs::file_size(p, ec);
  return ec ? 0 : n;
}

// Wraps the text in quotes and doubles each quote inside, so a"b becomes "a""b". Commas and line
// breaks in names or in the raw JSON then stay within their field.
void appendCsvField(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The same columns as the mirror, computed by the same rules, with explicit ids.
void writeCsv(const fs::path& file, const core::CatalogueRows& rows, const std::string& kind) {
  std::ofstream out(file, std::ios::binary);
  core::RowJsonWriter writer;
  std::string line, raw;
  std::int64_t id = 0;
  // Rows without an id or a name are skipped before the id counter moves, so the written ids run
  // from 1 without gaps.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto row = rows[i];
    std::string streamId = catalogue_data::streamIdOf(row, kind);
    auto name = row.get("name").asText();
    if (streamId.empty() || !name || name->empty()) continue;
    std::string normalized = catalogue_data::normalizedContentName(*name);
    // raw and line live outside the loop and are only cleared, which lets their storage be used
    // again for the next row.
    raw.clear();
    writer.appendRow(raw, row);
    auto category = row.get("category_id");
    // The category id may arrive as text or as a number. Both end up as text, and anything else
    // becomes an empty field.
    std::string categoryId = category.asText() ? std::string(*category.asText())
                             : category.asInt() ? std::to_string(*category.asInt())
                                                : "";
    line.clear();
    // The fields must follow the column order of the table, because the import matches them by
    // position. The account "a" is the one the replace below also uses.
    line += std::to_string(++id) + ",\"a\",\"" + kind + "\",";
    appendCsvField(line, streamId);
    line += ',';
    appendCsvField(line, categoryId);
    line += ',';
    appendCsvField(line, row.get("category_name").asText().value_or(""));
    line += ',';
    appendCsvField(line, *name);
    line += ',';
    appendCsvField(line, normalized);
    line += ',';
    appendCsvField(line, catalogue::compactName(normalized));
    line += ',';
    appendCsvField(line, catalogue_data::posterUrlOf(row, kind).value_or(""));
    line += ',';
    // A missing rating or date leaves nothing between the two commas, while the text columns get a
    // quoted empty field.
    if (auto r = catalogue_data::ratingOf(row)) line += std::to_string(*r);
    line += ',';
    if (auto a = catalogue_data::addedAtOf(row)) line += std::to_string(*a);
    line += ',';
    appendCsvField(line, raw);
    line += '\n';
    out << line;
  }
}

}  // namespace

// One pass: generate the rows, write the CSV and the import script, measure an idle second, run
// three rounds of shell against replace, inspect the WAL, then time the upgrade of a downgraded
// copy. All files live under one temporary folder that is removed near the end.
int runBench(int argc, char** argv) {
  const std::size_t rowsWanted = argc > 1 ? std::stoul(argv[1]) : 250'000;
  core::markMainThread();
  // mkdtemp writes the final name over the XXXXXX, so this has to be a writable array and not a
  // string literal.
  char templ[] = "/tmp/narvo-db-bench-XXXXXX";
  fs::path dir = ::mkdtemp(templ);

  // Generated server rows, decoded as the provider holds them.
  catalogue::RowsPtr rows;
  {
    // The server and the response body die with this block; only the decoded rows stay in memory
    // for the rounds.
    test::FakeXtreamServer::Options o;
    o.vodRows = rowsWanted;
    test::FakeXtreamServer server(o);
    std::string body = server.actionBody("get_vod_streams");
    rows = catalogue::decodeCatalogPayload(body, "filmes").rows;
  }
  std::printf("rows: %zu (%.1f MB held)\n", rows->size(), rows->memoryBytes() / 1e6);

  // The baseline: the sqlite3 program, same schema, CSV import inside one transaction.
  fs::path csv = dir / "rows.csv";
  writeCsv(csv, *rows, "movie");
  {
    // The closing brace flushes and closes the script, which must be complete before the shell
    // reads it.
    std::ofstream script(dir / "import.sql");
    // Table and indexes exist before the import, so the shell maintains the indexes row by row
    // within its single transaction.
    script << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n" << catalogue_data::kCreateContentTable << ";\n";
    for (const char* index : catalogue_data::kContentIndexes) script << index << ";\n";
    script << "BEGIN;\n.mode csv\n.import " << csv.string() << " content\nCOMMIT;\n";
  }
  // The probe over a second of doing nothing: what this machine's load alone costs.
  bench::TimerProbe idle;
  idle.start();
  bench::BusyStretch::start();
  // Each blocking iteration needs an event to return; the running probe's timer supplies them, so
  // the end of the second is noticed.
  for (auto until = bench::Clock::now() + std::chrono::seconds(1); bench::Clock::now() < until;)
    g_main_context_iteration(nullptr, TRUE);
  bench::BusyStretch::stop();
  idle.stop();
  // Copied now because the rounds measure into the same static value.
  const double idleBusyMs = ms(bench::BusyStretch::worst);
  std::vector<double> shellRuns, shellCpus, replaceRuns, replaceCpus, stalls, busies, growths;
  fs::path shellDb, file;
  std::int64_t inserted = 0;
  // Declared outside the loop because the database of the last round is still needed for the size
  // and WAL figures.
  std::unique_ptr<catalogue_data::ContentDatabase> database;
  for (int round = 0; round < 3; ++round) {
    const std::string tag = std::to_string(round);
    shellDb = dir / ("shell" + tag + ".db");
    std::string command = "sqlite3 '" + shellDb.string() + "' < '" + (dir / "import.sql").string() + "' > /dev/null";
    bench::ChildRun shell = bench::runChild({"sh", "-c", command});
    shellRuns.push_back(shell.wallMs);
    shellCpus.push_back(shell.cpuMs);
    if (!shell.ok()) std::fprintf(stderr, "sqlite3 failed (%d)\n", shell.status);

    // The mirror: replace off the main loop, with its batches and pauses, into a fresh file.
    database = std::make_unique<catalogue_data::ContentDatabase>(
        catalogue_data::ContentDatabaseOptions{.file = dir / ("bancos" + tag) / catalogue_data::kContentDatabaseFile});
    // Opening the file and creating its schema happen before the clock and the memory baseline, so
    // neither is charged to replace.
    bench::runUntilDone(database->init());
    std::atomic<long> peakKb{bench::currentRssKb()};
    const long baseKb = peakKb.load();
    std::atomic<bool> sampling{true};
    // Polls the resident size each 5 ms and keeps the highest value; a shorter peak can slip
    // between two samples. Only this thread writes peakKb while it runs, so the separate compare
    // and store are enough.
    std::thread sampler([&] {
      while (sampling) {
        long now = bench::currentRssKb();
        if (now > peakKb) peakKb = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    bench::TimerProbe probe;
    probe.start();
    bench::BusyStretch::start();
    const double startCpu = bench::processCpuMs();
    auto start = bench::Clock::now();
    inserted = bench::runUntilDone(database->replace("a", rows, "movie"));
    // Wall and CPU time are taken before the probes and the sampler are shut down, which keeps
    // that work out of both figures.
    replaceRuns.push_back(ms(bench::Clock::now() - start));
    replaceCpus.push_back(bench::processCpuMs() - startCpu);
    bench::BusyStretch::stop();
    probe.stop();
    busies.push_back(ms(bench::BusyStretch::worst));
    // The join has to come before peakKb is read and before this round's locals go out of scope,
    // since the sampler holds references to them.
    sampling = false;
    sampler.join();
    stalls.push_back(ms(probe.longest));
    growths.push_back((peakKb - baseKb) / 1024.0);
    // Rounds 0 and 1 drop their database and then delete its folder. Round 2 keeps its file for
    // the checkpoints and as the source of the upgrade test.
    if (round < 2) {
      fs::path old = database->file();
      database.reset();
      fs::remove_all(old.parent_path());
    }
  }
  // Takes the vector by value, so sorting does not disturb the caller's order of rounds. Of 5, 1
  // and 3 it returns 3.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double shellMs = median(shellRuns), replaceMs = median(replaceRuns);
  const double shellCpuMs = median(shellCpus), replaceCpuMs = median(replaceCpus);
  // Times use the median, but the stall uses the worst round: one long freeze is visible to a user
  // however good the other rounds were.
  const double stallMs = *std::max_element(stalls.begin(), stalls.end());
  file = database->file();
  // Measured while the database object still exists, because SQLite checkpoints and removes the
  // WAL when the last connection closes.
  std::uintmax_t walBefore = sizeOf(file.string() + "-wal");
  {
    core::SqliteDb db = core::SqliteDb::open(file);
    // A passive checkpoint copies what it can into the main file without waiting for others, and
    // does not shrink the WAL file; the size read next shows that.
    db.queryInt("PRAGMA wal_checkpoint(PASSIVE)");
  }
  std::uintmax_t walPassive = sizeOf(file.string() + "-wal");
  {
    core::SqliteDb db = core::SqliteDb::open(file);
    // TRUNCATE also cuts the WAL to zero length once everything is copied, which leaves the main
    // file complete for the copy made below.
    db.queryInt("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  // Rounds up: with a batch of 500, 1001 rows would give (1001 + 499) / 500 = 3 batches, and so 2
  // pauses between them.
  const std::size_t batches = (rows->size() + catalogue_data::kContentInsertBatch - 1) / catalogue_data::kContentInsertBatch;
  std::printf("sqlite3 .import: %.0f ms, file %.1f MB\n", shellMs, sizeOf(shellDb) / 1e6);
  const double pauses = static_cast<double>((batches - 1) * catalogue_data::kContentInsertPause.count());
  std::printf("replace: %lld rows in %.0f ms (%.2fx the shell; of it %zu pauses of %lld ms = %.0f ms; without them "
              "%.2fx), CPU %.0f ms against the shell's %.0f ms (medians of 3)\n",
              static_cast<long long>(inserted), replaceMs, replaceMs / shellMs, batches - 1,
              static_cast<long long>(catalogue_data::kContentInsertPause.count()), pauses,
              (replaceMs - pauses) / shellMs, replaceCpuMs, shellCpuMs);
  std::printf("  file %.1f MB; WAL %.1f MB before a checkpoint, %.1f MB after a passive one, %.1f MB after TRUNCATE\n",
              sizeOf(file) / 1e6, walBefore / 1e6, walPassive / 1e6, sizeOf(file.string() + "-wal") / 1e6);
  const double busyMs = *std::max_element(busies.begin(), busies.end());
  std::printf("  RSS growth during replace: %.1f MB; longest main-loop stall %.1f ms (rounds %.1f %.1f %.1f; over an "
              "idle second %.1f ms); cores: %s\n",
              median(growths), stallMs, stalls[0], stalls[1], stalls[2], ms(idle.longest), bench::coresLabel().c_str());
  std::printf("  longest stretch outside the loop's poll: %.1f ms (rounds %.1f %.1f %.1f; over the idle second %.1f ms)\n",
              busyMs, busies[0], busies[1], busies[2], idleBusyMs);
  // Closed before the copy, since copy_file takes the main file alone and would miss rows still
  // held in a WAL.
  database.reset();

  // A version-2 file of that size: the open adds name_compact and fills both columns.
  fs::path old = dir / "v2" / catalogue_data::kContentDatabaseFile;
  fs::create_directories(old.parent_path());
  fs::copy_file(file, old);
  {
    core::SqliteDb db = core::SqliteDb::open(old);
    // SQLite refuses to drop a column that an index uses, so the index goes first and is created
    // again afterwards over columns that remain.
    db.exec("DROP INDEX idx_content_kind_name_norm");
    db.exec("ALTER TABLE content DROP COLUMN name_compact");
    // Clears the normalized name in the rows with even ids, so the upgrade meets both filled and
    // empty values.
    db.exec("UPDATE content SET name_normalized = NULL WHERE id % 2 = 0");
    db.exec("CREATE INDEX idx_content_kind_name_norm ON content(account_id, kind, name_normalized)");
    // The stored version is what marks the file as old; without it the altered columns would sit
    // under the current version number.
    db.exec("PRAGMA user_version = 2");
    db.queryInt("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  catalogue_data::ContentDatabase upgraded(catalogue_data::ContentDatabaseOptions{.file = old});
  bench::TimerProbe upgradeProbe;
  upgradeProbe.start();
  auto start = bench::Clock::now();
  // The upgrade runs inside init, so this single wait covers the schema change and the backfill.
  bench::runUntilDone(upgraded.init());
  double upgradeMs = ms(bench::Clock::now() - start);
  upgradeProbe.stop();
  std::printf("upgrade of a v2 file (%zu rows, backfill): %.0f ms; longest main-loop stall %.1f ms\n", rows->size(),
              upgradeMs, ms(upgradeProbe.longest));
  fs::remove_all(dir);
  bench::Goals goals;
  goals.cores = bench::coresLabel();
  // The pauses count against replace here: if the shell needs 1000 ms, replace may take 1500 ms in
  // all. The test on inserted keeps a replace that stored nothing from passing as a fast one.
  goals.check("replace vs sqlite3 .import (ms)", replaceMs <= 1.5 * shellMs && inserted > 0, "<= 1.5x, pauses in",
              replaceMs, shellMs, replaceMs / shellMs);
  goals.check("replace CPU vs sqlite3 CPU (ms)", replaceCpuMs <= 1.5 * shellCpuMs, "<= 1.5x", replaceCpuMs, shellCpuMs,
              replaceCpuMs / shellCpuMs);
  goals.check("replace main-loop stall (ms)", stallMs <= 8, "<= 8 ms", stallMs, 8, stallMs / 8);
  return goals.finish();
}

int main(int argc, char** argv) {
  // The internal modes run once, where they are started; the benchmark on every core, then on two.
  if (argc > 1 && std::string(argv[1]).rfind("--", 0) == 0) return runBench(argc, argv);
  return narvo::bench::atAllAndTwoCores(argv, [&] { return runBench(argc, argv); });
}
