/*
 * Replaces a preferences file in two steps: writeTemp validates the entries and writes them as
 * JSON to a temp file beside the target, then commit renames that file over it. The save lock is
 * taken in the constructor and held until the writer is destroyed, so two writers never share a
 * temp file.
 */
#include "app/core/storage/preferences_file_writer.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <variant>

#include "app/core/platform/safe_file.hpp"

namespace narvo::core {
namespace {

using nlohmann::json;

// One lock for every file: saves are rare, and two paths may name the same file.
std::mutex& saveMutex() {
  static std::mutex mutex;
  return mutex;
}

[[noreturn]] void throwErrno(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

const char* typeName(const PreferenceValue& value) {
  // Indexed by the variant's alternative, so the order must follow PreferenceValue's: index 1
  // gives "int". Loading recognises exactly these names.
  static constexpr const char* names[] = {"bool", "int", "double", "string", "stringList"};
  return names[value.index()];
}

json encodeEntries(const PreferenceEntries& entries) {
  json root = json::object();
  for (const auto& [key, value] : entries) {
    json member = json::object();
    member["type"] = typeName(value);
    std::visit([&member](const auto& v) { member["value"] = v; }, value);
    root[key] = std::move(member);
  }
  return root;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

}  // namespace

// temp_ is built from file_, and lock_ comes last, as the members are declared. Construction
// blocks while another writer exists.
PreferencesFileWriter::PreferencesFileWriter(std::filesystem::path file)
    : file_(std::move(file)), temp_(file_.string() + ".tmp"), lock_(saveMutex()) {}

void PreferencesFileWriter::writeTemp(const PreferenceEntries& entries) {
  // Runs before the disk is touched, so a refused entry leaves no folder or temp file behind.
  for (const auto& [key, value] : entries) validatePreference(key, value);
  // The strings were validated above, so dump() cannot meet bad UTF-8.
  const std::string text = encodeEntries(entries).dump(1) + "\n";

  std::error_code ec;
  std::filesystem::create_directories(folderOf(file_), ec);
  if (ec) throwErrno(ec.value(), "cannot create " + folderOf(file_).string());

  writeFlushedFile(temp_, text, 0600);
  written_ = true;
}

void PreferencesFileWriter::commit() {
  if (!written_) throw std::logic_error("PreferencesFileWriter::commit before writeTemp");
  if (::rename(temp_.c_str(), file_.c_str()) != 0) {
    // Saved first because unlink may overwrite errno.
    const int error = errno;
    ::unlink(temp_.c_str());
    throwErrno(error, "cannot replace " + file_.string());
  }
  // The temp file is gone now, so a second commit needs another writeTemp.
  written_ = false;
  // Makes the rename itself durable.
  syncFolder(folderOf(file_));
}

}  // namespace narvo::core
