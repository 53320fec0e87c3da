/*
 * Follows the engine's start and end in separate steps: reading the command line, finding the game
 * archive, checking the machine, choosing a graphics mode and reporting an unexpected exit. Much
 * of the result lands in globals such as core::setup_config, core::debug_flags and
 * script::play_state, not in return values. StartupState therefore clears them around each test
 * that uses it, and other tests save or reset what they touch. Graphics modes are not really set:
 * ScriptedModes takes the place of the mode setter, notes each attempt and decides which one
 * succeeds.
 */
#include "core/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "base/fatal.h"
#include "script/play_state.h"
#include "core/setup_file.h"
#include "data/archive.h"
#include "gfx/draw.h"
#include "data/compiled_script.h"
#include "script/script_instance.h"
#include "script/script_runs.h"
#include "script/vm.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"
#include "world/room.h"

namespace {

bool read_args(std::vector<const char*> args, core::CommandLine& line) {
  // Stands for argv[0], the program name, so the tests list only the real arguments.
  args.insert(args.begin(), "engine");
  return read_command_line(static_cast<int>(args.size()), args.data(), line);
}

// Options, archive search and mode selection share these globals. Clearing them both before and
// after keeps one test's options out of the next.
class StartupState : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    reset();
    // The installed setter points to an object local to the test body, which is gone by now, so it
    // must not stay in place.
    core::set_graphics_mode_setter(nullptr);
    data::open_archive(nullptr);
  }
  static void reset() {
    core::setup_config = core::SetupConfig();
    std::memset(&script::play_state, 0, sizeof script::play_state);
    core::debug_flags = 0;
    core::show_fps = false;
    core::mode_force_depth = 0;
    core::mode_hicolor = false;
    core::last_mode_result = -1;
  }
};

}  // namespace

using CommandLineTest = StartupState;

TEST_F(CommandLineTest, QuestionMarkEndsTheRun) {
  // A "?" as second character ends the run whatever the first character is, and also when other
  // options come before it.
  const std::vector<std::vector<const char*>> ending = {{"-?"}, {"/?"}, {"game.qav", "x?"}, {"-noiface", "-?"}};
  for (const auto& args : ending) {
    core::CommandLine line;
    EXPECT_FALSE(read_args(args, line)) << args[0];
  }
  core::CommandLine line;
  EXPECT_TRUE(read_args({"?"}, line));  // the "?" must be the second character
}

TEST_F(CommandLineTest, OptionsAndTheGameFile) {
  core::CommandLine line;
  // Mixed spellings such as "-SHELLLAUNCH" and "-NoScript" count, so case is ignored, and an
  // unknown option does not make the reading fail.
  ASSERT_TRUE(read_args({"first.qav", "-SHELLLAUNCH", "-windowed", "-hicolor", "-letterbox", "-record", "-playback",
                         "--15bit", "--fps", "-nospr", "-NoScript", "-unknown", "second.qav", "--test"},
                        line));
  EXPECT_TRUE(line.shell_launch);
  EXPECT_EQ(line.window_choice, 1);
  EXPECT_TRUE(line.hicolor);
  EXPECT_EQ(line.force_depth, 15);
  EXPECT_EQ(line.game_file, "second.qav");  // the last one wins
  // From here on the results are in globals; the CommandLine holds only what later start-up steps
  // take from it.
  EXPECT_TRUE(core::show_fps);
  EXPECT_EQ(core::setup_config.force_letterbox, 1);
  EXPECT_EQ(script::play_state.recording, 1);
  EXPECT_EQ(script::play_state.playback, 1);
  EXPECT_EQ(core::debug_flags, core::kDebugNoSprites | core::kDebugNoScript | core::kDebugTestMode);
}

TEST_F(CommandLineTest, DebugFlagBits) {
  struct Case {
    const char* option;
    int bit;
  } cases[] = {{"-noiface", 0x1},  {"-nosprdisp", 0x2}, {"-nospr", 0x4},     {"-noupdate", 0x8},
               {"-nosound", 0x10}, {"-nomusic", 0x20},  {"-noscript", 0x40}, {"-dbgscript", 0x80},
               {"--test", 0x100},  {"-updatereg", 0x200}, {"-novideo", 0x400}};
  for (const auto& c : cases) {
    core::CommandLine line;
    ASSERT_TRUE(read_args({c.option}, line));
    // Compared for equality without a reset between the cases, so each reading has to start from
    // cleared flags, or the bits would add up.
    EXPECT_EQ(core::debug_flags, c.bit) << c.option;
  }
}

TEST_F(CommandLineTest, TakeoverAndTestreTakeTheirArguments) {
  core::CommandLine line;
  const std::string long_name(80, 'n');
  // "--takeover" takes a number and a name, and reading goes on after them, which is why
  // "-nosound" still counts. "--testre" takes the two file names.
  ASSERT_TRUE(read_args({"--takeover", "42", long_name.c_str(), "-nosound", "--testre", "a.qav", "b.qav"}, line));
  EXPECT_EQ(script::play_state.takeover_data, 42);
  // 80 characters are cut to 49.
  EXPECT_EQ(std::string(script::play_state.takeover_from), std::string(49, 'n'));
  EXPECT_EQ(core::debug_flags, core::kDebugNoSound);
  EXPECT_EQ(line.game_file, "");  // what "--testre" takes is not the game file

  // With only one argument after it the reading stops there.
  reset();
  core::CommandLine cut;
  ASSERT_TRUE(read_args({"--takeover", "7", }, cut));
  EXPECT_EQ(script::play_state.takeover_data, 0);
  core::CommandLine cut2;
  ASSERT_TRUE(read_args({"-noiface", "--takeover", "7"}, cut2));
  // Options before the incomplete "--takeover" keep their effect, and the call still returns true.
  EXPECT_EQ(core::debug_flags, core::kDebugNoInterface);
  EXPECT_EQ(script::play_state.takeover_data, 0);
}

TEST_F(StartupState, NamedGameFileDirectoryBecomesCurrent) {
  testkit::TempDir d;
  ASSERT_EQ(system(("mkdir -p '" + d.file("a/b") + "'").c_str()), 0);
  testkit::ScopedChdir cd(d.path());
  char base[PATH_MAX];
  // The base is read back with getcwd because the temporary path may contain symbolic links, which
  // getcwd resolves. Comparing with d.path() could then fail.
  ASSERT_NE(getcwd(base, sizeof base), nullptr);
  core::CommandLine line;
  // Both separators are accepted, even mixed in one path.
  line.game_file = "a\\b/game.qav";
  enter_game_file_directory(line);
  char now[PATH_MAX];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_EQ(std::string(now), std::string(base) + "/a/b");
  // The name still reaches the file from the new directory.
  EXPECT_EQ(line.game_file, std::string(base) + "/a/b/game.qav");

  core::CommandLine plain;
  plain.game_file = "game.qav";
  enter_game_file_directory(plain);
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  // A name without a directory leaves the current directory where the first call put it.
  EXPECT_EQ(std::string(now), std::string(base) + "/a/b");
}

TEST_F(StartupState, ArchiveSearchFallsBackToTheDataDirectory) {
  testkit::TempDir d;
  testkit::ScopedChdir cd(d.path());
  ASSERT_EQ(system("mkdir -p data"), 0);
  testkit::ArchiveSpec spec;
  spec.add("mw2game.dta", std::string("x"));
  testkit::write_archive(d.file("data"), "story.qav", spec);
  testkit::write_archive(d.file("data"), "mw2game.qav", spec);
  // Plays the program's own file in the search: it exists but contains no archive.
  testkit::write_file(d.file("host"), testkit::to_bytes("no archive here"));

  // The setup file's data file in its data directory.
  core::setup_config.data_dir = "data";
  core::setup_config.data_file = "story.qav";
  core::CommandLine line;
  EXPECT_EQ(find_game_archive(line, d.file("host")), 0);
  EXPECT_EQ(core::game_file_path, "data/story.qav");
  // Then "mw2game.qav" there.
  core::setup_config.data_file = "missing.qav";
  EXPECT_EQ(find_game_archive(line, d.file("host")), 0);
  EXPECT_EQ(core::game_file_path, "data/mw2game.qav");
  // The fall-back name shows in game_file_path only; the configured name is left alone.
  EXPECT_EQ(core::setup_config.data_file, "missing.qav");

  // A named file that opens gives the data file name and directory.
  core::setup_config = core::SetupConfig();
  line.game_file = "data/story.qav";
  EXPECT_EQ(find_game_archive(line, d.file("host")), 0);
  // The path is split, so later files are looked for in the directory of the named archive and not
  // in the default ".".
  EXPECT_EQ(core::setup_config.data_file, "story.qav");
  EXPECT_EQ(core::setup_config.data_dir, "data");
  EXPECT_EQ(data::main_archive_path(), "data/story.qav");

  // -shelllaunch: no fall-back.
  core::setup_config = core::SetupConfig();
  core::setup_config.data_dir = "data";
  line.game_file = "host";
  line.shell_launch = true;
  // data/mw2game.qav exists and would have been found by the steps above, but with shell_launch
  // the error of the named file is returned instead.
  EXPECT_EQ(find_game_archive(line, d.file("host")), -2);
  EXPECT_EQ(core::setup_config.data_file, "host");
}

TEST_F(StartupState, ArchiveFailureTexts) {
  EXPECT_EQ(core::archive_failure_message(-4), "ERROR: Too many files in data file.");
  // These three codes share one text; -4 and -1 have their own.
  for (int r : {-2, -3, -5}) {
    EXPECT_EQ(core::archive_failure_message(r),
              "ERROR: The file is corrupt. Make sure you have the correct version of the\n"
              "editor, and that this really is an QAV game.\n");
  }
  core::setup_config.data_file = "story.qav";
  testkit::TempDir d;
  testkit::ScopedChdir cd(d.path());
  char cwd[256];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const std::string text = core::archive_failure_message(-1);
  // Only the end of the text is compared. It names the configured data file and the current
  // directory.
  EXPECT_EQ(text.substr(text.find("(Unable")), "(Unable to find 'story.qav' in " + std::string(cwd) + ")\n");
}

TEST(MachineChecks, DiskSpaceIsCountedInMillionsOfBytes) {
  // The division drops the remainder: 1999999 bytes count as 1 and 2000000 as 2.
  EXPECT_EQ(core::megabytes_of(1999999), 1u);  // not enough: more than 1 is needed
  EXPECT_EQ(core::megabytes_of(2000000), 2u);
  EXPECT_EQ(core::megabytes_of(-1), 0u);
  // INT64_MAX divided by a million is still far above UINT_MAX, so the result is held there
  // instead of being cut to its low bits.
  EXPECT_EQ(core::megabytes_of(INT64_MAX), UINT_MAX);
}

TEST(MachineChecks, CurrentDirectoryWriteTestLeavesNothing) {
  testkit::TempDir d;
  testkit::ScopedChdir cd(d.path());
  EXPECT_EQ(core::test_current_dir_writable(), 1);
  // The probe file has to be removed again after the write test.
  EXPECT_EQ(access("~tmptest.tmp", F_OK), -1);
}

namespace {

struct Attempt {
  int w, h, depth, window_mode;
  bool operator==(const Attempt& o) const {
    return w == o.w && h == o.h && depth == o.depth && window_mode == o.window_mode;
  }
};
// Lets a failed comparison print readable modes, such as "320x240@16 window 0".
std::ostream& operator<<(std::ostream& os, const Attempt& a) {
  return os << a.w << "x" << a.h << "@" << a.depth << " window " << a.window_mode;
}

// Records every mode asked for; `accept` says which succeed.
struct ScriptedModes {
  std::vector<Attempt> attempts;
  std::function<bool(const Attempt&)> accept;
  // The setter keeps a pointer to this object, so the object must live as long as modes are being
  // asked for. `accept` must be set before the first attempt, since calling an empty std::function
  // throws.
  void install() {
    core::set_graphics_mode_setter([this](int w, int h, int depth) {
      // The window mode is not passed to the setter, so it is read from the settings at the moment
      // of the call.
      Attempt a{w, h, depth, core::setup_config.window_mode};
      attempts.push_back(a);
      return accept(a) ? 0 : -1;
    });
  }
};

}  // namespace

using GraphicsMode = StartupState;

TEST_F(GraphicsMode, OrderOfAttempts) {
  struct Case {
    const char* what;
    core::GameScreenSpec game;
    int screenres;
    bool hicolor;
    int force_letterbox;
    std::vector<Attempt> expected;  // all refused
  } cases[] = {
      {"8-bit", {1, 1, 0}, 0, false, 0, {{320, 200, 0, 0}, {320, 240, 0, 0}, {320, 200, 0, 0}, {320, 200, 0, 0}}},
      // "-hicolor" passes 16 and 15 for an 8-bit game, which is still set at 8 bits.
      {"8-bit hicolor", {1, 1, 0}, 0, true, 0,
       {{320, 200, 0, 0}, {320, 240, 0, 0}, {320, 200, 0, 0}, {320, 240, 0, 0}, {320, 200, 0, 0}, {320, 200, 0, 0}}},
      {"letterboxed 16-bit", {2, 1, 1}, 0, false, 0,
       {{320, 240, 16, 0}, {320, 240, 15, 0}, {320, 200, 16, 0}, {320, 200, 15, 0}}},
      {"forced letterbox, 32-bit", {3, 1, 0}, 0, false, 1,
       {{320, 240, 32, 0}, {320, 240, 24, 0}, {320, 200, 32, 0}, {320, 200, 24, 0}}},
      {"3x screen in a 1024 x 768 mode", {1, 1, 0}, 2, false, 0,
       {{1024, 768, 0, 0}, {1024, 921, 0, 0}, {960, 600, 0, 0}, {960, 600, 0, 0}}},
      // The large base size turns the letterbox off.
      {"400 x 300", {1, 5, 1}, 1, false, 1, {{800, 600, 0, 0}, {800, 720, 0, 0}, {800, 600, 0, 0}, {800, 600, 0, 0}}},
  };
  for (auto& c : cases) {
    // The previous case leaves its settings behind, and they would change the order of attempts.
    reset();
    core::setup_config.screen_resolution = c.screenres;
    core::setup_config.force_letterbox = c.force_letterbox;
    core::mode_hicolor = c.hicolor;
    ScriptedModes modes;
    modes.accept = [](const Attempt&) { return false; };
    modes.install();
    // A copy, so the table's entry stays as written whatever the call does to its argument.
    core::GameScreenSpec game = c.game;
    EXPECT_LT(select_graphics_mode(game), 0) << c.what;
    EXPECT_EQ(modes.attempts, c.expected) << c.what;
  }
}

TEST_F(GraphicsMode, FirstSuccessEndsTheSearchAndSetsTheScreen) {
  core::setup_config.screen_resolution = 2;
  ScriptedModes modes;
  modes.accept = [](const Attempt& a) { return a.w == 1024; };
  modes.install();
  core::GameScreenSpec game{1, 1, 0};
  EXPECT_EQ(select_graphics_mode(game), 0);
  EXPECT_EQ(modes.attempts.size(), 1u);
  // The mode is 1024 x 768, but the game's picture is 3 times 320 x 200, or 960 x 600, so screen
  // size and mode size are kept apart.
  EXPECT_EQ(gfx::screen_width, 960);
  EXPECT_EQ(gfx::screen_height, 600);
  EXPECT_EQ(gfx::resolution_multiplier_x, 3);
  EXPECT_EQ(gfx::text_scale, 3);
  EXPECT_EQ(core::gfx_mode_width, 1024);
  EXPECT_EQ(core::gfx_mode_depth, 8);
  script::SystemInfo info;
  // Set to a value other than 0, so the check below shows that the field is really written.
  info.vsync = 5;
  core::fill_system_info(info);
  EXPECT_EQ(info.mode_width, 1024);
  EXPECT_EQ(info.mode_height, 768);
  EXPECT_EQ(info.colour_depth, 8);
  EXPECT_EQ(info.os, 1);
  EXPECT_EQ(info.vsync, 0);
  // The viewport is given in game units: 960 / 3 = 320 and 600 / 3 = 200.
  EXPECT_EQ(info.viewport_width, 320);
  EXPECT_EQ(info.viewport_height, 200);
  EXPECT_STREQ(info.version, "2.61.747");
}

TEST_F(GraphicsMode, RefusedModesCycleTheWindowChoice) {
  core::setup_config.window_mode = 1;
  core::mode_force_depth = 24;
  ScriptedModes modes;
  // Accepts neither a window mode other than 0 nor the first height, so the search has to go
  // through both changes.
  modes.accept = [](const Attempt& a) { return a.window_mode == 0 && a.h == 240; };
  modes.install();
  core::GameScreenSpec game{3, 1, 0};
  EXPECT_EQ(select_graphics_mode(game), 0);
  // "--24bit" replaces every depth.
  const std::vector<Attempt> expected = {
      {320, 200, 24, 1}, {320, 200, 24, 2}, {320, 200, 24, 0}, {320, 240, 24, 0}};
  EXPECT_EQ(modes.attempts, expected);
  // A taller mode does not turn the game into a letterboxed one.
  EXPECT_EQ(game.letterbox, 0);
}

TEST(Shutdown, ScriptLineAndCrashReport) {
  EXPECT_EQ(core::current_script_line_text(), "");
  // The room script runs line 17 in room 4.
  script::ScriptInstance room_script;
  // The globals are about to point to a local object, so the old values are saved and put back
  // before it goes out of scope.
  script::ScriptInstance* const saved_room_script = script::room_script_instance;
  const int saved_room = world::displayed_room;
  script::room_script_instance = script::current_script_instance = &room_script;
  world::displayed_room = 4;
  data::current_script_line = 17;
  // The room number is given because the running script is the room's own instance.
  EXPECT_EQ(core::current_script_line_text(), "(Room 4 script line 17)\n");
  script::current_script_instance = nullptr;
  script::room_script_instance = saved_room_script;
  world::displayed_room = saved_room;
  EXPECT_EQ(core::current_script_line_text(), "");
  data::current_script_line = 0;

  base::program_pointer = -19;
  // With 0 the handler takes the exit as unexpected and prints the report; with 1, further down,
  // it prints nothing.
  core::exited_properly = 0;
  testing::internal::CaptureStdout();
  core::exit_handler();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nError: the program has exited without requesting it.\n"
            "Program pointer: -19  (write this number down), TVX version 2.61.747\n"
            "If you see a list of numbers above, please write them down and contact\n"
            "Brannoch. Otherwise, note down any other information displayed.\n");
  base::program_pointer = 5;
  testing::internal::CaptureStdout();
  core::exit_handler();
  // The number has a sign and at least two digits: 5 is shown as "+05" and -19 as "-19".
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Program pointer: +05  "), std::string::npos);
  core::exited_properly = 1;
  testing::internal::CaptureStdout();
  core::exit_handler();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  core::exited_properly = 0;
  base::program_pointer = 0;
}

TEST(Shutdown, WindowCloseAsksToQuit) {
  core::quit_requested = 0;
  core::abort_requested = 0;
  core::on_window_close();
  // Closing the window raises both flags; it does not end the program by itself. They are cleared
  // below so that later tests do not see a request to quit.
  EXPECT_EQ(core::quit_requested, 1);
  EXPECT_EQ(core::abort_requested, 1);
  core::quit_requested = 0;
  core::abort_requested = 0;
}
