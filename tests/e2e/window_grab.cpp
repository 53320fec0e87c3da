/*
 * Starts an X server as a child process, learns its display name through a pipe, and reads window
 * pixels back over Xlib. Both grab functions open their own connection, let find_window pick the
 * window, copy the pixels row by row and close the connection again. An empty result covers a
 * failed connection, no matching window and a null image alike.
 */
#include "e2e/window_grab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

PrivateDisplay::PrivateDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(fds[1], 3);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must drop its copy of the write end: if Xvfb cannot be run, the pipe then has no
  // writer left and the read below returns 0 instead of blocking.
  close(fds[1]);
  char buf[16] = {};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  if (n > 0 && buf[n - 1] == '\n') n--;
  if (n > 0) name_ = ":" + std::string(buf, static_cast<size_t>(n));
}

PrivateDisplay::~PrivateDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

namespace {

// The smallest viewable window of at least w x h under `w0`, searched depth
// first; 0 when none.
Window find_window(::Display* dpy, Window w0, int w, int h, long& best_area) {
  Window root = 0, parent = 0, *children = nullptr, best = 0;
  unsigned count = 0;
  if (!XQueryTree(dpy, w0, &root, &parent, &children, &count)) return 0;
  for (unsigned i = 0; i < count; i++) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    // InputOnly windows hold no pixels, so XGetImage could not read them.
    if (a.width >= w && a.height >= h && static_cast<long>(a.width) * a.height < best_area && a.c_class == InputOutput) {
      best_area = static_cast<long>(a.width) * a.height;
      best = children[i];
    }
    // best_area is shared through the recursion, so a non-zero result is strictly smaller than
    // what was found before and may replace best.
    if (Window inner = find_window(dpy, children[i], w, h, best_area)) best = inner;
  }
  if (children) XFree(children);
  return best;
}

}  // namespace

std::vector<uint32_t> grab_window(const std::string& display, int w, int h) {
  std::vector<uint32_t> px;
  ::Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return px;
  long area = 1L << 40;
  const Window win = find_window(dpy, DefaultRootWindow(dpy), w, h, area);
  XImage* img = win ? XGetImage(dpy, win, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap) : nullptr;
  if (img) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) px.push_back(static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFF);
    XDestroyImage(img);
  }
  XCloseDisplay(dpy);
  return px;
}

namespace {

// The 8-bit value of the channel `mask` selects in `pixel`.
uint32_t channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  // Example: mask 0xF800 gives shift 11 and top 31, so a field of 31 becomes 255 and one of 16
  // becomes 16 * 255 / 31 = 131.
  int shift = 0;
  while (!((mask >> shift) & 1)) shift++;
  const unsigned long top = mask >> shift;
  return static_cast<uint32_t>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

std::vector<uint32_t> grab_screen_under_window(const std::string& display, int w, int h) {
  std::vector<uint32_t> px;
  ::Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return px;
  long area = 1L << 40;
  const Window root = DefaultRootWindow(dpy);
  const Window win = find_window(dpy, root, w, h, area);
  int x0 = 0, y0 = 0;
  Window child = 0;
  XImage* img = nullptr;
  // Finds where the window's top-left corner lies on the root.
  if (win && XTranslateCoordinates(dpy, win, root, 0, 0, &x0, &y0, &child))
    img = XGetImage(dpy, root, x0, y0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
  if (img) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const unsigned long p = XGetPixel(img, x, y);
        px.push_back(channel(p, img->red_mask) << 16 | channel(p, img->green_mask) << 8 | channel(p, img->blue_mask));
      }
    XDestroyImage(img);
  }
  XCloseDisplay(dpy);
  return px;
}

}  // namespace e2e
