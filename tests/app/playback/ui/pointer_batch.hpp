#pragma once
// The real pointer through the XTEST extension, with no pause between events: a move and a
// press reach the X server in one request batch, as a quick hand (or a busy main loop) delivers
// them. Its own connection to $DISPLAY; window tests under Xvfb.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <thread>

namespace narvo::playback::test {

class PointerBatch {
 public:
  PointerBatch() : display_(XOpenDisplay(nullptr)) {}
  ~PointerBatch() {
    if (display_) XCloseDisplay(display_);
  }
  PointerBatch(const PointerBatch&) = delete;
  PointerBatch& operator=(const PointerBatch&) = delete;

  bool connected() const { return display_ != nullptr; }
  // Root-window coordinates.
  void move(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
  }
  // The move, the press and the release of `button`, sent together; the server has queued all
  // three for the window and the main loop is held a moment (busy, as with a frame to draw), so
  // it meets them in one go.
  void moveAndClick(int x, int y, unsigned button = 1) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A press and release where the pointer is.
  void click(unsigned button = 1) {
    XTestFakeButtonEvent(display_, button, True, CurrentTime);
    XTestFakeButtonEvent(display_, button, False, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
};

}  // namespace narvo::playback::test
