// The DOS text console: an 80x25 screen of cells (a code-page-437 character
// and a colour attribute each) and the keyboard as DOS reports it. Programs
// draw into the cell buffer and read keys; a back-end shows the buffer.
//
// Back-ends: the terminal one draws the buffer with ANSI sequences (CP437
// mapped to UTF-8) and decodes the terminal's escape sequences into DOS scan
// codes; the scripted one, for tests, replays a list of keys and keeps the
// screen as it stood at every key wait.
//
// Positions are those of the DOS console: columns 1 to 80, rows 1 to 25.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// The sixteen DOS text colours.
enum Colour : uint8_t {
  kBlack = 0, kBlue, kGreen, kCyan, kRed, kMagenta, kBrown, kLightGrey,
  kDarkGrey, kLightBlue, kLightGreen, kLightCyan, kLightRed, kLightMagenta, kYellow, kWhite,
};

// A DOS attribute byte: foreground in the low 4 bits, background in bits 4-6.
constexpr uint8_t attr(uint8_t foreground, uint8_t background) {
  return static_cast<uint8_t>((foreground & 15) | ((background & 7) << 4));
}

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = platform::attr(kLightGrey, kBlack);
  bool operator==(const Cell& o) const { return ch == o.ch && attr == o.attr; }
  bool operator!=(const Cell& o) const { return !(*this == o); }
};

// A saved rectangle of cells (what DOS's gettext/puttext copy).
struct CellBlock {
  int left = 1, top = 1, right = 0, bottom = 0;
  std::vector<Cell> cells;
};

class TextScreen {
 public:
  TextScreen() = default;

  // Every cell a space of `a`; the cursor goes to 1,1.
  void clear(uint8_t a);
  // Cells outside the screen are ignored by every drawing call.
  void put(int col, int row, uint8_t ch, uint8_t a);
  // CP437 text from `col` to the right, cut at the screen's edge.
  void write(int col, int row, const std::string& text, uint8_t a);
  void fill(int left, int top, int right, int bottom, uint8_t ch, uint8_t a);
  // The cells of a rectangle, cut to the screen.
  CellBlock save(int left, int top, int right, int bottom) const;
  void restore(const CellBlock& block);

  const Cell& at(int col, int row) const;
  // One row as UTF-8 text, trailing spaces kept.
  std::string row_text(int row) const;

  void set_cursor(int col, int row) { cursor_col_ = col; cursor_row_ = row; }
  int cursor_col() const { return cursor_col_; }
  int cursor_row() const { return cursor_row_; }
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; }
  bool cursor_visible() const { return cursor_visible_; }

 private:
  static bool inside(int col, int row) { return col >= 1 && col <= kColumns && row >= 1 && row <= kRows; }
  std::array<Cell, kColumns * kRows> cells_{};
  int cursor_col_ = 1, cursor_row_ = 1;
  bool cursor_visible_ = true;
};

// The UTF-8 text of a code-page-437 character (0 shows as a space).
const char* cp437_to_utf8(uint8_t ch);

// The ANSI output that turns the terminal showing `shown` into `screen`: only
// the cells that differ. With no `shown` (the first picture) the terminal is
// set up (no line wrap, cursor hidden while drawing), cleared and drawn whole.
std::string render_ansi(const TextScreen& screen, const TextScreen* shown);
// What puts the terminal back to its normal state at the end.
std::string ansi_restore_terminal();

// Keys as DOS reports them: the character code of a key that gives one, else
// 300 plus its scan code ("extended" keys).
constexpr int kExtendedKey = 300;
constexpr int kKeyBackspace = 8;
constexpr int kKeyTab = 9;
constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyF1 = kExtendedKey + 59;  // F1 to F10 follow in order
constexpr int kKeyHome = kExtendedKey + 71;
constexpr int kKeyUp = kExtendedKey + 72;
constexpr int kKeyPageUp = kExtendedKey + 73;
constexpr int kKeyLeft = kExtendedKey + 75;
constexpr int kKeyRight = kExtendedKey + 77;
constexpr int kKeyEnd = kExtendedKey + 79;
constexpr int kKeyDown = kExtendedKey + 80;
constexpr int kKeyPageDown = kExtendedKey + 81;
constexpr int kKeyInsert = kExtendedKey + 82;
constexpr int kKeyDelete = kExtendedKey + 83;
constexpr int kKeyF11 = kExtendedKey + 133;
constexpr int kKeyF12 = kExtendedKey + 134;
// read_key's answer when no more input will come (the terminal's input closed).
constexpr int kInputEnded = -1;

// How long a lone ESC byte waits for the rest of an escape sequence.
constexpr int kEscapeWaitMs = 50;

// The terminal's input bytes.
class ByteSource {
 public:
  static constexpr int kTimeout = -1;
  static constexpr int kEnd = -2;
  virtual ~ByteSource() = default;
  // The next byte (0-255); kTimeout when none came within `timeout_ms`
  // (a negative wait waits for ever); kEnd when the input is closed.
  virtual int next(int timeout_ms) = 0;
};

// Bytes given in advance, for tests: each entry a byte (0-255) or kTimeout,
// which stands for a pause longer than any wait; kEnd after the last.
class ScriptedBytes : public ByteSource {
 public:
  explicit ScriptedBytes(std::vector<int> items) : items_(std::move(items)) {}
  int next(int timeout_ms) override;
  size_t consumed() const { return next_; }

 private:
  std::vector<int> items_;
  size_t next_ = 0;
};

// Reads one key press: a DOS key code, 0 for input that makes no key the
// console knows (unknown sequences, other characters), kInputEnded at the end.
// Escape sequences are read only up to a bounded length.
int decode_key(ByteSource& in);

class TextConsole {
 public:
  virtual ~TextConsole() = default;
  TextScreen& screen() { return screen_; }
  // Shows the screen as it is now.
  virtual void present() = 0;
  // Shows the screen, then waits for a key (decode_key's answers, never 0).
  virtual int read_key() = 0;

 protected:
  TextScreen screen_;
};

// The console on the terminal of `in_fd` and `out_fd`. A terminal input is
// switched to raw mode for the console's life; its normal mode, the line wrap
// and the cursor are put back when the console is destroyed.
std::unique_ptr<TextConsole> open_terminal_console(int in_fd, int out_fd);

// Replays `keys`; after the last one read_key answers kInputEnded.
class ScriptedConsole : public TextConsole {
 public:
  explicit ScriptedConsole(std::vector<int> keys) : keys_(std::move(keys)) {}
  void present() override { presents_++; }
  int read_key() override;
  // The screen as it stood at each read_key, in order.
  const std::vector<TextScreen>& waits() const { return waits_; }
  int presents() const { return presents_; }

 private:
  std::vector<int> keys_;
  size_t next_ = 0;
  int presents_ = 0;
  std::vector<TextScreen> waits_;
};

}  // namespace platform
