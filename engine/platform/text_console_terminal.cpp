// The text console on a terminal: the cell buffer is drawn with ANSI
// sequences, the keys come from the terminal's input in raw mode.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/text_console.h"

namespace platform {
namespace {

class FdBytes : public ByteSource {
 public:
  explicit FdBytes(int fd) : fd_(fd) {}
  int next(int timeout_ms) override {
    if (ended_) return kEnd;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      const int r = poll(&p, 1, timeout_ms < 0 ? -1 : timeout_ms);
      if (r < 0 && errno == EINTR) continue;
      if (r == 0) return kTimeout;
      if (r < 0) break;
      unsigned char b;
      const ssize_t n = read(fd_, &b, 1);
      if (n == 1) return b;
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      break;  // closed or failed: no more input
    }
    ended_ = true;
    return kEnd;
  }

 private:
  int fd_;
  bool ended_ = false;
};

class TerminalConsole : public TextConsole {
 public:
  TerminalConsole(int in_fd, int out_fd) : in_(in_fd), out_fd_(out_fd), in_fd_(in_fd) {
    termios t;
    if (isatty(in_fd) && tcgetattr(in_fd, &t) == 0) {
      saved_mode_ = t;
      // Bytes one by one, no echo, no line editing; Ctrl-C and Enter arrive as
      // the bytes they are.
      t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON);
      t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      t.c_cc[VMIN] = 1;
      t.c_cc[VTIME] = 0;
      tcsetattr(in_fd, TCSANOW, &t);
    }
  }

  ~TerminalConsole() override {
    send(ansi_restore_terminal());
    if (saved_mode_) tcsetattr(in_fd_, TCSANOW, &*saved_mode_);
  }

  void present() override {
    send(render_ansi(screen_, shown_ ? &*shown_ : nullptr));
    shown_ = screen_;
  }

  int read_key() override {
    present();
    for (;;) {
      const int key = decode_key(in_);
      if (key != 0) return key;
    }
  }

 private:
  void send(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      const ssize_t n = write(out_fd_, s.data() + done, s.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // the terminal is gone; nothing more can be shown
      done += static_cast<size_t>(n);
    }
  }

  FdBytes in_;
  int out_fd_;
  int in_fd_;
  std::optional<termios> saved_mode_;
  std::optional<TextScreen> shown_;
};

}  // namespace

std::unique_ptr<TextConsole> open_terminal_console(int in_fd, int out_fd) {
  return std::make_unique<TerminalConsole>(in_fd, out_fd);
}

}  // namespace platform
