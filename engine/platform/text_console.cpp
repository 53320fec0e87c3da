// The text console's cell buffer, its ANSI picture, the key decoder and the
// scripted back-end.
#include "platform/text_console.h"

#include <algorithm>
#include <cstdio>

namespace platform {

// ---------------------------------------------------------------------------
// Cell buffer

void TextScreen::clear(uint8_t a) {
  cells_.fill(Cell{' ', a});
  set_cursor(1, 1);
}

void TextScreen::put(int col, int row, uint8_t ch, uint8_t a) {
  if (!inside(col, row)) return;
  // Positions count from 1 and the array from 0, row after row: column 3, row 2 is (2 - 1) * 80 +
  // 2, index 82.
  cells_[(row - 1) * kColumns + (col - 1)] = Cell{ch, a};
}

void TextScreen::write(int col, int row, const std::string& text, uint8_t a) {
  // Only the right edge ends the loop; characters left of column 1 are dropped by put, so "ABC" at
  // column -1 shows just the C, in column 1.
  for (size_t i = 0; i < text.size() && col + static_cast<int>(i) <= kColumns; i++) {
    put(col + static_cast<int>(i), row, static_cast<uint8_t>(text[i]), a);
  }
}

void TextScreen::fill(int left, int top, int right, int bottom, uint8_t ch, uint8_t a) {
  for (int row = std::max(top, 1); row <= std::min(bottom, kRows); row++) {
    for (int col = std::max(left, 1); col <= std::min(right, kColumns); col++) put(col, row, ch, a);
  }
}

CellBlock TextScreen::save(int left, int top, int right, int bottom) const {
  CellBlock b;
  // The block records the cut rectangle, not the one asked for. When nothing of it lies on the
  // screen, right ends up below left or bottom below top, no cells are stored, and restore does
  // nothing with it.
  b.left = std::max(left, 1);
  b.top = std::max(top, 1);
  b.right = std::min(right, kColumns);
  b.bottom = std::min(bottom, kRows);
  for (int row = b.top; row <= b.bottom; row++) {
    for (int col = b.left; col <= b.right; col++) b.cells.push_back(at(col, row));
  }
  return b;
}

void TextScreen::restore(const CellBlock& b) {
  const int width = b.right - b.left + 1;
  if (width <= 0 || b.bottom < b.top) return;
  // restore indexes the cells without a further check, so a block whose cell count does not match
  // its rectangle is refused whole.
  if (b.cells.size() != static_cast<size_t>(width) * static_cast<size_t>(b.bottom - b.top + 1)) return;
  size_t i = 0;
  for (int row = b.top; row <= b.bottom; row++) {
    for (int col = b.left; col <= b.right; col++, i++) put(col, row, b.cells[i].ch, b.cells[i].attr);
  }
}

const Cell& TextScreen::at(int col, int row) const {
  // Static, because a reference to it is returned and must outlive the call; a position off the
  // screen reads as a default cell.
  static const Cell outside{};
  if (!inside(col, row)) return outside;
  return cells_[(row - 1) * kColumns + (col - 1)];
}

std::string TextScreen::row_text(int row) const {
  std::string s;
  for (int col = 1; col <= kColumns; col++) s += cp437_to_utf8(at(col, row).ch);
  return s;
}

// ---------------------------------------------------------------------------
// Code page 437

namespace {

const char* const kCp437[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};

// DOS colour order (blue first) against ANSI's (red first).
const int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The leading 0 resets earlier attributes, so each sequence stands alone. Bright foregrounds (bit
// 3) use the 90 range, and bit 7 of the attribute is masked off. Example: 0x1E has foreground 14
// and background 1, giving 90 + 3 and 40 + 4, so "0;93;44".
void append_sgr(std::string& out, uint8_t a) {
  const int fg = a & 15;
  const int bg = (a >> 4) & 7;
  char buf[32];
  std::snprintf(buf, sizeof buf, "\x1b[0;%d;%dm", (fg & 8 ? 90 : 30) + kAnsiColour[fg & 7],
                40 + kAnsiColour[bg]);
  out += buf;
}

void append_move(std::string& out, int col, int row) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, col);
  out += buf;
}

}  // namespace

const char* cp437_to_utf8(uint8_t ch) { return kCp437[ch]; }

// ---------------------------------------------------------------------------
// ANSI picture

std::string render_ansi(const TextScreen& screen, const TextScreen* shown) {
  std::string out;
  if (shown == nullptr) out += "\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J";
  else if (shown->cursor_visible()) out += "\x1b[?25l";
  // No attribute byte equals -1, so the first cell drawn sends its colours whatever the terminal
  // had set before.
  int last_attr = -1;
  int at_col = -1, at_row = -1;  // where the terminal's cursor stands, when known
  for (int row = 1; row <= kRows; row++) {
    for (int col = 1; col <= kColumns; col++) {
      const Cell& c = screen.at(col, row);
      // Skipping leaves at_col and at_row where the last drawn cell put them, so the next changed
      // cell no longer matches and gets a cursor move first; a run of changed neighbours needs
      // only one.
      if (shown != nullptr && shown->at(col, row) == c) continue;
      if (col != at_col || row != at_row) append_move(out, col, row);
      if (c.attr != last_attr) {
        append_sgr(out, c.attr);
        last_attr = c.attr;
      }
      out += cp437_to_utf8(c.ch);
      // After column 80 this becomes 81, which matches no cell, so the next row starts with an
      // explicit move. That is needed because line wrap is turned off.
      at_col = col + 1;
      at_row = row;
    }
  }
  append_move(out, screen.cursor_col(), screen.cursor_row());
  if (screen.cursor_visible()) out += "\x1b[?25h";
  return out;
}

std::string ansi_restore_terminal() { return "\x1b[0m\x1b[?7h\x1b[?25h"; }

// ---------------------------------------------------------------------------
// Keys

namespace {

// The longest escape sequence read; the rest of a longer one is left as keys
// of no meaning.
constexpr int kMaxSequence = 16;

// Maps the number in "ESC [ number ~" to a key. The function key numbers have gaps at 16 and 22,
// hence the separate ranges: 15 is F5 and 17 is kKeyF1 + 5, F6. Unknown numbers give 0, which
// callers treat as no key.
int csi_tilde_key(int number) {
  switch (number) {
    case 1: case 7: return kKeyHome;
    case 2: return kKeyInsert;
    case 3: return kKeyDelete;
    case 4: case 8: return kKeyEnd;
    case 5: return kKeyPageUp;
    case 6: return kKeyPageDown;
    case 11: case 12: case 13: case 14: case 15: return kKeyF1 + (number - 11);
    case 17: case 18: case 19: case 20: case 21: return kKeyF1 + 5 + (number - 17);
    case 23: return kKeyF11;
    case 24: return kKeyF12;
    default: return 0;
  }
}

// Shared by the "ESC [" and "ESC O" forms, which end in the same letters for these keys; P to S
// are F1 to F4.
int final_letter_key(int letter) {
  switch (letter) {
    case 'A': return kKeyUp;
    case 'B': return kKeyDown;
    case 'C': return kKeyRight;
    case 'D': return kKeyLeft;
    case 'H': return kKeyHome;
    case 'F': return kKeyEnd;
    case 'P': case 'Q': case 'R': case 'S': return kKeyF1 + (letter - 'P');
    default: return 0;
  }
}

// ESC [ params final: the parameters are digits and ";", the final byte is
// 0x40-0x7E. Only the first parameter matters here (the others are modifiers).
int read_csi(ByteSource& in) {
  int number = 0;
  bool first = true;
  for (int i = 0; i < kMaxSequence; i++) {
    const int b = in.next(kEscapeWaitMs);
    // A sequence that breaks off in a pause is dropped as no key, while a closed input is passed
    // on so the caller stops waiting.
    if (b < 0) return b == ByteSource::kEnd ? kInputEnded : 0;
    if (b >= '0' && b <= '9') {
      // No digit is added once the number reaches 1000, so it stays at 9999 or below and cannot
      // overflow. For "3;5~" the 5 is ignored and the 3 gives Delete.
      if (first && number < 1000) number = number * 10 + (b - '0');
      continue;
    }
    if (b == ';') {
      first = false;
      continue;
    }
    if (b >= 0x40 && b <= 0x7E) return b == '~' ? csi_tilde_key(number) : final_letter_key(b);
    if (b < 0x20 || b > 0x3F) return 0;  // not part of a sequence
  }
  return 0;
}

}  // namespace

// The first byte is awaited without limit; bytes that continue a sequence wait at most
// kEscapeWaitMs, which is how a lone Escape press is told from the start of a sequence.
int decode_key(ByteSource& in) {
  const int b = in.next(-1);
  if (b == ByteSource::kEnd) return kInputEnded;
  if (b < 0) return 0;
  if (b == 0x1b) {
    const int n = in.next(kEscapeWaitMs);
    if (n == ByteSource::kTimeout) return kKeyEscape;
    // The Escape already read still counts as a key; the closed input is reported by the next
    // call.
    if (n == ByteSource::kEnd) return kKeyEscape;
    if (n == '[') return read_csi(in);
    if (n == 'O') {
      const int f = in.next(kEscapeWaitMs);
      if (f == ByteSource::kEnd) return kInputEnded;
      return f < 0 ? 0 : final_letter_key(f);
    }
    return 0;  // Alt with a key: no meaning on this console
  }
  // Raw mode leaves carriage returns untranslated, so Enter can arrive as either byte; both become
  // 13.
  if (b == '\r' || b == '\n') return kKeyEnter;
  if (b == 0x7f) return kKeyBackspace;
  if (b >= 0x80) {
    // A UTF-8 character: its continuation bytes belong to it.
    const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    // The bytes are consumed so that they are not taken for further keys: 0xC3 0xA9 reads one more
    // byte and gives a single 0. A pause ends the character early.
    for (int i = 0; i < more; i++) {
      const int c = in.next(kEscapeWaitMs);
      if (c == ByteSource::kEnd) return kInputEnded;
      if (c < 0) break;
    }
    return 0;
  }
  return b;
}

// ---------------------------------------------------------------------------
// Scripted back-ends

int ScriptedBytes::next(int timeout_ms) {
  if (next_ >= items_.size()) return kEnd;
  // A pause ends a wait with a time limit; an unlimited wait sits it out.
  while (next_ < items_.size() && items_[next_] == kTimeout) {
    // The pause is used up either way. With 27, kTimeout, 65 the decoder sees Escape alone, and
    // its next call returns 65.
    next_++;
    if (timeout_ms >= 0) return kTimeout;
  }
  if (next_ >= items_.size()) return kEnd;
  return items_[next_++] & 0xFF;
}

int ScriptedConsole::read_key() {
  present();
  // The copy is taken before the check for remaining keys, so the read that answers kInputEnded
  // records a screen too.
  waits_.push_back(screen_);
  if (next_ >= keys_.size()) return kInputEnded;
  return keys_[next_++];
}

}  // namespace platform
