/*
 * Sends made-up pointer events to the X server over a connection of its own; without a display the
 * senders do nothing.
 */
#include "tests/support/xtest_pointer.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace narvo::test {

struct XTestPointer::Impl {
  Display* display = XOpenDisplay(nullptr);
  // Xlib buffers requests, so an event could sit unsent without this; unlike XSync, it does not
  // wait for the server.
  void flush() { XFlush(display); }
};

XTestPointer::XTestPointer() : impl_(std::make_unique<Impl>()) {}

XTestPointer::~XTestPointer() {
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool XTestPointer::connected() const { return impl_->display != nullptr; }

void XTestPointer::move(int x, int y) {
  if (!impl_->display) return;
  // Screen -1 means the one the pointer is already on.
  XTestFakeMotionEvent(impl_->display, -1, x, y, CurrentTime);
  impl_->flush();
}

void XTestPointer::press(unsigned button) {
  if (!impl_->display) return;
  XTestFakeButtonEvent(impl_->display, button, True, CurrentTime);
  impl_->flush();
}

void XTestPointer::release(unsigned button) {
  if (!impl_->display) return;
  XTestFakeButtonEvent(impl_->display, button, False, CurrentTime);
  impl_->flush();
}

void XTestPointer::wheel(bool down) {
  press(down ? 5 : 4);
  release(down ? 5 : 4);
}

}  // namespace narvo::test
