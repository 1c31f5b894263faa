#pragma once
// The real pointer through the XTEST extension, from inside the process and without waiting: a
// move, a press or release, a wheel step go through the X server to the window under the
// pointer, as a mouse's would. A child process (xdotool) would block the main loop meanwhile.
#include <memory>

namespace narvo::test {

class XTestPointer {
 public:
  XTestPointer();  // its own connection to $DISPLAY
  ~XTestPointer();
  XTestPointer(const XTestPointer&) = delete;
  XTestPointer& operator=(const XTestPointer&) = delete;

  bool connected() const;
  void move(int x, int y);  // root-window coordinates
  void press(unsigned button);
  void release(unsigned button);
  void wheel(bool down);  // one notch: button 5 down, 4 up

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace narvo::test
