/*
 * Defines the mpv_* functions itself and forwards each to the libmpv function of the same name,
 * looked up at run time. One macro list yields both the table of function pointers and the lookups
 * that fill it. Whichever forwarder needs the table first runs the load, once per process, and
 * other threads arriving meanwhile wait for it. The table is written only during that load and
 * read without a lock afterwards. A failed load is final: it is not tried again, and mpv_create
 * then returns nullptr.
 */
#include "plugins/media_engine/mpv_library.hpp"

#include <dlfcn.h>
#include <mpv/client.h>
#include <mpv/render.h>

#include <cstdio>
#include <mutex>

namespace {

// Each name here becomes a field of Functions and a lookup in load(). A new function needs an
// entry here and a forwarder at the end; a forwarder without its entry does not compile, since the
// table has no such field.
#define NARVO_MPV_FUNCTIONS(X)                                                                               \
  X(mpv_client_api_version) X(mpv_error_string) X(mpv_free) X(mpv_create) X(mpv_create_client)                \
  X(mpv_initialize) X(mpv_destroy) X(mpv_terminate_destroy) X(mpv_set_option_string) X(mpv_command)         \
  X(mpv_command_async) X(mpv_set_property_string) X(mpv_get_property_string) X(mpv_observe_property)        \
  X(mpv_unobserve_property) X(mpv_request_log_messages) X(mpv_wait_event) X(mpv_set_wakeup_callback)        \
  X(mpv_render_context_create) X(mpv_render_context_set_update_callback) X(mpv_render_context_update)       \
  X(mpv_render_context_render) X(mpv_render_context_report_swap) X(mpv_render_context_free)                 \
  X(mpv_render_context_get_info)

// loaded turns true only when every pointer is set, so whoever gets the table from mpv() can call
// any entry without testing it.
struct Functions {
// The pointer's type comes from the declaration in the mpv headers, so it follows the header's
// signature. The leading :: picks the global function rather than the field of the same name.
#define NARVO_MPV_FIELD(name) decltype(&::name) name = nullptr;
  NARVO_MPV_FUNCTIONS(NARVO_MPV_FIELD)
#undef NARVO_MPV_FIELD
  bool loaded = false;
};

// A local static exists from its first use, so a call made while other globals are still being set
// up finds the table ready.
Functions& functions() {
  static Functions f;
  return f;
}

std::once_flag& loadOnce() {
  static std::once_flag once;
  return once;
}

// Runs inside call_once. Both failures return normally, which counts as done for the once flag.
void load() {
  Functions& f = functions();
  // Never closed: mpv cores live until exit. Lazy binding, as the program loader bound it when
  // it was linked: most functions of its libraries are never called.
  void* library = dlopen(NARVO_MPV_SONAME, RTLD_LAZY | RTLD_LOCAL);
  if (!library) {
    // dlerror clears its message when read, so it is called once and kept; it may also give null.
    const char* why = dlerror();
    std::fprintf(stderr, "narvo: cannot load %s: %s\n", NARVO_MPV_SONAME, why ? why : "unknown error");
    return;
  }
  // The lookups go on after a missing name, so stderr lists all the missing ones. With 24 of the
  // 25 found, loaded still stays false and the library counts as unavailable.
  bool all = true;
// Looking up through the library's own handle finds libmpv's function, not the forwarder of the
// same name in this program, which would call itself without end.
#define NARVO_MPV_RESOLVE(name)                                                  \
  f.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));           \
  if (!f.name) {                                                                 \
    std::fprintf(stderr, "narvo: %s has no %s\n", NARVO_MPV_SONAME, #name);      \
    all = false;                                                                 \
  }
  NARVO_MPV_FUNCTIONS(NARVO_MPV_RESOLVE)
#undef NARVO_MPV_RESOLVE
  f.loaded = all;
}

// The table once libmpv is loaded; nullptr when it could not be.
const Functions* mpv() {
  // call_once also orders memory: a thread that returns from it sees the pointers and loaded as
  // load() left them.
  std::call_once(loadOnce(), load);
  const Functions& f = functions();
  return f.loaded ? &f : nullptr;
}

}  // namespace

namespace narvo::plugins {

bool mpvLibraryAvailable() { return mpv() != nullptr; }

}  // namespace narvo::plugins

// The functions the program uses, each forwarding to libmpv. Without the library only the
// calls that need no core answer (no core can be created then).
extern "C" {

// Gives 0 when there is no library, so callers can tell that from a real version.
unsigned long mpv_client_api_version(void) {
  auto* f = mpv();
  return f ? f->mpv_client_api_version() : 0;
}
const char* mpv_error_string(int error) {
  auto* f = mpv();
  return f ? f->mpv_error_string(error) : "libmpv is not available";
}
// Null returns without touching the table, so it does not trigger a load. Any other pointer must
// have come from libmpv, which means the table is there.
void mpv_free(void* data) {
  if (data) mpv()->mpv_free(data);
}
mpv_handle* mpv_create(void) {
  auto* f = mpv();
  return f ? f->mpv_create() : nullptr;
}
// From here on mpv() is used without a null test. The rule that allows it: a handle or render
// context exists only if mpv_create succeeded, and so only if the library loaded.
mpv_handle* mpv_create_client(mpv_handle* ctx, const char* name) { return mpv()->mpv_create_client(ctx, name); }
int mpv_initialize(mpv_handle* ctx) { return mpv()->mpv_initialize(ctx); }
void mpv_destroy(mpv_handle* ctx) { mpv()->mpv_destroy(ctx); }
void mpv_terminate_destroy(mpv_handle* ctx) { mpv()->mpv_terminate_destroy(ctx); }
int mpv_set_option_string(mpv_handle* ctx, const char* name, const char* data) {
  return mpv()->mpv_set_option_string(ctx, name, data);
}
int mpv_command(mpv_handle* ctx, const char** args) { return mpv()->mpv_command(ctx, args); }
int mpv_command_async(mpv_handle* ctx, uint64_t reply_userdata, const char** args) {
  return mpv()->mpv_command_async(ctx, reply_userdata, args);
}
int mpv_set_property_string(mpv_handle* ctx, const char* name, const char* data) {
  return mpv()->mpv_set_property_string(ctx, name, data);
}
char* mpv_get_property_string(mpv_handle* ctx, const char* name) { return mpv()->mpv_get_property_string(ctx, name); }
int mpv_observe_property(mpv_handle* ctx, uint64_t reply_userdata, const char* name, mpv_format format) {
  return mpv()->mpv_observe_property(ctx, reply_userdata, name, format);
}
int mpv_unobserve_property(mpv_handle* ctx, uint64_t registered_reply_userdata) {
  return mpv()->mpv_unobserve_property(ctx, registered_reply_userdata);
}
int mpv_request_log_messages(mpv_handle* ctx, const char* min_level) {
  return mpv()->mpv_request_log_messages(ctx, min_level);
}
mpv_event* mpv_wait_event(mpv_handle* ctx, double timeout) { return mpv()->mpv_wait_event(ctx, timeout); }
void mpv_set_wakeup_callback(mpv_handle* ctx, void (*cb)(void* d), void* d) {
  mpv()->mpv_set_wakeup_callback(ctx, cb, d);
}
// A parameter named plain mpv would hide the function mpv() that the body calls.
int mpv_render_context_create(mpv_render_context** res, mpv_handle* mpv_, mpv_render_param* params) {
  return mpv()->mpv_render_context_create(res, mpv_, params);
}
void mpv_render_context_set_update_callback(mpv_render_context* ctx, mpv_render_update_fn callback, void* callback_ctx) {
  mpv()->mpv_render_context_set_update_callback(ctx, callback, callback_ctx);
}
uint64_t mpv_render_context_update(mpv_render_context* ctx) { return mpv()->mpv_render_context_update(ctx); }
int mpv_render_context_render(mpv_render_context* ctx, mpv_render_param* params) {
  return mpv()->mpv_render_context_render(ctx, params);
}
void mpv_render_context_report_swap(mpv_render_context* ctx) { mpv()->mpv_render_context_report_swap(ctx); }
void mpv_render_context_free(mpv_render_context* ctx) { mpv()->mpv_render_context_free(ctx); }
int mpv_render_context_get_info(mpv_render_context* ctx, mpv_render_param param) {
  return mpv()->mpv_render_context_get_info(ctx, param);
}

}  // extern "C"
