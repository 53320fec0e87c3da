#include "core/setup_program.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "base/fatal.h"
#include "testkit/tempdir.h"

using namespace platform;

namespace {

constexpr int Up = kKeyUp, Down = kKeyDown, Enter = kKeyEnter, Esc = kKeyEscape;
constexpr int PgUp = kKeyPageUp, PgDn = kKeyPageDown, Home = kKeyHome, End = kKeyEnd;

// These two tell whether an entry is the selected one; the tests look at colours because the text
// is the same either way.
const uint8_t kMenuAttr = attr(kWhite, kBlue);
const uint8_t kSelectedAttr = attr(kBlue, kLightGrey);

// A file that does not exist reads as an empty string, which the end-of-input test relies on.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& text) {
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the program under test opens the file.
  std::ofstream(path, std::ios::binary) << text;
}

// The text of `n` cells from `col` on `row`.
std::string cells(const TextScreen& s, int col, int row, int n) {
  std::string t;
  // The screen holds CP437 codes. Converting them lets the tests write box characters such as "╔"
  // as plain literals.
  for (int i = 0; i < n; i++) t += cp437_to_utf8(s.at(col + i, row).ch);
  return t;
}

// The row on which `text` stands at `col`, 0 when it does not.
int row_of(const TextScreen& s, int col, const std::string& text) {
  for (int r = 1; r <= kRows; r++) {
    // The size in bytes serves as the number of cells, which is right for ASCII only: a box
    // character takes three bytes in UTF-8 but one cell.
    if (cells(s, col, r, static_cast<int>(text.size())) == text) return r;
  }
  return 0;
}

// The menu entries' column: the main menu is 35 wide and centred on 40.
constexpr int kMainEntryColumn = 40 - 35 / 2 + 4;

// One run of the program with its inputs and results. Tests set `stored`, the present lists or
// `path` first, then call go(), then look at the waits and the file.
struct SetupRun {
  testkit::TempDir dir;
  std::string path = dir.file("mwsetup.cfg");
  std::map<std::string, int> stored;  // "section/key" -> value of the old file
  int reads = 0;
  std::vector<int> present_digital, present_midi;
  std::unique_ptr<ScriptedConsole> console;
  core::SetupOutcome outcome{};

  core::SetupOutcome go(std::vector<int> keys) {
    // The console belongs to the SetupRun rather than to this call, so its recorded screens can
    // still be read after the program has returned.
    console = std::make_unique<ScriptedConsole>(std::move(keys));
    core::SetupProgramEnv env;
    env.console = console.get();
    env.setup_file_path = path;
    env.read_setup_int = [this](const char* section, const char* key) {
      // Counting the calls lets a test show that the reader is left alone when there is no old
      // file.
      reads++;
      auto it = stored.find(std::string(section) + "/" + key);
      // A missing key gives -1, as core::read_setup_int does.
      return it == stored.end() ? -1 : it->second;
    };
    env.digital_present = [this](int id) {
      // With the lists left empty, no device is found, and choosing a real driver leads to the
      // "not found" message.
      return std::find(present_digital.begin(), present_digital.end(), id) != present_digital.end();
    };
    env.midi_present = [this](int id) {
      return std::find(present_midi.begin(), present_midi.end(), id) != present_midi.end();
    };
    outcome = run_setup_program(env);
    return outcome;
  }
  const TextScreen& wait(size_t i) const { return console->waits().at(i); }
  std::string file() const { return slurp(path); }
};

}  // namespace

TEST(SetupProgram, FileTextIsExact) {
  // The identifiers are written as decimal numbers: 0x53423230 appears as 1396847152. A blank line
  // separates the two sections.
  EXPECT_EQ(core::setup_file_text(2, 0x53423230, 7, 0x4D505520, 1),
            "[sound]\ndigiindx=2\ndigiid=1396847152\nmidiindx=7\nmidiid=1297110304\n\n[misc]\nscreenres=1\n");
}

TEST(SetupProgram, DriverTablesKeepTheStoredPositions) {
  using Table = std::vector<std::pair<const char*, std::string>>;
  // Names and identifiers; the first two entries are autodetect (-1) and none (0).
  auto check = [](const std::vector<core::SetupDriverEntry>& drivers, const Table& want) {
    // A fatal assertion, because the loop below indexes both lists up to the same length.
    ASSERT_EQ(drivers.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_STREQ(drivers[i].name, want[i].first);
      const std::string& id = want[i].second;
      // Four characters are packed with the first in the highest byte, and short names are padded
      // with spaces. "SB20" is 0x53, 0x42, 0x32, 0x30 and gives 0x53423230.
      const int expected = i == 0 ? -1 : i == 1 ? 0 : (id[0] << 24) | (id[1] << 16) | (id[2] << 8) | id[3];
      EXPECT_EQ(drivers[i].id, expected) << want[i].first;
    }
  };
  check(core::setup_digital_drivers,
        {{"Autodetect sound card", ""}, {"No digital sound", ""}, {"Sound Blaster", "SB20"},
         {"Sound Blaster Pro", "SBP "}, {"Sound Blaster 16/AWE32", "SB16"}, {"ESS Audiodrive", "ESS "},
         {"ALSA digital sound", "ALSA"}});
  // "Adlib" and "Sound Blaster" share the identifier "OPL2", so an identifier alone does not tell
  // which entry was chosen; the position does. Inserting or moving entries would change the
  // meaning of positions already stored in setup files.
  check(core::setup_midi_drivers,
        {{"Autodetect music card", ""}, {"No music", ""}, {"Adlib", "OPL2"}, {"Sound Blaster", "OPL2"},
         {"Sound Blaster Pro-II/SB16", "OPL3"}, {"Sound Blaster AWE32", "AWE "}, {"SB MIDI out", "SB  "},
         {"General MIDI (SB Live!/MPU-401)", "MPU "}, {"Software wavetable synth", "DIGI"},
         {"ALSA MIDI sequencer", "AMID"}});
}

TEST(SetupProgram, TitleScreenSettingsBoxAndMainMenu) {
  SetupRun run;
  // The first Escape opens the question about saving and the second goes back to the menu, where
  // the keys run out. The checks below use the first screen, before either key.
  run.go({Esc, Esc});
  const TextScreen& s = run.wait(0);
  EXPECT_EQ(cells(s, 1, 1, 25), " Mosswood Workshop Setup ");
  EXPECT_EQ(s.at(2, 1).attr, attr(kBlack, kLightGrey));
  const std::string right = "Sound and screen settings";
  // The text is 25 long and starts at column 55, which leaves column 80 for the closing blank.
  EXPECT_EQ(cells(s, 80 - static_cast<int>(right.size()), 1, static_cast<int>(right.size()) + 1), right + " ");
  for (int r : {2, 24}) {
    // Rows 2 and 24 are the first and last rows of the shaded background, between the title line
    // and the help line.
    EXPECT_EQ(s.at(1, r).ch, 0xB0);
    EXPECT_EQ(s.at(80, r).attr, attr(kBlue, kLightGrey));
  }
  // The settings box with its labels, values and shadow.
  EXPECT_EQ(cells(s, 12, 3, 2), "╔═");
  // The lower right corner: the box covers columns 12 to 67 and rows 3 to 7.
  EXPECT_EQ(s.at(67, 7).ch, 0xBC);
  EXPECT_EQ(s.at(13, 4).attr, attr(kBlack, kCyan));
  EXPECT_EQ(cells(s, 14, 4, 20), "Digital sound:      ");
  EXPECT_EQ(cells(s, 14, 5, 20), "MIDI music:         ");
  EXPECT_EQ(cells(s, 14, 6, 20), "Screen resolution:  ");
  EXPECT_EQ(cells(s, 34, 4, 29), "Autodetect sound card        ");
  EXPECT_EQ(cells(s, 34, 5, 29), "Autodetect music card        ");
  EXPECT_EQ(cells(s, 34, 6, 29), "320 x 200                    ");
  // The shadow is shifted by one cell right and down, so it covers column 68 from row 4 and row 8
  // from column 13. The cells at (68, 3) and (12, 8) stay background.
  EXPECT_EQ(cells(s, 68, 4, 1), "█");
  EXPECT_EQ(cells(s, 68, 8, 1), "█");
  EXPECT_EQ(cells(s, 13, 8, 1), "█");
  EXPECT_EQ(cells(s, 12, 8, 1), "░");
  EXPECT_EQ(s.at(68, 3).ch, 0xB0);
  // The main menu: 35 wide (longest entry + 8), centred on column 40.
  const int top = row_of(s, kMainEntryColumn, "Select digital sound driver");
  // Fatal, since a 0 here would send the lookups below to row -1.
  ASSERT_GT(top, 0);
  EXPECT_EQ(s.at(kMainEntryColumn - 4, top - 1).ch, 0xC9);
  EXPECT_EQ(s.at(kMainEntryColumn - 4 + 34, top - 1).ch, 0xBB);
  EXPECT_EQ(cells(s, kMainEntryColumn, top + 3, 21), "Exit and save changes");
  // The cell before the text is coloured too: the selection bar spans the inside of the box, not
  // just the words.
  EXPECT_EQ(s.at(kMainEntryColumn - 3, top).attr, kSelectedAttr);
  EXPECT_EQ(s.at(kMainEntryColumn, top + 1).attr, kMenuAttr);
  EXPECT_EQ(cells(s, kMainEntryColumn - 4 + 35, top + 1, 1), "█");  // shadow
  EXPECT_EQ(cells(s, 1, 25, 44), " Specify which digital sound card you have. ");
  EXPECT_EQ(s.at(2, 25).attr, attr(kBlack, kLightGrey));
  EXPECT_FALSE(s.cursor_visible());
}

TEST(SetupProgram, ExitAndSaveWritesExactlyTheKeys) {
  SetupRun run;
  // The whole file is replaced, not edited: the language section and "datadir" are gone from the
  // text expected below. The numbers in this text play no part, because the reader answers from
  // `stored`, which is empty.
  spit(run.path, "[sound]\ndigiid=5\n[language]\ntranslation=Deutsch\n[misc]\ndatadir=C:\\GAME\n");
  // End moves to the last entry of the main menu, "Exit and save changes".
  EXPECT_EQ(run.go({End, Enter}), core::SetupOutcome::saved);
  EXPECT_EQ(run.file(), "[sound]\ndigiindx=0\ndigiid=-1\nmidiindx=0\nmidiid=-1\n\n[misc]\nscreenres=0\n");
  // The screen is left cleared, light grey on black, with the cursor.
  const TextScreen& last = run.console->screen();
  for (int r : {1, 13, 25}) EXPECT_EQ(last.at(40, r), (Cell{' ', attr(kLightGrey, kBlack)}));
  EXPECT_TRUE(last.cursor_visible());
  EXPECT_EQ(last.cursor_row(), 1);
}

TEST(SetupProgram, EscapeAsksWhetherToSave) {
  struct Case {
    std::vector<int> keys;
    core::SetupOutcome outcome;
    bool written;
  };
  const Case cases[] = {
      {{Esc, Enter}, core::SetupOutcome::saved, true},          // Yes
      {{Esc, Down, Enter}, core::SetupOutcome::not_saved, false},  // No
      {{Esc, Esc, Esc, Up, Enter}, core::SetupOutcome::saved, true},  // back to the menu, then Yes
  };
  for (const Case& c : cases) {
    SetupRun run;
    // Text the program would not write itself, so that a change in the file proves it was saved.
    spit(run.path, "old");
    EXPECT_EQ(run.go(c.keys), c.outcome);
    EXPECT_EQ(run.file() != "old", c.written);
    // Each case begins with Escape, so the second screen is the question. Its answers are in a box
    // of their own, 3 + 8 = 11 wide, which puts the text in column 39.
    const TextScreen& q = run.wait(1);
    const int row = row_of(q, 23, "Do you want to save your settings?");
    EXPECT_GT(row, 0);
    EXPECT_EQ(cells(q, 40 - 11 / 2 + 4, row + 4, 3), "Yes");
    EXPECT_EQ(cells(q, 40 - 11 / 2 + 4, row + 5, 2), "No");
  }
}

TEST(SetupProgram, MainMenuReturnsWithTheLastEntrySelected) {
  SetupRun run;
  // Resolution menu opened and cancelled, then Escape twice: the main menu is
  // back on "Select screen resolution".
  run.go({Down, Down, Enter, Esc, Esc, Esc});
  // Keys 0 to 2 open the resolution menu, shown in wait 3. The Escape taken there brings the main
  // menu back in wait 4.
  const TextScreen& s = run.wait(4);
  const int row = row_of(s, kMainEntryColumn, "Select screen resolution");
  ASSERT_GT(row, 0);
  EXPECT_EQ(s.at(kMainEntryColumn, row).attr, kSelectedAttr);
  EXPECT_EQ(cells(s, 1, 25, 35), " Choose whether to use VGA or SVGA ");
}

TEST(SetupProgram, MissingSoundHardwareIsReportedAndTheMenuReopensOnAutodetect) {
  SetupRun run;
  // Digital menu: "No digital sound" (always there), then "Sound Blaster"
  // (absent), a key for the message, then Enter on the entry now selected.
  EXPECT_EQ(run.go({Enter, Down, Enter, Enter, Down, Enter, 'x', Enter, End, Enter}), core::SetupOutcome::saved);
  EXPECT_EQ(run.file(), core::setup_file_text(0, -1, 0, -1, 0));
  // Keys 0 to 2 choose "No digital sound", key 3 reopens the menu on that entry, and keys 4 and 5
  // move to "Sound Blaster" and try it. The message is therefore in wait 6 and the reopened menu
  // in wait 7.
  const TextScreen& alert = run.wait(6);
  const int row = row_of(alert, 20, "The chosen sound hardware was not found.");
  ASSERT_GT(row, 0);
  EXPECT_EQ(cells(alert, 21, row + 1, 38), "Choose Autodetect if you are not sure.");
  EXPECT_EQ(alert.at(20, row).attr, attr(kWhite, kRed));
  // The reopened menu has autodetect selected, the settings box still shows
  // the last valid choice.
  const TextScreen& again = run.wait(7);
  // This menu is 30 wide, its longest entry "Sound Blaster 16/AWE32" having 22 characters, so its
  // text starts in column 29.
  const int first = row_of(again, 40 - 30 / 2 + 4, "Autodetect sound card");
  ASSERT_GT(first, 0);
  EXPECT_EQ(again.at(40 - 30 / 2 + 4, first).attr, kSelectedAttr);
  // The message must have been taken off the screen before the menu is shown again.
  EXPECT_EQ(row_of(again, 20, "The chosen sound hardware was not found."), 0);
  EXPECT_EQ(cells(again, 34, 4, 16), "No digital sound");
}

TEST(SetupProgram, MissingMusicHardwareHasItsOwnMessage) {
  SetupRun run;
  // Down and Enter open the music menu and two Downs reach "Adlib", which is absent. The first
  // Escape dismisses the message, the second leaves the reopened menu. The last two keys open the
  // resolution menu, where the input ends, hence the outcome below.
  run.go({Down, Enter, Down, Down, Enter, Esc, Esc, Down, Enter});
  const TextScreen& alert = run.wait(5);
  EXPECT_GT(row_of(alert, 20, "The chosen music hardware was not found."), 0);
  // Escape in the reopened menu keeps the choice it fell back to.
  EXPECT_EQ(run.outcome, core::SetupOutcome::not_saved);
  EXPECT_EQ(cells(run.wait(7), 34, 5, 21), "Autodetect music card");
}

TEST(SetupProgram, PresentDriversAreWrittenWithTheirIdentifiers) {
  SetupRun run;
  run.present_digital = {0x414C5341};
  run.present_midi = {0x4D505520};
  // ALSA (last digital entry), General MIDI (entry 7), 960 x 600.
  EXPECT_EQ(run.go({Enter, End, Enter, Down, Enter, Home, PgDn, Up, Up, Enter, Down, Enter, End, Enter, End, Enter}),
            core::SetupOutcome::saved);
  EXPECT_EQ(run.file(), core::setup_file_text(6, 0x414C5341, 7, 0x4D505520, 2));
  const TextScreen& s = run.console->waits().back();
  EXPECT_EQ(cells(s, 34, 4, 19), "ALSA digital sound ");
  // The name has 31 characters and the value field 33, from column 34 to 66, so two blanks remain
  // before the frame in column 67.
  EXPECT_EQ(cells(s, 34, 5, 33), "General MIDI (SB Live!/MPU-401)  ");
  EXPECT_EQ(cells(s, 34, 6, 10), "960 x 600 ");
  EXPECT_EQ(s.at(67, 5).ch, 0xBA);  // the long name stays inside the frame
}

TEST(SetupProgram, AShorterNameLeavesNothingOfALongerOne) {
  SetupRun run;
  run.present_midi = {0x4D505520};
  // General MIDI is chosen first and "No music" after it, then the run ends through the question
  // with "No".
  run.go({Down, Enter, End, Up, Up, Enter, Enter, Home, Down, Enter, Esc, Down, Enter});
  const TextScreen& s = run.console->waits().back();
  // All 33 cells of the field are compared: a name of 8 characters has to be followed by 25
  // blanks, or the end of the longer name would still show.
  EXPECT_EQ(cells(s, 34, 5, 33), std::string("No music") + std::string(25, ' '));
}

TEST(SetupProgram, ResolutionMenuShowsItsHelpLines) {
  SetupRun run;
  run.go({Down, Down, Enter, Down, Down, Down, Esc, Esc, Down, Enter});
  const char* help[] = {"Low-res VGA (fastest game speed)", "High-res VESA SVGA 640x400 (Pentium133+ only)",
                        "Ultra-hires (at 1024x768), hi-spec only", "Ultra-hires (at 1024x768), hi-spec only"};
  for (int i = 0; i < 4; i++) {
    const std::string h = help[i];
    // The last two texts are equal because the third Down stays on the third and last entry. The
    // blank after each text catches remains of a longer help line.
    EXPECT_EQ(cells(run.wait(3 + i), 2, 25, static_cast<int>(h.size()) + 1), h + " ") << i;
  }
  // Escape keeps the resolution.
  EXPECT_EQ(cells(run.wait(7), 34, 6, 9), "320 x 200");
}

TEST(SetupProgram, StoredChoicesAreReadAndBadOnesFallBack) {
  struct Case {
    std::map<std::string, int> stored;
    bool file_exists;
    const char* digital;
    const char* midi;
    const char* resolution;
  };
  const Case cases[] = {
      {{{"sound/digiindx", 4}, {"sound/midiindx", 8}, {"misc/screenres", 2}}, true,
       "Sound Blaster 16/AWE32", "Software wavetable synth", "960 x 600"},
      // Negative, missing and past the menu's end: the first entry.
      {{{"sound/digiindx", 7}, {"sound/midiindx", -5}, {"misc/screenres", 3}}, true,
       "Autodetect sound card", "Autodetect music card", "320 x 200"},
      {{{"sound/digiindx", 2147483647}}, true, "Autodetect sound card", "Autodetect music card", "320 x 200"},
      // Without a file the reader is not asked.
      {{{"sound/digiindx", 4}}, false, "Autodetect sound card", "Autodetect music card", "320 x 200"},
  };
  for (const Case& c : cases) {
    SetupRun run;
    run.stored = c.stored;
    if (c.file_exists) spit(run.path, "[sound]\n");
    run.go({End, Enter});
    const TextScreen& s = run.wait(0);
    EXPECT_EQ(cells(s, 34, 4, static_cast<int>(strlen(c.digital))), c.digital);
    EXPECT_EQ(cells(s, 34, 5, static_cast<int>(strlen(c.midi))), c.midi);
    EXPECT_EQ(cells(s, 34, 6, static_cast<int>(strlen(c.resolution))), c.resolution);
    // One read each for the two driver positions and the resolution; the stored identifiers are
    // not asked for.
    EXPECT_EQ(run.reads, c.file_exists ? 3 : 0);
  }
  // The stored positions are written back as read.
  SetupRun run;
  // No device is reported as present here, yet positions 3 and 2 are kept: the presence test
  // applies to a choice made in a menu, not to one read from the file.
  run.stored = {{"sound/digiindx", 3}, {"sound/midiindx", 2}, {"misc/screenres", 1}};
  spit(run.path, "x");
  run.go({End, Enter});
  EXPECT_EQ(run.file(), core::setup_file_text(3, core::setup_digital_drivers[3].id, 2, core::setup_midi_drivers[2].id, 1));
}

TEST(SetupProgram, AFileThatCannotBeWrittenIsReported) {
  SetupRun run;
  // The folder is not created, so opening the file for writing fails. The extra Enter dismisses
  // the message, and the outcome is still a failure.
  run.path = run.dir.file("missing-folder/mwsetup.cfg");
  EXPECT_EQ(run.go({End, Enter, Enter}), core::SetupOutcome::save_failed);
  EXPECT_GT(row_of(run.wait(2), 22, "The setup file could not be written."), 0);
}

TEST(SetupProgram, EndOfInputEndsWithoutSaving) {
  // The input ends in a different place each time: the main menu, the driver menu, the question
  // about saving and the missing-hardware message.
  for (std::vector<int> keys : {std::vector<int>{}, {Enter}, {Esc}, {Enter, Down, Down, Enter}}) {
    SetupRun run;
    EXPECT_EQ(run.go(keys), core::SetupOutcome::not_saved);
    // Nothing was written, so the file does not exist and reads as empty.
    EXPECT_EQ(run.file(), "");
    EXPECT_EQ(run.console->screen().at(1, 1), (Cell{' ', attr(kLightGrey, kBlack)}));
    EXPECT_TRUE(run.console->screen().cursor_visible());
  }
}

TEST(SetupTextUi, LongMenusScrollAndPageByTheShownCount) {
  std::vector<std::string> entries;
  for (int i = 0; i < 30; i++) entries.push_back("Entry " + std::to_string(i));
  ScriptedConsole c({PgDn, PgDn, Up, End, PgUp, Home, 'x', kKeyLeft, Down, Enter});
  c.screen().clear(0x07);
  core::SetupTextUi ui(c);
  // The selection moves 0, 18, 29, 28, 29, 11, 0, then stays at 0 for 'x' and Left, and ends on 1,
  // which Enter returns.
  EXPECT_EQ(ui.text_menu(entries, {}, 0, 0), 1);
  // A selection outside the list starts on its nearest end.
  ScriptedConsole ends({Enter, Enter});
  core::SetupTextUi ends_ui(ends);
  EXPECT_EQ(ends_ui.text_menu({"a", "b", "c"}, {}, 99, 0), 2);
  EXPECT_EQ(ends_ui.text_menu({"a", "b", "c"}, {}, -4, 0), 0);
  // 18 shown, the box 16 wide from column 32, on rows 3 to 22.
  const auto& w = c.waits();
  // One screen per key, the dropped ones included, so w[i] is the state before key i.
  ASSERT_EQ(w.size(), 10u);
  EXPECT_EQ(cells(w[0], 36, 4, 7), "Entry 0");
  EXPECT_EQ(cells(w[0], 36, 21, 8), "Entry 17");
  EXPECT_EQ(w[0].at(32, 3).ch, 0xC9);
  EXPECT_EQ(w[0].at(32, 22).ch, 0xC8);
  EXPECT_EQ(cells(w[1], 36, 21, 8), "Entry 18");  // PgDn: 18 on, list scrolled by one
  EXPECT_EQ(w[1].at(36, 21).attr, kSelectedAttr);
  // 18 + 18 = 36 is past the end and is held at 29; the 18 entries shown are then 12 to 29.
  EXPECT_EQ(cells(w[2], 36, 21, 8), "Entry 29");  // PgDn again stops at the end
  EXPECT_EQ(cells(w[2], 36, 4, 8), "Entry 12");
  EXPECT_EQ(w[3].at(36, 20).attr, kSelectedAttr);  // Up: 28, no scroll
  EXPECT_EQ(cells(w[3], 36, 4, 8), "Entry 12");
  EXPECT_EQ(cells(w[5], 36, 4, 8), "Entry 11");  // PgUp from the end: 29 - 18, at the top
  EXPECT_EQ(w[5].at(36, 4).attr, kSelectedAttr);
  // The trailing blank matters: "Entry 11" stood in this row before, and its last digit has to be
  // erased.
  EXPECT_EQ(cells(w[6], 36, 4, 8), "Entry 0 ");  // Home
  EXPECT_EQ(w[6].at(36, 4).attr, kSelectedAttr);
  EXPECT_EQ(w[8].at(36, 4).attr, kSelectedAttr);  // 'x' and Left are dropped
  // The box is gone afterwards.
  EXPECT_EQ(c.screen().at(32, 3), (Cell{' ', 0x07}));
  EXPECT_EQ(ui.open_boxes(), 0);
}

TEST(SetupTextUi, HelpLinesMarkTheCharacterAfterTheBar) {
  ScriptedConsole c({Down, Esc});
  c.screen().clear(attr(kBlack, kLightGrey));
  c.screen().write(2, 25, "underneath", attr(kBlack, kLightGrey));
  core::SetupTextUi ui(c);
  // Help lines belong to entries by position. Escape gives -1, which is not a valid entry.
  EXPECT_EQ(ui.text_menu({"One", "Two"}, {"Press |Q to quit", "Only one"}, 0, 0), -1);
  const TextScreen& s = c.waits()[0];
  EXPECT_EQ(cells(s, 1, 25, 16), " Press Q to quit");
  // The bar itself is not drawn. The text starts in column 2, so the Q stands in column 8, and
  // only that cell is red.
  EXPECT_EQ(s.at(8, 25).attr, attr(kRed, kLightGrey));
  EXPECT_EQ(s.at(9, 25).attr, attr(kBlack, kLightGrey));
  EXPECT_EQ(s.at(7, 25).attr, attr(kBlack, kLightGrey));
  // The blanks after the text show that the longer first help line has been wiped.
  EXPECT_EQ(cells(c.waits()[1], 1, 25, 16), " Only one       ");
  EXPECT_EQ(c.waits()[1].at(40 - 11 / 2 + 4, 13).attr, kSelectedAttr);
  // Closing the menu puts back the help line's old contents as well as the cells under the box.
  EXPECT_EQ(cells(c.screen(), 1, 25, 12), " underneath ");
  // An empty list returns at once with -1; the script has no keys left by now.
  EXPECT_EQ(ui.text_menu({}, {}, 0, 0), -1);
}

TEST(SetupTextUi, NestedBoxesPutBackWhatWasUnder) {
  // Makes a fatal exit throw base::EngineExit, so that opening one box too many can be checked
  // without ending the test program.
  base::set_throwing_exit_handler();
  ScriptedConsole c({});
  TextScreen& s = c.screen();
  // Each row gets its own character and colour, so a cell put back in the wrong row is noticed.
  for (int r = 1; r <= kRows; r++) s.fill(1, r, kColumns, r, static_cast<uint8_t>('A' + r), static_cast<uint8_t>(r));
  const TextScreen before = s;
  core::SetupTextUi ui(c);
  std::vector<TextScreen> stages;
  for (int i = 0; i < core::SetupTextUi::kMaxBoxes; i++) {
    // stages[i] is the screen before box i is opened, which is what closing box i has to bring
    // back.
    stages.push_back(s);
    ui.open_box(10 + 3 * i, 5 + i, 60 + 3 * i, 12 + i, static_cast<uint8_t>(0x10 * i + 15));
  }
  // These positions depend on kMaxBoxes being 5: the last box has i = 4 and ends at column 60 + 12
  // = 72 and row 12 + 4 = 16, so its shadow is in column 73 and row 17.
  EXPECT_EQ(s.at(73, 10).ch, 0xDB);  // the last box's shadow, right
  EXPECT_EQ(s.at(73, 17).ch, 0xDB);  // and below
  EXPECT_EQ(s.at(74, 17), before.at(74, 17));
  // The refused box must not draw either, or the row comparisons below would find its remains at
  // the top left.
  EXPECT_THROW(ui.open_box(1, 1, 5, 5, 0x1F), base::EngineExit);
  // The boxes overlap, so they can only be undone in reverse order, the last one opened first.
  for (int i = core::SetupTextUi::kMaxBoxes - 1; i >= 0; i--) {
    ui.close_box();
    for (int r = 1; r <= kRows; r++) ASSERT_EQ(s.row_text(r), stages[static_cast<size_t>(i)].row_text(r)) << i;
  }
  for (int r = 1; r <= kRows; r++) {
    // The loop above compares characters only; this one compares the colours too.
    for (int col = 1; col <= kColumns; col++) ASSERT_EQ(s.at(col, r), before.at(col, r));
  }
  ui.close_box();  // nothing open: no change
  EXPECT_EQ(s.at(1, 1), before.at(1, 1));
}
