/*
 * Checks the SQLite mirror of the catalogue against real database files in a temporary folder. A
 * test builds rows in memory, passes them to replace and reads the result back, mostly through a
 * second connection, so what is compared is what was committed and not what the object remembers.
 * init has to finish before a list can be written; one test shows what the calls do without it.
 * The later tests make a write fail halfway, damage the file between two opens or build files of
 * older schema versions, and then check which rows are left.
 */
#include "app/catalogue_data/content_database.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/core/catalogue/catalogue_rows.hpp"
#include "app/core/log/logger.hpp"
#include "app/core/storage/sqlite_error.hpp"
#include "tests/app/core/async/async_test_support.hpp"
#include "tests/support/temp_home.hpp"

// Whether the mirror's file is open, as the tests read it: test support, outside the product class.
namespace narvo::catalogue_data::test {

// Looks at db_ itself, because db() cannot serve as the question: it throws as long as init has
// not run.
struct ContentDatabaseTestAccess {
  static bool isOpen(const ContentDatabase& d) { return d.db_ != nullptr; }
};

}  // namespace narvo::catalogue_data::test

namespace narvo::catalogue_data {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The first column of the first row, as text.
std::optional<std::string> firstText(core::SqliteDb& db, std::string_view sql) {
  // No row and a NULL in the first column both give nullopt, so a caller cannot tell the two
  // apart. The text is copied into a string because SQLite's own buffer ends with the statement,
  // which is destroyed on return.
  core::SqliteStmt stmt = db.prepare(sql);
  if (!stmt.step() || stmt.isNull(0)) return std::nullopt;
  return std::string(stmt.columnText(0));
}
using core::CatalogueRows;
using engine::EncodableList;
using engine::EncodableMap;
using engine::EncodableValue;
using DatabaseAccess = narvo::catalogue_data::test::ContentDatabaseTestAccess;

// The rows are shared and const, so a test can keep the list and read it while a write is using
// it.
std::shared_ptr<const CatalogueRows> rowsOf(EncodableList rows) {
  return std::make_shared<const CatalogueRows>(CatalogueRows::fromEncodable(rows));
}

EncodableValue movie(std::int64_t id, std::string name) {
  return EncodableValue(EncodableMap{{"stream_id", EncodableValue(id)}, {"name", EncodableValue(std::move(name))},
                                     {"stream_icon", EncodableValue("http://img/" + std::to_string(id))}});
}

// The ids run from "from" up to but not including from + count: movies(1, 3) gives 1, 2 and 3,
// named "Filme 1" to "Filme 3". Tests pass another prefix to tell old rows from new ones that have
// the same ids.
EncodableList movies(std::int64_t from, std::int64_t count, const std::string& prefix = "Filme ") {
  EncodableList out;
  for (std::int64_t i = from; i < from + count; ++i) out.push_back(movie(i, prefix + std::to_string(i)));
  return out;
}

// One row of the table as texts ("NULL" for NULL), read straight from the file.
using Columns = std::map<std::string, std::string>;

// Gives each test its own temporary folder and helpers that look at the file from outside the
// object under test.
class ContentDatabaseTest : public core::test::AsyncTest {
 protected:
  // The "bancos" folder does not exist when a test starts, so unless the test makes it, init has
  // to.
  fs::path file() const { return dir_.path() / "bancos" / kContentDatabaseFile; }

  std::unique_ptr<ContentDatabase> make() {
    return std::make_unique<ContentDatabase>(ContentDatabaseOptions{.file = file(), .clock = nullptr});
  }

  // Reads through a second connection (WAL lets it see what was committed).
  static std::vector<Columns> select(const fs::path& path, const std::string& where = "1") {
    // The where text is pasted into the SQL as it is, so it must be a complete condition; the
    // default "1" matches each row. Ordering by id returns the rows in the order they were
    // inserted, which is why tests can address them by index.
    core::SqliteDb db = core::SqliteDb::open(path);
    core::SqliteStmt stmt = db.prepare(
        "SELECT account_id, kind, stream_id, category_id, category_name, name, name_normalized, name_compact, "
        "poster_url, rating, added_at, raw FROM content WHERE " + where + " ORDER BY id");
    // Must list the columns in the order of the SELECT above, and the 12 in the loop below must
    // match both: names are paired with values by position only.
    static const char* names[] = {"account_id", "kind", "stream_id", "category_id", "category_name", "name",
                                  "name_normalized", "name_compact", "poster_url", "rating", "added_at", "raw"};
    std::vector<Columns> out;
    while (stmt.step()) {
      Columns row;
      // A real text "NULL" would look the same as a missing value here, so test data must not
      // contain it.
      for (int c = 0; c < 12; ++c) row[names[c]] = stmt.isNull(c) ? "NULL" : std::string(stmt.columnText(c));
      out.push_back(std::move(row));
    }
    return out;
  }
  static std::int64_t count(const fs::path& path, const std::string& where = "1") {
    core::SqliteDb db = core::SqliteDb::open(path);
    // The -1 can never equal an expected count, so a query that yields no value fails the
    // comparison instead of passing as zero.
    return db.queryInt("SELECT COUNT(*) FROM content WHERE " + where).value_or(-1);
  }

  narvo::test::TempDir dir_;
};

// The schema is compared with the constants as text: SQLite keeps the CREATE statements in
// sqlite_master, so a changed column or index shows up here.
TEST_F(ContentDatabaseTest, CreatesTheSchemaPragmasAndPrivateFiles) {
  auto database = make();
  wait(database->init());
  ASSERT_TRUE(DatabaseAccess::isOpen(*database));

  core::SqliteDb db = core::SqliteDb::open(file());
  EXPECT_EQ(db.queryInt("PRAGMA user_version"), 3);
  EXPECT_EQ(firstText(db, "SELECT sql FROM sqlite_master WHERE name = 'content'"), std::string(kCreateContentTable));
  // The index SQLite makes by itself for a UNIQUE constraint has a NULL sql and is left out. The
  // rowid order is the order of creation, so the indexes must be created in the order of
  // kContentIndexes.
  core::SqliteStmt indexes = db.prepare("SELECT sql FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid");
  std::vector<std::string> found;
  while (indexes.step()) found.emplace_back(indexes.columnText(0));
  EXPECT_EQ(found, std::vector<std::string>(std::begin(kContentIndexes), std::end(kContentIndexes)));
  // The pragmas are the connection's: read them on the database's own connection.
  auto own = database->db();
  // WAL is what lets the second connections of these tests read while this one stays open.
  EXPECT_EQ(firstText(*own, "PRAGMA journal_mode"), "wal");
  // In SQLite 1 stands for NORMAL. Unlike the journal mode, this setting and foreign_keys are not
  // stored in the file, so another connection would show its own values.
  EXPECT_EQ(own->queryInt("PRAGMA synchronous"), 1);
  EXPECT_EQ(own->queryInt("PRAGMA foreign_keys"), 1);

  // The list is written first so that the -wal and -shm files are there to be checked. The
  // database has to stay open for this, since closing the last connection normally removes both.
  wait(database->replace("a", rowsOf(movies(1, 3)), "movie"));
  // Only the owner may enter the folder, and the three files below may be read and written only by
  // the owner.
  EXPECT_EQ(narvo::test::modeOf(file().parent_path()), 0700u);
  for (const char* suffix : {"", "-wal", "-shm"}) {
    fs::path f = file().string() + suffix;
    ASSERT_TRUE(fs::exists(f)) << f;
    EXPECT_EQ(narvo::test::modeOf(f), 0600u) << f;
  }
}

// The error comes in two ways: db() throws at the call itself, while the other methods return a
// task that throws when it is waited for.
TEST_F(ContentDatabaseTest, CallsBeforeInitFailWithTheStateError) {
  auto database = make();
  EXPECT_THROW(database->db(), DatabaseStateError);
  // Both tasks are created outside the try block, so a wipe or deleteAccount that threw at once
  // would end the test instead of being caught.
  for (auto task : {database->wipe(), database->deleteAccount("a")}) {
    try {
      wait(task);
      // Without this line a task that finishes without an error would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const DatabaseStateError& e) {
      EXPECT_STREQ(e.what(), "ContentDatabase.init() não foi chamado antes do uso");
      EXPECT_EQ(e.toString(), "Bad state: ContentDatabase.init() não foi chamado antes do uso");
    }
  }
  EXPECT_THROW(wait(database->replace("a", rowsOf(movies(1, 1)), "movie")), DatabaseStateError);
  // An empty list is answered before the state is looked at.
  EXPECT_EQ(wait(database->replace("a", rowsOf({}), "movie")), 0);
}

TEST_F(ContentDatabaseTest, ConcurrentInitsShareOneOpenAndAFailedOpenIsTriedAgain) {
  // A folder where the file should be: the open fails, and so does everybody waiting on it.
  fs::create_directories(file());
  auto database = make();
  // Both calls are made before the main loop is run, so the second arrives while the first is
  // still unfinished. watch records the outcome without throwing, which lets the test look at two
  // failures side by side.
  auto first = watch(database->init());
  auto second = watch(database->init());
  narvo::test::runMainLoopUntil([&] { return first->done && second->done; }, 5s);
  EXPECT_TRUE(first->error);
  EXPECT_TRUE(second->error);
  EXPECT_FALSE(DatabaseAccess::isOpen(*database));

  // Works because the folder is empty; fs::remove refuses one with content. The same object is
  // then asked again, so a failed open must not be remembered as the final answer.
  fs::remove(file());
  wait(database->init());
  EXPECT_TRUE(DatabaseAccess::isOpen(*database));
  wait(database->init());  // at once
}

// Three usable rows differ in the type and presence of their fields, and four unusable ones
// follow. The expected values show which input forms a column accepts and which become NULL.
TEST_F(ContentDatabaseTest, ReplaceWritesTheColumnsByTheRules) {
  auto database = make();
  wait(database->init());
  EncodableList rows{
      EncodableValue(EncodableMap{{"stream_id", EncodableValue(std::int64_t{10})},
                                  {"name", EncodableValue("Ação Épica")},
                                  {"category_id", EncodableValue(std::int64_t{7})},
                                  {"category_name", EncodableValue("Ação")},
                                  {"stream_icon", EncodableValue("http://p/10.jpg")},
                                  {"rating", EncodableValue("8.5")},
                                  {"added", EncodableValue("1700000000")}}),
      EncodableValue(EncodableMap{{"stream_id", EncodableValue("11")},
                                  {"title", EncodableValue("Só Título")},
                                  {"cover", EncodableValue("http://p/11.jpg")},
                                  {"rating", EncodableValue("n/a")},
                                  {"added", EncodableValue(1700000000.75)}}),
      EncodableValue(EncodableMap{{"stream_id", EncodableValue(std::int64_t{12})},
                                  {"name", EncodableValue("Sem Nota")},
                                  {"stream_icon", EncodableValue("")},
                                  {"rating", EncodableValue(std::int64_t{7})},
                                  {"category_id", EncodableValue()}}),
      // Unusable: no id, an empty id, no name, an empty name.
      EncodableValue(EncodableMap{{"name", EncodableValue("Sem id")}}),
      EncodableValue(EncodableMap{{"stream_id", EncodableValue("")}, {"name", EncodableValue("Id vazio")}}),
      EncodableValue(EncodableMap{{"stream_id", EncodableValue(std::int64_t{13})}}),
      EncodableValue(EncodableMap{{"stream_id", EncodableValue(std::int64_t{14})}, {"name", EncodableValue("")}}),
  };
  // Seven rows go in and three are counted: the unusable ones are skipped without an error and do
  // not stop the rest.
  EXPECT_EQ(wait(database->replace("acc", rowsOf(rows), "movie")), 3);
  std::vector<Columns> stored = select(file());
  ASSERT_EQ(stored.size(), 3u);
  // The id was given as the number 10 and the next row's as the text "11"; the column holds text
  // in both cases.
  EXPECT_EQ(stored[0]["stream_id"], "10");
  EXPECT_EQ(stored[0]["category_id"], "7");
  EXPECT_EQ(stored[0]["category_name"], "Ação");
  EXPECT_EQ(stored[0]["name"], "Ação Épica");
  // Lower case without accents, but with the space. The compact form below drops the space as
  // well.
  EXPECT_EQ(stored[0]["name_normalized"], "acao epica");
  EXPECT_EQ(stored[0]["name_compact"], "acaoepica");
  EXPECT_EQ(stored[0]["poster_url"], "http://p/10.jpg");
  EXPECT_EQ(stored[0]["rating"], "8.5");
  EXPECT_EQ(stored[0]["added_at"], "1700000000");
  // The raw column keeps the row as JSON with its keys in alphabetical order and its values in
  // their own types: category_id stays the number 7 although its column holds the text, and rating
  // stays the text "8.5" although its column holds a number.
  EXPECT_EQ(stored[0]["raw"],
            R"({"added":"1700000000","category_id":7,"category_name":"Ação","name":"Ação Épica","rating":"8.5",)"
            R"("stream_icon":"http://p/10.jpg","stream_id":10})");
  // This row has no name, so its title is taken.
  EXPECT_EQ(stored[1]["name"], "Só Título");
  EXPECT_EQ(stored[1]["poster_url"], "http://p/11.jpg");  // a movie without stream_icon takes cover
  // "n/a" is not a number. The row is still stored, only without a rating.
  EXPECT_EQ(stored[1]["rating"], "NULL");
  // The value came in as 1700000000.75 and the fraction is cut off.
  EXPECT_EQ(stored[1]["added_at"], "1700000000");
  EXPECT_EQ(stored[1]["category_id"], "NULL");
  EXPECT_EQ(stored[2]["poster_url"], "NULL");  // empty
  // The whole number 7 reads back as "7.0" because the column stores real numbers.
  EXPECT_EQ(stored[2]["rating"], "7.0");
  EXPECT_EQ(stored[2]["category_id"], "NULL");  // null
}

// Calls the two helper functions directly, without a database. For a series, series_id and cover
// win; for movies and channels, stream_id and stream_icon do.
TEST_F(ContentDatabaseTest, TheKindDecidesWhichIdAndPictureComeFirst) {
  struct Case {
    const char* kind;
    const char* id;
    const char* poster;
  } cases[] = {{"series", "S1", "http://cover"}, {"movie", "M1", "http://icon"}, {"live", "M1", "http://icon"}};
  // One row holding both ids and both pictures, so the result can depend only on the kind.
  EncodableList rows{EncodableValue(EncodableMap{{"series_id", EncodableValue("S1")},
                                                 {"stream_id", EncodableValue("M1")},
                                                 {"cover", EncodableValue("http://cover")},
                                                 {"stream_icon", EncodableValue("http://icon")},
                                                 {"name", EncodableValue("Both")}})};
  auto list = rowsOf(rows);
  for (const Case& c : cases) {
    EXPECT_EQ(streamIdOf((*list)[0], c.kind), c.id) << c.kind;
    EXPECT_EQ(posterUrlOf((*list)[0], c.kind), std::optional<std::string>(c.poster)) << c.kind;
  }
  auto onlyOther = rowsOf({EncodableValue(EncodableMap{{"stream_id", EncodableValue(std::int64_t{5})},
                                                       {"stream_icon", EncodableValue("http://icon")}})});
  // The preferred field is missing, so the other one is used; the number 5 comes back as text.
  EXPECT_EQ(streamIdOf((*onlyOther)[0], "series"), "5");
  EXPECT_EQ(posterUrlOf((*onlyOther)[0], "series"), std::optional<std::string>("http://icon"));
  auto none = rowsOf({EncodableValue(EncodableMap{{"name", EncodableValue("x")}})});
  // A missing id is an empty string while a missing picture is nullopt, so callers have to test
  // for them differently.
  EXPECT_EQ(streamIdOf((*none)[0], "movie"), "");
  EXPECT_EQ(posterUrlOf((*none)[0], "movie"), std::nullopt);
}

// A list is identified by account and kind together, so replacing one must leave the other kind
// and the other account as they were.
TEST_F(ContentDatabaseTest, ReplaceKeepsOtherListsAndAnEmptyListChangesNothing) {
  auto database = make();
  wait(database->init());
  EXPECT_EQ(wait(database->replace("a", rowsOf(movies(1, 900)), "movie")), 900);  // three batches
  EXPECT_EQ(wait(database->replace("a", rowsOf(movies(1, 2)), "series")), 2);  // series_id absent: stream_id
  EXPECT_EQ(wait(database->replace("b", rowsOf(movies(1, 5)), "movie")), 5);
  EXPECT_EQ(wait(database->replace("a", rowsOf({}), "movie")), 0);
  EXPECT_EQ(count(file(), "account_id = 'a' AND kind = 'movie'"), 900);

  // Duplicates: both counted, the later one kept.
  EncodableList twice = movies(1, 2);
  // Id 1 now appears twice. All three rows are counted as written, but the table keeps one row per
  // account, kind and stream_id, so two remain, and the 900 earlier movies are gone.
  twice.push_back(movie(1, "Outra vez"));
  EXPECT_EQ(wait(database->replace("a", rowsOf(twice), "movie")), 3);
  EXPECT_EQ(count(file(), "account_id = 'a' AND kind = 'movie'"), 2);
  EXPECT_EQ(select(file(), "account_id = 'a' AND kind = 'movie' AND stream_id = '1'")[0]["name"], "Outra vez");
  EXPECT_EQ(count(file(), "account_id = 'b'"), 5);

  // Removes both the movies and the series of "a", since the count below does not filter by kind.
  wait(database->deleteAccount("a"));
  EXPECT_EQ(count(file(), "account_id = 'a'"), 0);
  EXPECT_EQ(count(file(), "account_id = 'b'"), 5);
  wait(database->wipe());
  EXPECT_EQ(count(file()), 0);
  core::SqliteDb db = core::SqliteDb::open(file());
  // wipe empties the table but keeps its four indexes. The name pattern leaves out the index
  // SQLite makes for the UNIQUE constraint.
  EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_content_%'"), 4);
}

// The old rows are called "Velho" and the new ones "Novo" with overlapping ids, so the names show
// which write survived.
TEST_F(ContentDatabaseTest, AWriteThatFailsHalfwayRollsBackAndKeepsTheOldRows) {
  auto database = make();
  wait(database->init());
  ASSERT_EQ(wait(database->replace("a", rowsOf(movies(1, 10, "Velho ")), "movie")), 10);
  {
    // A separate connection in its own block, closed before the write starts. The trigger is part
    // of the schema in the file, so the connection under test meets it too.
    core::SqliteDb db = core::SqliteDb::open(file());
    // RAISE(ABORT) undoes only the failing insert and leaves the transaction open, so the old rows
    // come back only if replace rolls back itself. The trigger stays in place, and the last write
    // of the test passes it because its ids stop at 3.
    db.exec("CREATE TRIGGER falha BEFORE INSERT ON content WHEN NEW.stream_id = '650' "
            "BEGIN SELECT RAISE(ABORT, 'falha de escrita'); END");
  }
  // Row 650 is in the second batch: the first batch and the delete were already run.
  try {
    wait(database->replace("a", rowsOf(movies(1, 1000, "Novo ")), "movie"));
    ADD_FAILURE() << "no error";
  } catch (const core::SqliteError& e) {
    EXPECT_NE(std::string(e.what()).find("falha de escrita"), std::string::npos);
  }
  std::vector<Columns> kept = select(file(), "account_id = 'a'");
  // Ten rows mean two things: the delete was undone, and none of the 649 rows before the failing
  // one stayed.
  ASSERT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept[0]["name"], "Velho 1");
  // The connection is usable afterwards.
  EXPECT_EQ(wait(database->replace("a", rowsOf(movies(1, 3)), "live")), 3);
}

TEST_F(ContentDatabaseTest, AFullDiskReadsAsTheDiskFullTextOfTheDownloads) {
  auto database = make();
  wait(database->init());
  ASSERT_EQ(wait(database->replace("a", rowsOf(movies(1, 10, "Velho ")), "movie")), 10);
  // The file may not grow past its current size: SQLite answers as on a full disk.
  const std::int64_t pages = database->db()->queryInt("PRAGMA page_count").value_or(0);
  // The limit belongs to the connection and is not stored in the file, so it must be set on the
  // database's own. Two more pages are allowed, far too few for 3000 rows.
  database->db()->exec("PRAGMA max_page_count = " + std::to_string(pages + 2));
  try {
    wait(database->replace("a", rowsOf(movies(1, 3000, "Novo ")), "movie"));
    ADD_FAILURE() << "no error";
  } catch (const core::SqliteError& e) {
    EXPECT_EQ(e.code(), 13);  // SQLITE_FULL
    // The number of free megabytes depends on the machine, so only the text before and after it is
    // compared.
    EXPECT_TRUE(std::string(e.what()).starts_with("Sem espaço no dispositivo (apenas ")) << e.what();
    EXPECT_TRUE(std::string(e.what()).ends_with(" MB livres).")) << e.what();
  }
  // The write ran out of space after the old rows had been deleted, and they are all back.
  EXPECT_EQ(count(file(), "account_id = 'a'"), 10);
}

// A file damaged in the ways seen after crashes and overwrites.
enum class Damage { truncated, randomBytes, badPage };

// The seed makes the bytes the same in each run, so a failure can be repeated. Each draw gives one
// byte, its lowest eight bits.
std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

// Returns the list itself and not a copy, so that a test can clear it between rounds.
std::vector<std::string>& databaseWarnings() {
  static std::vector<std::string> warnings;
  // A static initialiser runs once, so later calls do not add a second handler and no message is
  // recorded twice. Records are chosen by context and not by level. The first call has to come
  // before the init whose messages are wanted.
  static const bool added = [] {
    core::Logger::addHandler([](const core::LogRecord& r) {
      if (r.context() == "ContentDatabase.init") warnings.push_back(r.message());
    });
    return true;
  }();
  (void)added;
  return warnings;
}

// Each round writes a full file, damages it and then uses a new object on it. The calls must
// behave as on a new database, with the damaged file still there under another name.
TEST_F(ContentDatabaseTest, ADamagedFileIsKeptAsideOnceAndAFreshOneTakesTheList) {
  for (Damage damage : {Damage::truncated, Damage::randomBytes, Damage::badPage}) {
    SCOPED_TRACE(static_cast<int>(damage));
    // Clears the renamed file of the round before, so that exactly one can be expected below.
    fs::remove_all(file().parent_path());
    std::weak_ptr<core::SqliteDb> held;
    {
      auto good = make();
      wait(good->init());
      ASSERT_EQ(wait(good->replace("a", rowsOf(movies(1, 3000)), "movie")), 3000);
      // Only a weak pointer is kept: it shows when the last user has let go without keeping the
      // connection open itself.
      held = good->db();
    }
    // A worker can hold the connection a moment after its job has answered: the file is changed
    // below only once it is closed (a late close would write its checkpoint over the damage).
    ASSERT_TRUE(narvo::test::runMainLoopUntil([&] { return held.expired(); }, 5s));
    {
      // Everything into the file itself, so the damage below is all there is.
      core::SqliteDb db = core::SqliteDb::open(file());
      // Moves the committed pages from the log into the main file and cuts the log to nothing. A
      // log left behind could bring intact pages back over the damage.
      db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    // fs::remove only returns false when the file is already gone, as it normally is after the
    // last close.
    fs::remove(file().string() + "-wal");
    fs::remove(file().string() + "-shm");
    std::string bytes = narvo::test::readFile(file());
    // Makes sure that half of the file still holds many pages and that page 2 exists.
    ASSERT_GT(bytes.size(), 16u * 4096);
    switch (damage) {
      // The header survives, but it describes a file twice as long as what is left.
      case Damage::truncated: bytes.resize(bytes.size() / 2); break;
      // Same length as before, but without the header that marks a SQLite file.
      case Damage::randomBytes: bytes = randomBytes(bytes.size(), 7); break;
      case Damage::badPage: {
        // The header page stays; the table's root page (page 2) is overwritten.
        const std::string garbage = randomBytes(4096, 11);
        // Pages are numbered from 1, so with pages of 4096 bytes page 2 covers bytes 4096 to 8191.
        bytes.replace(4096, 4096, garbage);
        break;
      }
    }
    narvo::test::writeFile(file(), bytes);
    // Also registers the handler in the first round, which has to happen before init can log
    // something.
    databaseWarnings().clear();

    auto database = make();
    wait(database->init());
    EXPECT_EQ(wait(database->replace("a", rowsOf(movies(1, 5)), "movie")), 5);
    EXPECT_EQ(wait(database->replace("a", rowsOf(movies(1, 2)), "live")), 2);
    // Account "b" has no rows; the call only shows that deleting works on the new file.
    wait(database->deleteAccount("b"));

    // The fresh file holds only what was written since, at the current schema.
    EXPECT_EQ(count(file()), 7);
    EXPECT_EQ(core::SqliteDb::open(file()).queryInt("PRAGMA user_version"), kContentSchemaVersion);
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(file().parent_path())) {
      if (e.path().filename().string().starts_with("narvo_content.db.corrupt-")) aside.push_back(e.path());
    }
    // One file only: the calls after the recovery must not put the new database aside as well.
    ASSERT_EQ(aside.size(), 1u);
    // The damaged file is renamed with its content untouched, byte for byte.
    EXPECT_EQ(narvo::test::readFile(aside[0]), bytes);
    ASSERT_EQ(databaseWarnings().size(), 1u);
    // The message names the file that was put aside, so it can be found from the log.
    EXPECT_NE(databaseWarnings()[0].find(aside[0].filename().string()), std::string::npos);
  }
}

// Files of the two earlier versions, built with SQL.
void writeOldFile(const fs::path& path, int version) {
  fs::create_directories(path.parent_path());
  core::SqliteDb db = core::SqliteDb::open(path);
  std::string table =
      "CREATE TABLE content (id INTEGER PRIMARY KEY AUTOINCREMENT, account_id TEXT NOT NULL, kind TEXT NOT NULL, "
      "stream_id TEXT NOT NULL, category_id TEXT, category_name TEXT, name TEXT NOT NULL COLLATE NOCASE, ";
  if (version >= 2) table += "name_normalized TEXT COLLATE NOCASE, ";
  table += "poster_url TEXT, rating REAL, added_at INTEGER, raw TEXT NOT NULL, "
           "UNIQUE(account_id, kind, stream_id) ON CONFLICT REPLACE)";
  db.exec(table);
  db.exec("CREATE INDEX idx_content_kind_cat ON content(account_id, kind, category_id)");
  if (version >= 2) db.exec("CREATE INDEX idx_content_kind_name_norm ON content(account_id, kind, name_normalized)");
  // One transaction around all the inserts, since otherwise each of the 1203 would be committed
  // separately.
  db.exec("BEGIN");
  for (int i = 1; i <= 1203; ++i) {
    // Odd numbers get accents and even ones a hyphen, so both rules of the name columns are
    // exercised.
    std::string name = i % 2 ? "Coração " + std::to_string(i) : "Plain-Name " + std::to_string(i);
    core::SqliteStmt insert = db.prepare(
        version >= 2 ? "INSERT INTO content (account_id, kind, stream_id, name, raw, name_normalized) VALUES ('a','movie',?,?,'{}',?)"
                     : "INSERT INTO content (account_id, kind, stream_id, name, raw) VALUES ('a','movie',?,?,'{}')");
    insert.bind(1, std::string_view(std::to_string(i))).bind(2, std::string_view(name));
    if (version >= 2) {
      // In a version 2 file two rows out of three carry the stale value "antigo" and each third
      // one NULL, so the upgrade meets both.
      if (i % 3) insert.bind(3, std::string_view("antigo"));
      else insert.bindNull(3);
    }
    insert.step();
  }
  db.exec("COMMIT");
  db.exec("PRAGMA user_version = " + std::to_string(version));
}

TEST_F(ContentDatabaseTest, UpgradesVersionOneAndTwoFilesAndFillsBothColumns) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    fs::remove_all(file().parent_path());
    writeOldFile(file(), version);
    auto database = make();
    wait(database->init());
    core::SqliteDb db = core::SqliteDb::open(file());
    EXPECT_EQ(db.queryInt("PRAGMA user_version"), 3);
    // A version 1 file gains this index and a version 2 file, which already has it, must not end
    // up with an error or a second one.
    EXPECT_EQ(db.queryInt("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_content_kind_name_norm'"), 1);
    EXPECT_EQ(count(file(), "name_normalized IS NULL OR name_compact IS NULL"), 0);
    std::vector<Columns> rows = select(file());
    // The upgrade works on the existing rows: none is lost or doubled.
    ASSERT_EQ(rows.size(), 1203u);
    // A v2 row whose normalised name was set keeps it only when both were set: the page query
    // picks rows where either is NULL, and name_compact is NULL for all of them.
    EXPECT_EQ(rows[0]["name_normalized"], "coracao 1");
    EXPECT_EQ(rows[0]["name_compact"], "coracao1");
    // Index 1201 is number 1202, an even one that carried "antigo" in version 2. The normalised
    // name keeps the hyphen and the compact one drops both hyphen and space.
    EXPECT_EQ(rows[1201]["name_normalized"], "plain-name 1202");
    EXPECT_EQ(rows[1201]["name_compact"], "plainname1202");
  }
}

}  // namespace
}  // namespace narvo::catalogue_data
