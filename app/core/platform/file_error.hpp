#pragma once
// The one way the file helpers of this folder report a failed system call: a filesystem_error
// with the call's errno, so callers see the same kind and text from every helper.
#include <filesystem>
#include <system_error>

namespace narvo::core::detail {

// what: "cannot create", "cannot write", ...; error: the errno of the failed call.
[[noreturn]] inline void throwFileError(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

}  // namespace narvo::core::detail
