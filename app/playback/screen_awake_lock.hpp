#pragma once
// Keeps the display awake while a player shows a picture: one holder of the freedesktop
// screensaver inhibition ("org.freedesktop.ScreenSaver" Inhibit / UnInhibit with the cookie it
// returns) on the session bus. Taking it twice holds one inhibition; releasing is idempotent and
// also happens when the lock is destroyed, so it never outlives its owner. A release that comes
// while the Inhibit call is still out is applied as soon as its cookie arrives.
//
// Threads: main thread only.
#include <gio/gio.h>

#include <cstdint>
#include <optional>
#include <string>

namespace narvo::playback {

inline constexpr const char* kScreenSaverName = "org.freedesktop.ScreenSaver";
inline constexpr const char* kScreenSaverPath = "/org/freedesktop/ScreenSaver";

class ScreenAwakeLock {
 public:
  // The process's lock on the session bus.
  static ScreenAwakeLock& instance();
  // connection null: the session bus, opened on first use.
  explicit ScreenAwakeLock(GDBusConnection* connection = nullptr);
  ~ScreenAwakeLock();
  ScreenAwakeLock(const ScreenAwakeLock&) = delete;
  ScreenAwakeLock& operator=(const ScreenAwakeLock&) = delete;

  void manterTelaAcesa(const std::string& motivo = "Reproduzindo vídeo");
  void liberarTelaAcesa();

  bool wanted() const { return wanted_; }
  // The cookie of the inhibition in force, if any.
  const std::optional<std::uint32_t>& cookie() const { return cookie_; }

 private:
  struct Pending;
  GDBusConnection* bus();
  static void onInhibited(GObject* source, GAsyncResult* result, gpointer pending);
  void unInhibit(std::uint32_t cookie);

  GDBusConnection* connection_ = nullptr;
  bool wanted_ = false;
  bool requesting_ = false;
  std::optional<std::uint32_t> cookie_;
  Pending* pending_ = nullptr;
};

}  // namespace narvo::playback
