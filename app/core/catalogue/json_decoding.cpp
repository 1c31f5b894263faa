#include "app/core/catalogue/json_decoding.hpp"

#include <fcntl.h>
#include <simdjson.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/async/worker_pool.hpp"
#include "app/core/catalogue/catalogue_rows_builder.hpp"
#include "app/core/catalogue/file_buffer.hpp"
#include "app/core/catalogue/json_kernel.hpp"
#include "app/core/catalogue/kernel.hpp"
#include "app/core/catalogue/window_parser.hpp"
#include "app/core/errors/format_error.hpp"
#include "app/core/platform/large_block.hpp"

// The builds of json_kernel.inc in this program (json_kernel_<level>.cpp, chosen by the build).
namespace narvo::core::json_kernel {
#if NARVO_JSON_KERNEL_ICELAKE
namespace icelake { extern const Kernel kernel; }
#endif
#if NARVO_JSON_KERNEL_HASWELL
namespace haswell { extern const Kernel kernel; }
#endif
#if NARVO_JSON_KERNEL_WESTMERE
namespace westmere { extern const Kernel kernel; }
#endif
namespace generic { extern const Kernel kernel; }
}  // namespace narvo::core::json_kernel

namespace narvo::core {

namespace fs = std::filesystem;

namespace json_kernel {

std::vector<const Kernel*> built() {
  return {
#if NARVO_JSON_KERNEL_ICELAKE
      &icelake::kernel,
#endif
#if NARVO_JSON_KERNEL_HASWELL
      &haswell::kernel,
#endif
#if NARVO_JSON_KERNEL_WESTMERE
      &westmere::kernel,
#endif
      &generic::kernel,
  };
}

bool runsHere(const Kernel& k) {
  if (&k == &generic::kernel) return true;
  const simdjson::implementation* implementation = simdjson::get_available_implementations()[k.name];
  return implementation && implementation->supported_by_runtime_system();
}

const Kernel& active() {
  // Stage 1 (simdjson's library) and the On-Demand code on the same level: the one simdjson
  // chose, when it is built here; otherwise the most capable built one this CPU runs.
  static const Kernel& chosen = [&]() -> const Kernel& {
    const std::vector<const Kernel*> kernels = built();
    const std::string_view wanted = simdjson::get_active_implementation()->name();
    for (const Kernel* k : kernels)
      if (k->name == wanted && runsHere(*k)) return *k;
    for (const Kernel* k : kernels)
      if (runsHere(*k)) return *k;
    return generic::kernel;
  }();
  return chosen;
}

}  // namespace json_kernel

namespace {

[[noreturn]] void fail(simdjson::error_code error) {
  throw FormatError(std::string("invalid JSON: ") + simdjson::error_message(error));
}

}  // namespace

CatalogueRows parseCatalogueRows(std::string_view json) {
  simdjson::padded_string padded(json);
  return json_kernel::active().rows(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING, nullptr);
}

CatalogueRows parseCatalogueRows(const PaddedBytes& json, const RowNamer* namer) {
  return json_kernel::active().rows(json.data(), json.size(), json.capacity(), namer);
}

namespace {

// Lists of four windows or more are read a window at a time.
constexpr std::size_t kWindow = json_kernel::kRowsWindow;

}  // namespace


void parseCatalogueRowsInParts(PaddedBytes&& json, const std::function<void(CatalogueRows)>& part) {
  if (json.size() < 4 * kWindow) {
    part(parseCatalogueRows(static_cast<const PaddedBytes&>(json)));
    return;
  }
  CatalogueRowsBuilder builder;
  builder.reserveForJson(kWindow);
  json_kernel::active().rowsInWindows(json, builder, [&](CatalogueRowsBuilder& b) {
    CatalogueRows rows = std::move(b).finish();
    b = CatalogueRowsBuilder();
    b.reserveForJson(kWindow);
    if (!rows.empty()) part(std::move(rows));
  });
}

namespace {

// The windows decoded at once are this big: few enough that the workers' fresh buffers (each
// window's rows, copy and index) cost few mappings, small enough that what they hold stays
// small next to the body.
constexpr std::size_t kParallelWindow = 4 << 20;
// A list read once and given back as it goes is cut finer: what the workers hold at once (each
// window's copy and index) is then most of what it costs above its rows.
constexpr std::size_t kGivenBackWindow = 1 << 20;
// The pool threads that decode the windows of a list whose cuts are known beforehand.
constexpr std::size_t kWindowHelpers = 3;
// Stage 1 runs over the text this much at a time when the windows are looked for.
constexpr std::size_t kSlice = 2 * kParallelWindow;

bool isBlankByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where a slice of stage 1 that starts at `from` (outside any string) ends, at or before `end`:
// just after a ',' that (past any blanks) a '"', '{' or '[' follows. Inside a string a '"' is
// always escaped, so such a ',' is nearly always outside one, and stage 1 tells when it was not
// (the slice then ends inside a string). A cut there never splits a UTF-8 sequence.
std::size_t sliceEndBefore(const char* text, std::size_t from, std::size_t end) {
  while (end > from + 1) {
    const void* comma = ::memrchr(text + from + 1, ',', end - from - 1);
    if (!comma) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(comma) - text);
    std::size_t next = at + 1;
    while (next < end && isBlankByte(text[next])) ++next;
    if (next < end && (text[next] == '"' || text[next] == '{' || text[next] == '[')) return at + 1;
    end = at;
  }
  return from + 1;  // nowhere: an element longer than a slice, reported below
}

// The separators that cut the list whose '[' is at `open` into windows of about `window`
// bytes of whole elements: each ',' at the list's own depth where a window ends, then the list's
// ']' (what follows it is the caller's to check). Taken from simdjson's structural index (stage
// 1, which also checks the UTF-8, the strings and their control characters), never from a
// byte-by-byte scan. onCut(k) runs as soon as window k is known. Throws FormatError for what
// stage 1 refuses and for a list that does not end.
template <class OnCut>
void findWindowCuts(const char* text, std::size_t size, std::size_t open, std::size_t window,
                    std::vector<std::size_t>& cuts, OnCut onCut) {
  std::unique_ptr<simdjson::internal::dom_parser_implementation> stage1;
  if (auto error = simdjson::get_active_implementation()->create_dom_parser_implementation(
          std::min(size - open, kSlice), simdjson::DEFAULT_MAX_DEPTH, stage1))
    fail(error);
  cuts.assign(1, open);
  std::size_t from = open;  // a slice starts on the '[' or a ',' of the list: outside any string
  for (;;) {
    std::size_t end = std::min(size, from + kSlice);
    const bool final = end == size;
    for (int tries = 0;; ++tries) {
      if (!final) end = sliceEndBefore(text, from, end);
      auto error = stage1->stage1(reinterpret_cast<const std::uint8_t*>(text + from), end - from,
                                  simdjson::stage1_mode::regular);
      if (!error) break;
      // A slice that ends inside a string: the ',' was in one. Cut earlier.
      if (final || error != simdjson::UNCLOSED_STRING || tries == 8 || end <= from + 2) fail(error);
      --end;
    }
    const std::uint32_t* index = stage1->structural_indexes.get();
    const std::uint32_t count = stage1->n_structural_indexes;
    int depth = 0;
    std::size_t lastComma = from;
    for (std::uint32_t i = 1; i < count; ++i) {
      const std::size_t at = from + index[i];
      if (at >= end) break;
      switch (text[at]) {
        case '{':
        case '[': ++depth; break;
        case '}':
        case ']':
          if (depth-- > 0) break;
          if (text[at] != ']') throw FormatError("invalid JSON: unbalanced brackets");
          cuts.push_back(at);
          onCut(cuts.size() - 2);
          return;
        case ',':
          if (depth != 0) break;
          lastComma = at;
          if (at - cuts.back() >= window) {
            cuts.push_back(at);
            onCut(cuts.size() - 2);
          }
          break;
        default: break;
      }
    }
    if (final) throw FormatError("invalid JSON: the list does not end");
    // The next slice starts on the last separator seen; an element longer than a slice has none.
    if (lastComma == from) throw FormatError("invalid JSON: a list element is too long");
    from = lastComma;
  }
}

// Cuts found without reading the text through, for a list whose ']' is at `close`: from `window`
// bytes past the last cut, the first '}' that (past blanks) a ',' and a '{' follow. Such a ','
// may sit inside a string or a nested value; then the window before the first wrong cut, which
// starts where a cut is right, ends inside a string or a bracket, and its strict read fails.
// The callers then find the cuts again with stage 1 (findWindowCuts) from the last right one.
void quickWindowCuts(const char* text, std::size_t open, std::size_t close, std::size_t window,
                     std::vector<std::size_t>& cuts) {
  cuts.assign(1, open);
  for (std::size_t from = open + window; from < close;) {
    const void* brace = std::memchr(text + from, '}', close - from);
    if (!brace) break;
    std::size_t at = static_cast<std::size_t>(static_cast<const char*>(brace) - text) + 1;
    while (at < close && isBlankByte(text[at])) ++at;
    if (at < close && text[at] == ',') {
      const std::size_t comma = at++;
      while (at < close && isBlankByte(text[at])) ++at;
      if (at < close && text[at] == '{') {
        cuts.push_back(comma);
        from = comma + window;
        continue;
      }
    }
    from = at;
  }
  cuts.push_back(close);
}

// The ']' of a document that is one list, when its last byte but blanks is one (else npos);
// with `object`, of a list that is the last member of the document's object.
std::size_t closingBracket(const char* text, std::size_t size, bool object) {
  std::size_t at = size;
  while (at > 0 && isBlankByte(text[at - 1])) --at;
  if (object) {
    if (at == 0 || text[at - 1] != '}') return std::string_view::npos;
    --at;
    while (at > 0 && isBlankByte(text[at - 1])) --at;
  }
  if (at == 0 || text[at - 1] != ']') return std::string_view::npos;
  return at - 1;
}

// What decoding one window needs; kept for the next window rather than made again.
struct WindowScratch {
  PaddedBytes window;
  std::unique_ptr<json_kernel::WindowParser> parser = json_kernel::active().windowParser();
};

// One window, the elements between two separators, copied between brackets of its own and
// decoded. Worker.
CatalogueRows decodeWindow(const char* text, std::size_t begin, std::size_t end, WindowScratch& scratch,
                           const std::function<void(std::size_t, std::size_t)>& doneWith, const RowNamer* namer) {
  std::string_view elements(text + begin + 1, end - begin - 1);
  std::size_t first = 0;
  while (first < elements.size() && isBlankByte(elements[first])) ++first;
  if (first == elements.size()) throw FormatError("invalid JSON: an empty list element");
  PaddedBytes& window = scratch.window;
  window.clear();
  window.reserve(elements.size() + 2);
  window.append("[");
  window.append(elements);
  window.append("]");
  if (doneWith) doneWith(begin, end);
  return json_kernel::active().windowRows(*scratch.parser, window.data(), window.size(), window.capacity(), namer);
}
// The windows of one list, decoded by whoever claims each first: a worker job queued for it as
// soon as it is known, or the thread that found the windows once it has found them all (so the
// decoding never waits on a pool that is busy, and never deadlocks on one).
struct WindowJobs {
  const char* text = nullptr;
  const RowNamer* namer = nullptr;
  std::mutex mutex;
  std::condition_variable finished;
  std::deque<std::atomic<bool>> claimed;
  std::vector<std::optional<CatalogueRows>> rows;
  std::exception_ptr error;
  std::atomic<bool> failed{false};
  std::size_t done = 0;  // windows claimed and finished, under mutex
  std::vector<std::unique_ptr<WindowScratch>> spare;  // under mutex
  // Told of text no longer needed (thread-safe).
  std::function<void(std::size_t, std::size_t)> doneWith;
  // When set, the rows of each window go here in order, under mutex, as soon as the window and
  // every one before it are decoded; the window's text is then done with (inOrderDone).
  std::function<void(CatalogueRows)> inOrder;
  std::function<void(std::size_t, std::size_t)> inOrderDone;
  std::vector<std::pair<std::size_t, std::size_t>> spans;  // each window's text, set by its claimer
  std::size_t handed = 0;                                  // windows handed over, under mutex

  // Decodes window k unless another thread has claimed it.
  void run(std::size_t k, std::size_t begin, std::size_t end) {
    if (claimed[k].exchange(true)) return;
    std::unique_ptr<WindowScratch> scratch;
    {
      std::lock_guard lock(mutex);
      if (!spare.empty()) {
        scratch = std::move(spare.back());
        spare.pop_back();
      }
    }
    std::optional<CatalogueRows> out;
    std::exception_ptr problem;
    spans[k] = {begin, end};
    if (!failed.load()) {
      try {
        if (!scratch) scratch = std::make_unique<WindowScratch>();
        out.emplace(decodeWindow(text, begin, end, *scratch, doneWith, namer));
      } catch (...) {
        problem = std::current_exception();
        failed = true;
      }
    }
    std::lock_guard lock(mutex);
    if (scratch) spare.push_back(std::move(scratch));
    rows[k] = std::move(out);
    if (problem && !error) error = problem;
    // What decoded well before a failure is handed over too: its text is not needed again.
    for (; inOrder && handed < rows.size() && rows[handed]; ++handed) {
      inOrder(std::move(*rows[handed]));
      rows[handed].reset();
      if (inOrderDone) inOrderDone(spans[handed].first, spans[handed].second);
    }
    ++done;
    finished.notify_all();
  }
};

// The list whose '[' is at `open`, cut into windows of about `window` bytes that are decoded on the
// CPU workers at once,
// the calling thread taking its share; its rows in order, one part per window, and in `close`
// the offset of its ']'. doneWith (optional, called on any thread) is told of each stretch of
// text that is no longer read (the separators around it may still be). Throws FormatError for
// anything the strict read refuses.
// With inOrder set, the windows' rows go there instead (see WindowJobs) and, on a failure,
// `resumeAt` is where the text of the first window not handed over begins.
// With quickClose (the list's ']', known beforehand), the cuts come from quickWindowCuts.
// The rows are named by namer when one is given.
struct InOrderParts {
  std::function<void(CatalogueRows)> part;
  std::function<void(std::size_t, std::size_t)> doneWith;
  std::size_t resumeAt = 0;
};
struct WindowOptions {
  std::size_t window = kParallelWindow;
  std::function<void(std::size_t, std::size_t)> doneWith;
  InOrderParts* inOrder = nullptr;
  std::size_t quickClose = std::string_view::npos;
  const RowNamer* namer = nullptr;
};
std::vector<CatalogueRows> decodeListInWindows(const char* text, std::size_t size, std::size_t open,
                                               std::size_t& close, const WindowOptions& options) {
  const std::size_t window = options.window;
  InOrderParts* inOrder = options.inOrder;
  auto jobs = std::make_shared<WindowJobs>();
  jobs->text = text;
  jobs->namer = options.namer;
  const std::size_t expected = size / window + 2;
  if (inOrder) {
    jobs->inOrder = inOrder->part;
    jobs->inOrderDone = inOrder->doneWith;
  }
  jobs->spans.resize(expected);
  jobs->rows.resize(expected);
  for (std::size_t i = 0; i < expected; ++i) jobs->claimed.emplace_back(false);
  jobs->doneWith = options.doneWith;
  std::vector<std::size_t> cuts;
  std::exception_ptr findError;
  auto submit = [&](std::size_t k) {
    if (k >= expected) return;
    const std::size_t begin = cuts[k], end = cuts[k + 1];
    WorkerPool::cpu().submit([jobs, k, begin, end] { jobs->run(k, begin, end); });
  };
  try {
    if (options.quickClose != std::string_view::npos) {
      quickWindowCuts(text, open, options.quickClose, window, cuts);
      // A few helpers that each take the next window no one has claimed, this thread being one
      // more: more threads at once would only hold more windows (memory) and fight over the
      // page faults of their rows, and the queue stays free for other jobs.
      auto shared = std::make_shared<const std::vector<std::size_t>>(cuts);
      const std::size_t count = std::min(shared->size() - 1, expected);
      for (std::size_t h = 0; h < kWindowHelpers && h + 1 < count; ++h)
        WorkerPool::cpu().submit([jobs, shared, count] {
          for (std::size_t k = 0; k < count && !jobs->failed.load(); ++k)
            if (!jobs->claimed[k].load()) jobs->run(k, (*shared)[k], (*shared)[k + 1]);
        });
    } else {
      findWindowCuts(text, size, open, window, cuts, submit);
    }
  } catch (...) {
    findError = std::current_exception();
    jobs->failed = true;
  }
  const std::size_t windows = cuts.size() - 1;
  if (windows > expected) {  // cannot happen: every window but the last holds `window` bytes
    jobs->failed = true;
    if (!findError) findError = std::make_exception_ptr(FormatError("invalid JSON"));
  }
  // Whatever no worker has taken yet is decoded here; the windows a worker holds are waited for.
  for (std::size_t k = 0; k < std::min(windows, expected) && !jobs->failed.load(); ++k)
    if (!jobs->claimed[k].load()) jobs->run(k, cuts[k], cuts[k + 1]);
  // What is still unclaimed (after a failure) is claimed here, so that a late job leaves it alone.
  std::size_t running = 0;
  for (auto& claimed : jobs->claimed)
    if (claimed.exchange(true)) ++running;
  std::unique_lock lock(jobs->mutex);
  jobs->finished.wait(lock, [&] { return jobs->done >= running; });
  jobs->spare.clear();
  if (inOrder) inOrder->resumeAt = jobs->handed < cuts.size() ? cuts[jobs->handed] : open;
  if (findError) std::rethrow_exception(findError);
  if (jobs->error) std::rethrow_exception(jobs->error);
  if (inOrder) {
    close = cuts.back();
    if (jobs->handed != windows) throw FormatError("invalid JSON");
    return {};
  }
  std::vector<CatalogueRows> parts;
  parts.reserve(windows);
  for (std::size_t k = 0; k < windows; ++k) {
    if (!jobs->rows[k]) throw FormatError("invalid JSON");
    if (!jobs->rows[k]->empty()) parts.push_back(std::move(*jobs->rows[k]));
  }
  close = cuts.back();
  return parts;
}

// A document that is one list, blanks around it allowed, through decodeListInWindows.
// From `from` on when given (a separator of the list, where an earlier read stopped).
std::vector<CatalogueRows> decodeWholeListInWindows(const char* text, std::size_t size, const WindowOptions& options,
                                                    std::size_t from = std::string_view::npos) {
  std::size_t open = 0;
  while (open < size && isBlankByte(text[open])) ++open;
  if (open == size || text[open] != '[') throw FormatError("catalogue list is not a JSON array");
  if (from != std::string_view::npos) open = from;
  std::size_t close = 0;
  std::vector<CatalogueRows> parts = decodeListInWindows(text, size, open, close, options);
  if (options.inOrder) options.inOrder->resumeAt = close;  // only trailing content can fail now
  for (std::size_t k = close + 1; k < size; ++k)
    if (!isBlankByte(text[k])) throw FormatError("invalid JSON: trailing content");
  return parts;
}

}  // namespace

std::vector<CatalogueRows> parseCatalogueRowsInWindows(const PaddedBytes& json) {
  if (json.size() < 4 * kWindow) {
    std::vector<CatalogueRows> parts;
    parts.push_back(parseCatalogueRows(json));
    return parts;
  }
  WindowOptions options;
  options.quickClose = closingBracket(json.data(), json.size(), false);
  if (options.quickClose != std::string_view::npos) {
    try {
      return decodeWholeListInWindows(json.data(), json.size(), options);
    } catch (const FormatError&) {
      options.quickClose = std::string_view::npos;  // a cut was wrong, or the text is: stage 1 tells
    }
  }
  return decodeWholeListInWindows(json.data(), json.size(), options);
}

void parseCatalogueRowsInWindows(PaddedBytes&& json, const std::function<void(CatalogueRows)>& part,
                                 std::size_t& resumeAt, const RowNamer* namer) {
  resumeAt = 0;
  if (json.size() < 4 * kWindow) {
    part(parseCatalogueRows(static_cast<const PaddedBytes&>(json), namer));
    return;
  }
  InOrderParts inOrder{part, [&json](std::size_t begin, std::size_t end) { json.releaseBetween(begin, end); }};
  WindowOptions options;
  options.window = kGivenBackWindow;
  options.inOrder = &inOrder;
  options.namer = namer;
  options.quickClose = closingBracket(json.data(), json.size(), false);
  std::size_t from = std::string_view::npos;
  if (options.quickClose != std::string_view::npos) {
    try {
      decodeWholeListInWindows(json.data(), json.size(), options);
      return;
    } catch (const FormatError&) {
      // The windows up to the first wrong cut (or the damage) are handed over; the text from
      // there on is still held, and stage 1 finds the cuts of the rest.
      from = inOrder.resumeAt;
      options.quickClose = std::string_view::npos;
    }
  }
  try {
    decodeWholeListInWindows(json.data(), json.size(), options, from);
  } catch (...) {
    resumeAt = inOrder.resumeAt;
    throw;
  }
}

CatalogueRows parseCatalogueRows(PaddedBytes&& json) {
  if (json.size() < 4 * kWindow) return parseCatalogueRows(static_cast<const PaddedBytes&>(json));
  // Nothing reads a window's text once it is decoded: its pages go back as the windows finish, so
  // the text and the rows are never both whole in memory.
  WindowOptions options;
  options.window = kGivenBackWindow;
  options.doneWith = [&json](std::size_t begin, std::size_t end) { json.releaseBetween(begin, end); };
  std::vector<CatalogueRows> parts = decodeWholeListInWindows(json.data(), json.size(), options);
  std::vector<std::shared_ptr<const CatalogueRows>> shared;
  shared.reserve(parts.size());
  for (auto& part : parts) shared.push_back(std::make_shared<const CatalogueRows>(std::move(part)));
  return CatalogueRows::joined(shared);
}

engine::EncodableValue parseJsonValue(std::string_view json) {
  // Wrapped in an array so that a scalar document reads like any other value.
  simdjson::padded_string padded(json.size() + 2);
  char* out = padded.data();
  if (!out) fail(simdjson::MEMALLOC);
  out[0] = '[';
  if (!json.empty()) std::memcpy(out + 1, json.data(), json.size());
  out[json.size() + 1] = ']';
  return json_kernel::active().valueInArray(out, padded.size(), padded.size() + simdjson::SIMDJSON_PADDING);
}

engine::EncodableValue parseJsonValueInPlace(const std::string& json) {
  // A byte order mark before the text is passed over, as general JSON readers do.
  const std::size_t start = json.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::size_t first = start;
  while (first < json.size() && isBlankByte(json[first])) ++first;
  const bool container = first < json.size() && (json[first] == '{' || json[first] == '[');
  if (!container || json.capacity() < json.size() + simdjson::SIMDJSON_PADDING)
    return parseJsonValue(std::string_view(json).substr(start));
  return json_kernel::active().rootValue(json.data() + start, json.size() - start, json.capacity() - start);
}

std::vector<std::string> jsonMemberKeys(std::string_view json, std::string_view member) {
  simdjson::padded_string padded(json);
  return json_kernel::active().memberKeys(padded.data(), padded.size(), padded.size() + simdjson::SIMDJSON_PADDING,
                                          member);
}

namespace {

// The members of a cache file around its list are a few scalars.
constexpr std::size_t kCacheRestLimit = 64 << 10;

// The offset of the '[' of a cache file's "data" list when only members with scalar values come
// before it, as this program writes them; npos for any other shape (which the whole-file read
// then takes). Only finds the list: the grammar of these members is checked afterwards.
std::size_t cacheDataListOpen(const char* text, std::size_t size) {
  constexpr std::size_t kNone = std::string_view::npos;
  const std::size_t limit = std::min(size, kCacheRestLimit);
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < limit && isBlankByte(text[i])) ++i;
  };
  auto string = [&] {  // from the opening quote to just past the closing one; false if unclosed
    for (++i; i < limit; ++i) {
      if (text[i] == '\\') ++i;
      else if (text[i] == '"') return ++i, true;
    }
    return false;
  };
  blanks();
  if (i >= limit || text[i] != '{') return kNone;
  ++i;
  for (;;) {
    blanks();
    if (i >= limit || text[i] != '"') return kNone;
    const std::size_t key = i;
    if (!string()) return kNone;
    const bool isData = std::string_view(text + key, i - key) == "\"data\"";
    blanks();
    if (i >= limit || text[i] != ':') return kNone;
    ++i;
    blanks();
    if (i >= limit) return kNone;
    if (text[i] == '[' && isData) return i;
    if (text[i] == '[' || text[i] == '{') return kNone;
    if (text[i] == '"') {
      if (!string()) return kNone;
    } else {
      while (i < limit && text[i] != ',' && text[i] != '}' && !isBlankByte(text[i])) ++i;
    }
    blanks();
    if (i >= limit || text[i] != ',') return kNone;
    ++i;
  }
}

// A big cache file's list decoded in windows on the CPU workers (decodeListInWindows), the
// members around it read as a small document of their own with an empty list in its place.
// nullopt when the file has another shape or anything in it is refused: the whole-file read then
// gives the answer it always gave (the rows of an item that is no object, the error of damage).
std::optional<CacheFileContents> cacheListInWindows(json_kernel::FileBuffer& buffer) {
  const char* text = buffer.data();
  const std::size_t size = buffer.size();
  const std::size_t open = cacheDataListOpen(text, size);
  if (open == std::string_view::npos) return std::nullopt;
  std::vector<CatalogueRows> parts;
  std::size_t close = 0;
  WindowOptions options;
  options.window = kGivenBackWindow;
  // Pages given back come back from the file when a second read needs them.
  options.doneWith = [&buffer, text](std::size_t begin, std::size_t end) { buffer.releaseBetween(text + begin, text + end); };
  options.quickClose = closingBracket(text, size, true);
  try {
    parts = decodeListInWindows(text, size, open, close, options);
  } catch (const FormatError&) {
    if (options.quickClose == std::string_view::npos) return std::nullopt;
    options.quickClose = std::string_view::npos;
    try {
      parts = decodeListInWindows(text, size, open, close, options);
    } catch (const FormatError&) {
      return std::nullopt;
    }
  }
  // A later "data" would replace the list; escapes could spell one.
  const std::string_view after(text + close + 1, size - close - 1);
  if (after.size() > kCacheRestLimit || after.find('\\') != std::string_view::npos ||
      after.find("\"data\"") != std::string_view::npos)
    return std::nullopt;
  PaddedBytes rest;
  rest.reserve(open + 2 + after.size());
  rest.append(std::string_view(text, open));
  rest.append("[]");
  rest.append(after);
  CacheFileContents contents;
  try {
    contents = json_kernel::active().cacheFile(rest.data(), rest.size(), rest.capacity(), CacheDataKind::list, nullptr);
  } catch (const FormatError&) {
    return std::nullopt;
  }
  if (contents.data != CacheFileContents::Data::list) return std::nullopt;
  std::vector<std::shared_ptr<const CatalogueRows>> shared;
  shared.reserve(parts.size());
  for (auto& part : parts) shared.push_back(std::make_shared<const CatalogueRows>(std::move(part)));
  contents.rows = std::make_shared<const CatalogueRows>(CatalogueRows::joined(shared));
  return contents;
}

}  // namespace

std::optional<CacheFileContents> decodeCacheFile(const fs::path& file, CacheDataKind kind) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return std::nullopt;
  json_kernel::FileBuffer buffer(file);
  if (kind == CacheDataKind::list && buffer.size() >= 4 * kWindow) {
    if (auto contents = cacheListInWindows(buffer)) return contents;
  }
  return json_kernel::active().cacheFile(buffer.data(), buffer.size(), buffer.capacity(), kind, &buffer);
}

}  // namespace narvo::core
