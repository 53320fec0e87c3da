/*
 * Ends the process when Xlib reports a lost connection; the first thread to arrive reports and
 * exits while others park in pause.
 */
#include "platform/display_lost.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

std::atomic<DisplayLostFn> g_report{nullptr};
std::atomic<int> g_exit_code{0};
std::atomic<bool> g_lost{false};

int io_error(Display*) {
  // Several threads may lose the connection at once: one reports.
  if (!g_lost.exchange(true)) {
    DisplayLostFn report = g_report.load();
    if (report) report();
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit flushes no stdio buffers, hence the explicit flushes.
    _exit(g_exit_code.load());
  }
  for (;;) pause();
}

}  // namespace

void on_display_lost(DisplayLostFn report, int exit_code) {
  // Stored before the handler is installed, so it cannot run without them.
  g_report.store(report);
  g_exit_code.store(exit_code);
  XSetIOErrorHandler(io_error);
}

}  // namespace platform
