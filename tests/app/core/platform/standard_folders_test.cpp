#include "app/core/platform/standard_folders.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/temp_home.hpp"

namespace narvo::core {
namespace {

namespace fs = std::filesystem;
using narvo::test::TempHome;
using narvo::test::writeFile;

// Sets or unsets one variable for the scope; TempHome restores the XDG ones afterwards anyway, but
// HOME-less runs need their own guard.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(StandardFolders, BaseFoldersFollowAbsoluteXdgVariablesOnly) {
  struct Folder {
    const char* variable;
    const char* defaultUnderHome;
    fs::path (*get)();
  };
  const Folder folders[] = {
      {"XDG_DATA_HOME", ".local/share", applicationSupportDirectory},
      {"XDG_CACHE_HOME", ".cache", cacheDirectory},
      {"XDG_CONFIG_HOME", ".config", configDirectory},
  };
  for (const auto& folder : folders) {
    SCOPED_TRACE(folder.variable);
    TempHome home;
    const fs::path byDefault = home.home() / folder.defaultUnderHome / "com.narvo.player";
    {
      ScopedEnv env(folder.variable, "/srv/elsewhere");
      EXPECT_EQ(folder.get(), "/srv/elsewhere/com.narvo.player");
    }
    {
      ScopedEnv env(folder.variable, nullptr);
      EXPECT_EQ(folder.get(), byDefault);
    }
    {
      ScopedEnv env(folder.variable, "relative/data");
      EXPECT_EQ(folder.get(), byDefault);
    }
    {
      ScopedEnv env(folder.variable, "");
      EXPECT_EQ(folder.get(), byDefault);
    }
  }
}

TEST(StandardFolders, WithoutHomeThePasswordDatabaseDecides) {
  TempHome home;
  ScopedEnv noHome("HOME", nullptr);
  ScopedEnv noData("XDG_DATA_HOME", nullptr);
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);

  EXPECT_EQ(homeDirectory(), entry->pw_dir);
  EXPECT_EQ(applicationSupportDirectory(), fs::path(entry->pw_dir) / ".local/share/com.narvo.player");
  {
    ScopedEnv emptyHome("HOME", "");
    EXPECT_EQ(homeDirectory(), entry->pw_dir);
  }
}

TEST(StandardFolders, EnsureCreatesMissingParentsPrivately) {
  TempHome home;
  const fs::path data = home.home() / "deep" / "er" / "data";
  ScopedEnv env("XDG_DATA_HOME", data.c_str());
  ASSERT_FALSE(fs::exists(home.home() / "deep"));

  const fs::path created = ensureApplicationSupportDirectory();

  EXPECT_EQ(created, data / "com.narvo.player");
  EXPECT_TRUE(fs::is_directory(created));
  for (const fs::path& p : {home.home() / "deep", data, created}) {
    struct stat st{};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  EXPECT_EQ(ensureApplicationSupportDirectory(), created);  // again: no error

  // The other two ensure variants as well.
  EXPECT_TRUE(fs::is_directory(ensureCacheDirectory()));
  EXPECT_TRUE(fs::is_directory(ensureConfigDirectory()));

  // A file where the folder should be is an error, not a silent success.
  ScopedEnv blocked("XDG_DATA_HOME", (home.home() / "blocked").c_str());
  writeFile(home.home() / "blocked" / "com.narvo.player", "x");
  EXPECT_THROW(ensureApplicationSupportDirectory(), fs::filesystem_error);
}

TEST(StandardFolders, ParsesUserDirsLines) {
  const fs::path home = "/home/ana";
  struct Case {
    const char* text;
    std::optional<fs::path> expected;
  };
  const Case cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Documentos\"\n", home / "Documentos"},
      {"XDG_DOCUMENTS_DIR=\"/data/docs\"", fs::path("/data/docs")},
      {"  XDG_DOCUMENTS_DIR = \"$HOME/With Space\"  \n", home / "With Space"},
      {"XDG_DOCUMENTS_DIR=$HOME/bare\r\n", home / "bare"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/say \\\"hi\\\"\"", home / "say \"hi\""},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"", home},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"", home},
      {"XDG_DOCUMENTS_DIR=\"$HOMEWORK\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed", std::nullopt},
      {"# XDG_DOCUMENTS_DIR=\"$HOME/commented\"", std::nullopt},
      {"XDG_DOCUMENTS_DIRS=\"$HOME/other\"", std::nullopt},
      {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"$HOME/first\"\nXDG_DOCUMENTS_DIR=\"$HOME/second\"", home / "second"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/valid\"\nXDG_DOCUMENTS_DIR=\"broken\"", home / "valid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseUserDirsEntry(c.text, "XDG_DOCUMENTS_DIR", home), c.expected);
  }
}

TEST(StandardFolders, DocumentsAndDownloadsComeFromUserDirsWithFallbacks) {
  TempHome home;
  EXPECT_EQ(documentsDirectory(), home.home() / "Documents");
  EXPECT_EQ(downloadsDirectory(), home.home() / "Downloads");

  writeFile(home.configHome() / "user-dirs.dirs",
            "# This file is written by xdg-user-dirs-update\n"
            "XDG_DESKTOP_DIR=\"$HOME/Área de trabalho\"\n"
            "XDG_DOWNLOAD_DIR=\"$HOME/Transferências\"\n");
  EXPECT_EQ(documentsDirectory(), home.home() / "Documents");  // not listed: fallback
  EXPECT_EQ(downloadsDirectory(), home.home() / "Transferências");

  // The file is looked for under XDG_CONFIG_HOME, not under ~/.config.
  const fs::path otherConfig = home.home() / "cfg";
  writeFile(otherConfig / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/mnt/docs\"\n");
  ScopedEnv env("XDG_CONFIG_HOME", otherConfig.c_str());
  EXPECT_EQ(documentsDirectory(), "/mnt/docs");
  EXPECT_EQ(downloadsDirectory(), home.home() / "Downloads");
}

TEST(StandardFolders, FreeBytesUsesTheNearestExistingAncestor) {
  TempHome home;
  const auto existing = freeBytes(home.home());
  const auto missing = freeBytes(home.home() / "not" / "yet" / "file.mp4");
  ASSERT_TRUE(existing);
  ASSERT_TRUE(missing);
  EXPECT_GT(*existing, 0u);
  // Same file system; other processes may write in between, so only roughly equal.
  const std::uint64_t slack = 256ull << 20;
  EXPECT_LT(*existing > *missing ? *existing - *missing : *missing - *existing, slack);

  EXPECT_TRUE(freeBytes("relative/to/cwd"));
  EXPECT_FALSE(freeBytes(""));
}

}  // namespace
}  // namespace narvo::core
