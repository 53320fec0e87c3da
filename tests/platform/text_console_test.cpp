/*
 * Checks a text screen of character and attribute cells and the ways it meets a terminal. Drawing
 * changes cells in memory; render_ansi turns them into escape sequences, either the whole picture
 * or the difference from an earlier one, and decode_key turns incoming bytes into key codes. The
 * console tests join both directions, once over pipes and once over a scripted list of keys that
 * keeps a copy of the screen at each wait. The last test asks which sound drivers the library has.
 */
#include "platform/text_console.h"

#include <allegro.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sound_drivers.h"

using namespace platform;

namespace {

// Stands in scripted input for a pause, which is what tells a lone Escape from the start of a
// longer sequence.
constexpr int T = ByteSource::kTimeout;

std::vector<int> bytes(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }

// Returns the keys with kInputEnded as the last entry. The limit of 100 keeps a decoder that never
// reports the end from hanging the test.
std::vector<int> decode_all(std::vector<int> input) {
  ScriptedBytes in(std::move(input));
  std::vector<int> keys;
  for (int i = 0; i < 100; i++) {
    const int k = decode_key(in);
    keys.push_back(k);
    if (k == kInputEnded) break;
  }
  return keys;
}

}  // namespace

TEST(TextScreen, DrawingIsCutAtTheEdges) {
  TextScreen s;
  s.clear(attr(kBlack, kLightGrey));
  // Columns run from 1 to 80 and rows from 1 to 25, so A, B and C land in columns 78 to 80 and the
  // other two letters are dropped.
  s.write(78, 1, "ABCDE", attr(kRed, kBlue));
  s.put(0, 1, 'x', 0x07);
  s.put(81, 25, 'x', 0x07);
  s.put(1, 26, 'x', 0x07);
  // The box is given as left, top, right and bottom. Cut to the screen, it leaves columns 1 to 3
  // of rows 24 and 25.
  s.fill(-5, 24, 3, 40, 0xB0, 0x71);
  EXPECT_EQ(s.at(78, 1).ch, 'A');
  EXPECT_EQ(s.at(80, 1).ch, 'C');
  // The background is in the high four bits and the foreground in the low: blue is 1 and red is 4,
  // which gives 0x14.
  EXPECT_EQ(s.at(80, 1).attr, 0x14);
  EXPECT_EQ(s.at(1, 2).ch, ' ');  // nothing wrapped onto the next row
  EXPECT_EQ(s.at(3, 25).ch, 0xB0);
  EXPECT_EQ(s.at(4, 25).ch, ' ');
  // Each shaded block takes three bytes in UTF-8, so three of them and a space make ten bytes.
  EXPECT_EQ(s.row_text(25).substr(0, 3 * 3 + 1), "░░░ ");
}

TEST(TextScreen, SaveAndRestoreGiveBackTheCellsUnderABox) {
  TextScreen s;
  // Each row gets its own letter and attribute, so cells put back on the wrong row would show: row
  // 20 is 'u' with attribute 20.
  for (int r = 1; r <= kRows; r++) s.fill(1, r, kColumns, r, static_cast<uint8_t>('a' + r % 26), static_cast<uint8_t>(r));
  const TextScreen before = s;
  const CellBlock under = s.save(75, 20, 85, 30);  // cut to the screen
  EXPECT_EQ(under.right, 80);
  EXPECT_EQ(under.bottom, 25);
  // Columns 75 to 80 and rows 20 to 25 are left of the 11 by 11 cells asked for.
  EXPECT_EQ(under.cells.size(), 6u * 6u);
  s.fill(70, 18, 80, 25, 0xDB, 0x08);
  s.restore(under);
  for (int r = 20; r <= 25; r++) {
    for (int c = 75; c <= 80; c++) EXPECT_EQ(s.at(c, r), before.at(c, r)) << c << "," << r;
  }
  EXPECT_EQ(s.at(70, 18).ch, 0xDB);  // outside the saved block: left as drawn
  CellBlock bad = under;
  bad.cells.pop_back();
  s.restore(bad);  // a block whose cells do not fill it is refused
  EXPECT_EQ(s.at(75, 20), before.at(75, 20));
}

TEST(TextConsole, CodePage437ToUtf8) {
  // Codes a terminal would obey as controls have pictures on this page, such as the face at 1 and
  // the house at 0x7F. Code 0 becomes a space, so its cell still fills a column.
  const std::pair<int, const char*> cases[] = {
      {0x00, " "}, {'A', "A"}, {0x01, "☺"}, {0x7F, "⌂"}, {0x80, "Ç"}, {0xB0, "░"}, {0xB3, "│"},
      {0xBA, "║"}, {0xBB, "╗"}, {0xBC, "╝"}, {0xC8, "╚"}, {0xC9, "╔"}, {0xCD, "═"}, {0xDA, "┌"},
      {0xDB, "█"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const auto& [ch, text] : cases) EXPECT_STREQ(cp437_to_utf8(static_cast<uint8_t>(ch)), text) << ch;
}

TEST(TextConsole, FirstPictureSetsUpAndDrawsEveryCell) {
  TextScreen s;
  // Attributes and escape codes number the colours differently: blue is 1 here but 4 there, so
  // blue on light grey goes out as 34;47, and a bright foreground moves from the 30s to the 90s.
  s.clear(attr(kBlue, kLightGrey));
  s.put(1, 1, 0xC9, attr(kWhite, kBlue));
  s.set_cursor_visible(false);
  const std::string out = render_ansi(s, nullptr);
  // Wrapping is turned off before anything is drawn, because a character in the last column of the
  // last row could otherwise scroll the picture on some terminals.
  EXPECT_EQ(out.rfind("\x1b[?7l\x1b[?25l\x1b[0m\x1b[2J", 0), 0u);
  // Bright white on blue, then blue on light grey for the rest.
  EXPECT_NE(out.find("\x1b[1;1H\x1b[0;97;44m╔\x1b[0;34;47m   "), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
}

TEST(TextConsole, LaterPicturesSendOnlyTheChangedCells) {
  TextScreen before;
  before.clear(0x07);
  before.set_cursor_visible(false);
  TextScreen now = before;
  now.write(10, 5, "ab", attr(kRed, kLightGrey));
  now.put(80, 25, 0xDB, 0x08);
  // Three cells differ. The two letters are neighbours with one attribute and share a move and a
  // colour code; the far corner needs its own. The last move returns the hidden cursor to its
  // place.
  EXPECT_EQ(render_ansi(now, &before),
            "\x1b[5;10H\x1b[0;31;47mab\x1b[25;80H\x1b[0;90;40m█\x1b[1;1H");
  now.set_cursor_visible(true);
  now.set_cursor(3, 4);
  // Equal cells leave only the cursor to send. The escape code takes the row first, so column 3,
  // row 4 becomes 4;3.
  EXPECT_EQ(render_ansi(now, &now), "\x1b[?25l\x1b[4;3H\x1b[?25h");
}

TEST(TextConsole, KeysFromEscapeSequences) {
  // Terminals spell one key in several ways, so Home appears four times, and the modifier in
  // "1;5A" is dropped. Unknown sequences and text outside ASCII give 0, which must stay distinct
  // from kInputEnded, or a stray key would look like the end of input.
  const std::pair<std::vector<int>, int> cases[] = {
      {bytes("\x1b[A"), kKeyUp},          {bytes("\x1b[B"), kKeyDown},
      {bytes("\x1bOA"), kKeyUp},          {bytes("\x1bOB"), kKeyDown},
      {bytes("\x1b[C"), kKeyRight},       {bytes("\x1b[D"), kKeyLeft},
      {bytes("\x1b[5~"), kKeyPageUp},     {bytes("\x1b[6~"), kKeyPageDown},
      {bytes("\x1b[1~"), kKeyHome},       {bytes("\x1b[7~"), kKeyHome},
      {bytes("\x1b[H"), kKeyHome},        {bytes("\x1bOH"), kKeyHome},
      {bytes("\x1b[4~"), kKeyEnd},        {bytes("\x1b[8~"), kKeyEnd},
      {bytes("\x1b[F"), kKeyEnd},         {bytes("\x1b[2~"), kKeyInsert},
      {bytes("\x1b[3~"), kKeyDelete},     {bytes("\x1bOP"), kKeyF1},
      {bytes("\x1b[15~"), kKeyF1 + 4},    {bytes("\x1b[21~"), kKeyF1 + 9},
      {bytes("\x1b[24~"), kKeyF12},       {bytes("\x1b[1;5A"), kKeyUp},
      {bytes("\r"), kKeyEnter},           {bytes("\n"), kKeyEnter},
      {bytes("\x7f"), kKeyBackspace},     {bytes("q"), 'q'},
      {{0x1b, T}, kKeyEscape},            {{0x1b}, kKeyEscape},
      {bytes("\x1b[99~"), 0},             {bytes("\x1bx"), 0},
      {bytes("\x1b[9999999999999999999999A"), 0},
      {bytes("\xc3\xa9"), 0},             {{}, kInputEnded},
  };
  for (const auto& [input, key] : cases) {
    ScriptedBytes in(input);
    EXPECT_EQ(decode_key(in), key) << ::testing::PrintToString(input);
  }
}

TEST(TextConsole, KeysFollowOneAnother) {
  // A lone Escape ends at the pause; a cut-off sequence costs only its bytes.
  std::vector<int> input = bytes("\x1b[A\x1b");
  input.push_back(T);
  for (int b : bytes("[Bx\x1b[5")) input.push_back(b);
  input.push_back(T);
  for (int b : bytes("\xc3\xa9\r")) input.push_back(b);
  // The pause has already given out the Escape, so "[Bx" after it are three plain characters. The
  // cut-off "\x1b[5" makes one 0, and the two bytes of the accented letter together make the
  // other.
  EXPECT_EQ(decode_all(input),
            (std::vector<int>{kKeyUp, kKeyEscape, '[', 'B', 'x', 0, 0, kKeyEnter, kInputEnded}));
}

TEST(TextConsole, TerminalBackEndDrawsAndReadsKeys) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  // The test holds the write end open itself, so a blocking read would wait for ever once the pipe
  // is empty.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  ASSERT_EQ(write(in[1], "\x1b[Bz", 4), 4);
  // Closing the write end lets the console meet the end of input after its two keys; asking again
  // repeats kInputEnded.
  close(in[1]);
  {
    // The console lives only in this block, because the sequence that restores the terminal is
    // expected as the last output once it is gone.
    std::unique_ptr<TextConsole> c = open_terminal_console(in[0], out[1]);
    c->screen().write(2, 1, "Title", attr(kBlack, kLightGrey));
    EXPECT_EQ(c->read_key(), kKeyDown);
    EXPECT_EQ(c->read_key(), 'z');
    EXPECT_EQ(c->read_key(), kInputEnded);
    EXPECT_EQ(c->read_key(), kInputEnded);
  }
  std::string shown;
  char buf[4096];
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) shown.append(buf, static_cast<size_t>(n));
  EXPECT_NE(shown.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(shown.find("\x1b[1;1H\x1b[0;37;40m \x1b[0;30;47mTitle"), std::string::npos);
  // The terminal gets its line wrap and cursor back at the end.
  EXPECT_GE(shown.size(), ansi_restore_terminal().size());
  EXPECT_EQ(shown.substr(shown.size() - ansi_restore_terminal().size()), ansi_restore_terminal());
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

TEST(TextConsole, ScriptedBackEndKeepsTheScreenAtEachWait) {
  // With one scripted key the second read finds none left, yet it still keeps the screen as it
  // stood.
  ScriptedConsole c({kKeyEnter});
  c.screen().write(1, 1, "one", 0x07);
  EXPECT_EQ(c.read_key(), kKeyEnter);
  c.screen().write(1, 1, "two", 0x07);
  EXPECT_EQ(c.read_key(), kInputEnded);
  ASSERT_EQ(c.waits().size(), 2u);
  EXPECT_EQ(c.waits()[0].row_text(1).substr(0, 3), "one");
  EXPECT_EQ(c.waits()[1].row_text(1).substr(0, 3), "two");
}

TEST(SoundDrivers, IdentifiersTheLibraryLacksAreNotPresent) {
  // Static, so repeating the test in one process does not start Allegro twice. SYSTEM_NONE starts
  // it without a windowing system.
  static const int started = install_allegro(SYSTEM_NONE, &errno, atexit);
  ASSERT_EQ(started, 0);
  using platform::four_cc;
  // The first letter takes the top byte: 0x41, 0x4C, 0x53, 0x41.
  EXPECT_EQ(four_cc('A', 'L', 'S', 'A'), 0x414C5341);
  // In Allegro -1 asks for automatic choice and 0 for no driver. Neither names a particular
  // driver, and both count as present.
  EXPECT_TRUE(platform::digital_driver_present(-1));
  EXPECT_TRUE(platform::digital_driver_present(0));
  EXPECT_TRUE(platform::midi_driver_present(-1));
  EXPECT_TRUE(platform::midi_driver_present(0));
  // The library's own detection would answer these with its silent driver.
  EXPECT_FALSE(platform::digital_driver_present(four_cc('S', 'B', '2', '0')));
  EXPECT_FALSE(platform::digital_driver_present(four_cc('E', 'S', 'S', ' ')));
  EXPECT_FALSE(platform::midi_driver_present(four_cc('M', 'P', 'U', ' ')));
  EXPECT_FALSE(platform::midi_driver_present(four_cc('O', 'P', 'L', '2')));
}
