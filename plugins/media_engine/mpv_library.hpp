#pragma once
// libmpv loaded at run time instead of by the program loader. libmpv brings some 160 libraries
// (every codec, filter and output of FFmpeg) whose loading cost a third of a second before the
// program's main ran; programs that link narvo_mpv get the mpv_* functions they call from
// mpv_library.cpp, and the first of them called loads the library. Loading it ahead on a
// thread of its own was tried and lost: the loader's lock held that long stalled the other
// threads' first use of thread-local data (ICU's set-up waited 300 ms behind it).

namespace narvo::plugins {

// Whether libmpv could be loaded (loads it if needed). False also when the library or one of
// its functions is missing; mpv_create then gives nullptr. Any thread.
bool mpvLibraryAvailable();

}  // namespace narvo::plugins
