/*
 * Checks how single items are looked up in a setup text and how a whole setup file becomes the
 * engine's settings. SetupItems writes a text into a temporary directory and points the global
 * read path at it, so one lookup can be checked at a time. LoadSetup makes its directory the
 * current one, runs the full load and then inspects core::setup_config and script::play_state.
 * Those are globals shared by the test program, so both fixtures put neutral values back after
 * each test.
 */
#include "core/setup_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "script/play_state.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

namespace {

// Reads items from a setup file with the given text.
class SetupItems : public ::testing::Test {
 protected:
  void use(const std::string& text) {
    // The file name is the same on each call, so a second call in one test replaces the earlier
    // text.
    testkit::write_file(dir_.file("mwsetup.cfg"), testkit::to_bytes(text));
    core::setup_read_path = dir_.file("mwsetup.cfg");
  }
  std::string item(const char* section, const char* key) {
    std::string v;
    // The marker keeps a failed lookup apart from a key that is present with an empty value.
    return core::read_setup_item(section, key, v) ? v : "<none>";
  }
  void TearDown() override { core::setup_read_path = "nofile"; }
  testkit::TempDir dir_;
};

}  // namespace

TEST_F(SetupItems, SectionsKeysAndValues) {
  // Line endings are mixed, and the expected values carry no "\r": "digiindx=3\r\n" has to give
  // "3".
  use("; made by hand\r\n"
      "[Sound]\r\n"
      "digiindx=3\r\n"
      "digiid = \t 1234\r\n"
      "midiid\t=-1\n"
      "novalue\n"
      "[misc]\n"
      "datadir=  C:\\GAMES\\ \n"
      "[sound]\n"
      "usevox=0\n"
      "[language]\n"
      "translation=Deutsch");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"sound", "digiid", "1234"},  // "digiindx" differs from "digiid" in its first six characters
      {"SOUND", "DIGIINDX", "3"},
      {"sound", "digi", "<none>"},  // the key must be followed by "=" (blanks between allowed)
      {"sound", "midiid", "-1"},
      {"sound", "novalue", "<none>"},
      {"misc", "datadir", "C:\\GAMES\\ "},  // the rest of the line, spaces after "=" skipped
      {"sound", "usevox", "<none>"},  // only the first "[sound]" section is searched
      {"misc", "digiid", "<none>"},   // the next section header ends the search
      {"language", "translation", "Deutsch"},  // the last line, with no line break
      {"nosuch", "digiid", "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(item(c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST_F(SetupItems, IntegersAndMissingFile) {
  use("[misc]\nscreenres=2\nrefresh=abc\nbig=99999999999\n");
  EXPECT_EQ(core::read_setup_int("misc", "screenres"), 2);
  EXPECT_EQ(core::read_setup_int("misc", "refresh"), 0);  // not a number
  // 99999999999 does not fit an int, so the result is held at the largest one instead of wrapping.
  EXPECT_EQ(core::read_setup_int("misc", "big"), INT_MAX);
  // A missing key gives -1, which differs from the 0 of a value that is not a number.
  EXPECT_EQ(core::read_setup_int("misc", "cachemax"), -1);
  core::setup_read_path = dir_.file("gone.cfg");
  EXPECT_EQ(core::read_setup_int("misc", "screenres"), -1);
}

TEST_F(SetupItems, LongLinesAreReadInPieces) {
  // A line longer than 198 characters is examined in pieces, so its tail
  // reads as a line of its own.
  use("[misc]\n" + std::string(198, 'x') + "datafile=tail.qav\ndatafile=next.qav\n");
  // The 198 x's fill the first piece exactly, so the second piece begins with "datafile=" and
  // matches.
  EXPECT_EQ(item("misc", "datafile"), "tail.qav");
  use("[misc]\n" + std::string(197, 'x') + "datafile=tail.qav\ndatafile=next.qav\n");
  // With 197 x's the first piece also takes the "d". The second starts with "atafile=", which is
  // no match, and the search goes on to the next line.
  EXPECT_EQ(item("misc", "datafile"), "next.qav");
}

TEST(ReplaceFileName, Paths) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/usr/games/engine", "/usr/games/mwsetup.cfg"},
      {"C:\\GAMES\\ENGINE.EXE", "C:\\GAMES\\mwsetup.cfg"},
      {"C:ENGINE.EXE", "C:mwsetup.cfg"},
      {"engine", "mwsetup.cfg"},
      {"", "mwsetup.cfg"},
  };
  // What is kept ends with the last "/", "\" or ":"; with none of them the new name stands alone.
  for (const auto& c : cases) EXPECT_EQ(core::replace_file_name_in_path(c.path, "mwsetup.cfg"), c.expected) << c.path;
}

namespace {

class LoadSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    core::setup_config = core::SetupConfig();
    std::memset(&script::play_state, 0, sizeof script::play_state);
  }
  void TearDown() override {
    core::setup_config = core::SetupConfig();
    std::memset(&script::play_state, 0, sizeof script::play_state);
    core::setup_read_path = "nofile";
  }
  // Loads with `text` as the current directory's setup file (none when null).
  void load(const char* text) {
    if (text) testkit::write_file(dir_.file("mwsetup.cfg"), testkit::to_bytes(text));
    testkit::ScopedChdir cd(dir_.path());
    // The program path lies in a folder that is not created, so a setup file can only come from
    // the current directory.
    core::load_setup_file(dir_.file("nowhere/engine"));
  }
  testkit::TempDir dir_;
};

}  // namespace

TEST_F(LoadSetup, MissingFileKeepsTheDefaultsAndTheCommandLine) {
  script::play_state.playback = 1;
  core::setup_config.force_letterbox = 1;
  load(nullptr);
  EXPECT_EQ(core::setup_config.digital_driver, -1);
  EXPECT_EQ(core::setup_config.midi_driver, -1);
  EXPECT_EQ(core::setup_config.screen_resolution, 0);
  EXPECT_EQ(core::setup_config.data_dir, ".");
  EXPECT_EQ(core::setup_config.data_file, "mw2game.dat");
  EXPECT_EQ(core::setup_config.translation, "");
  EXPECT_EQ(core::setup_config.no_music_archive, 0);
  EXPECT_EQ(script::play_state.playback, 1);
  EXPECT_EQ(core::setup_config.force_letterbox, 1);
  // With no file found, the path is the one beside the program, not the one in the current
  // directory.
  EXPECT_EQ(core::setup_file_path, dir_.file("nowhere/mwsetup.cfg"));
}

TEST_F(LoadSetup, EveryKey) {
  script::play_state.playback = 1;
  load("[sound]\ndigiid=0\nmidiid=5\nusevox=0\nusespeech=1\n"
       "[misc]\nscreenres=1\nrefresh=75\nantialias=1\nnotruecolor=-4\nforceletterbox=1\n"
       "datadir=games/data/\ncachemax=2048\nreplay=demo.dat\n"
       "[language]\ntranslation=Deutsch\n[misc]\ndatafile=ignored.qav\n");
  const core::SetupConfig& c = core::setup_config;
  EXPECT_EQ(c.digital_driver, 0);
  EXPECT_EQ(c.midi_driver, 5);
  // The key is positive and the field negative: "usevox=0" sets the flag, "usespeech=1" leaves its
  // counterpart at 0.
  EXPECT_EQ(c.no_music_archive, 1);
  EXPECT_EQ(c.no_speech_archive, 0);
  EXPECT_EQ(c.screen_resolution, 1);
  EXPECT_EQ(c.refresh_rate, 75);
  EXPECT_EQ(c.antialias, 1);
  // The stored -4 is raised to 0.
  EXPECT_EQ(c.notruecolor, 0);
  EXPECT_EQ(c.force_letterbox, 1);
  EXPECT_EQ(c.data_dir, "games/data");
  EXPECT_EQ(c.data_file, "mw2game.dat");  // only the first [misc] section counts
  // The file counts in units of 1024 bytes, so 2048 becomes 2097152.
  EXPECT_EQ(c.cache_max_bytes, 2048 * 1024);
  EXPECT_EQ(c.replay_file, "demo.dat");
  EXPECT_EQ(c.translation, "Deutsch");
  EXPECT_EQ(script::play_state.playback, 1);
}

TEST_F(LoadSetup, AFileWithoutTheKeysOverridesTheCommandLine) {
  script::play_state.playback = 1;
  core::setup_config.force_letterbox = 1;
  load("[sound]\ndigiid=0\n");
  // Once a file is read, its missing keys count too: the 1 set before loading is lost. In
  // EveryKey, with a "replay" entry, playback ends as 1.
  EXPECT_EQ(script::play_state.playback, 0);
  EXPECT_EQ(core::setup_config.force_letterbox, -1);
  EXPECT_EQ(core::setup_config.refresh_rate, -1);
  EXPECT_EQ(core::setup_config.no_music_archive, 0);  // a missing "usevox" allows the archive
  EXPECT_EQ(core::setup_config.cache_max_bytes, 0);
}

TEST_F(LoadSetup, DataDirectoryAndResolutionLimits) {
  struct Case {
    const char* datadir;
    const char* expected;
  } cases[] = {{"C:\\", "C:\\"}, {"C:\\GAME\\", "C:\\GAME"}, {"D:", "D:"}, {"data/", "data"}};
  for (const auto& c : cases) {
    // A trailing separator is dropped, except in "C:\", where the bare "C:" would mean the drive's
    // current directory. The -3 is raised to 0 each time.
    load((std::string("[misc]\ndatadir=") + c.datadir + "\nscreenres=-3").c_str());
    EXPECT_EQ(core::setup_config.data_dir, c.expected) << c.datadir;
    EXPECT_EQ(core::setup_config.screen_resolution, 0);
  }
  load("[misc]\nscreenres=40000\n");
  EXPECT_EQ(core::setup_config.screen_resolution, core::kMaxScreenResolution);
}
