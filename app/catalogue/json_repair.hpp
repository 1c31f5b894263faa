#pragma once
// The repair and recovery steps of the tolerant catalogue decoder, on text. Xtream-style
// servers send lists with raw line breaks inside names, trailing commas, a BOM, HTML around the
// JSON or a connection cut in the middle; these steps turn what can be saved into JSON texts that
// a strict parser accepts. Every step is a hand-written scanner over the bytes (no regular
// expressions), linear in the text; the repairs change only what lies where they say (inside or
// outside strings). Pure functions, any thread.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace narvo::catalogue {

// Offset of the first byte at which strict JSON (RFC 8259, one value, blanks around it) fails:
// the offending byte, or the text's length when the text ends too early. nullopt when the text
// is valid. Nesting deeper than 1024 fails at the opening bracket that goes past it.
std::optional<std::size_t> jsonErrorOffset(std::string_view text);

// Trimmed of JSON blanks and NBSP at both ends.
std::string_view trimJsonText(std::string_view text);

// From the first "{" or "[" through the last "}" or "]", trimmed; nullopt when there is none or
// the end lies before the start.
std::optional<std::string_view> extractJsonSpan(std::string_view text);

// Inside JSON strings only: raw line feed, carriage return and tab become \n, \r, \t, other
// control characters are dropped, and a backslash that starts no valid escape is doubled.
// Outside strings nothing changes.
std::string escapeRawControlChars(std::string_view text);

// Drops every comma that, outside strings, has only blanks between it and a closing "]" or "}"
// (the blanks stay). Commas inside strings are data and stay.
std::string removeTrailingCommas(std::string_view text);

// NUL characters removed, then removeTrailingCommas, escapeRawControlChars, removeTrailingCommas.
std::string sanitiseJsonText(std::string_view text);

// The text with one of '"', ',', ':', '}', ']' inserted at offset, or up to two bytes before it,
// that makes it valid or moves its first error past offset + 1; nullopt when none does.
std::optional<std::string> insertMissingCharAt(std::string_view text, std::optional<std::size_t> offset);

// The trimmed text when it is exactly one valid JSON object; nullopt otherwise.
std::optional<std::string_view> tryDecodeObject(std::string_view text);

// The JSON objects that can be saved from a damaged text: the text itself when it is an object;
// else the valid object before the first error followed by what can be saved after it (up to 3
// such splits); else after sanitising or inserting a missing character (4 tries in all).
std::vector<std::string> decodeObjectsAroundError(std::string_view text, int depth = 0);

// For damaged lists whose records begin with {"num": the text is cut at every record start and
// each piece saved with decodeObjectsAroundError. Fewer than 3 record starts: nothing. The
// record starts are found without regard to strings: in a damaged text the quotes cannot be
// trusted to pair up.
std::vector<std::string> recoverNumRecords(std::string_view text);

// Every top-level object between balanced braces (strings and escapes respected), sanitised,
// that parses as an object.
std::vector<std::string> extractObjectsByBraces(std::string_view text);

}  // namespace narvo::catalogue
