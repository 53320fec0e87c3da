// Whole runs of the engine binary: its exit codes and the exact texts that
// start-up and shutdown print. Each run is in a temporary folder, under a
// virtual X display, with stdin from /dev/null and a time limit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/stream.h"
#include "e2e/e2e_support.h"
#include "testkit/archive_writer.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/tempdir.h"

namespace {

// What one run left behind. The code stays -1 when the run could not be started or its shell did
// not exit normally, so no test that expects 0, 3 or 91 can pass on such a run.
struct EngineRun {
  int code = -1;
  std::string out;
  std::string err;  // shown with failures
};

// Makes one shell word of `s`. Inside single quotes the shell leaves characters such as "|", "!",
// "?" and spaces alone, which options like "-?" and messages like "|bye!" depend on. `s` must not
// hold a single quote itself, as that would end the quoting early.
std::string quote(const std::string& s) { return "'" + s + "'"; }

using e2e::engine_path;

// Gives the whole file, or an empty string when it cannot be opened. Callers can therefore read a
// trace or a log that a run never wrote; the checks on the text then decide.
std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the engine in `dir` with `args`; `env` is a list of NAME=value words.
EngineRun run_engine(const std::string& dir, const std::vector<std::string>& args, const std::string& env = "",
               bool display = true) {
  const std::string engine = engine_path();
  // `env` goes in unquoted so that the shell splits it into separate NAME=value words; a value
  // with special characters must be quoted by the caller. The "&&" keeps the engine from running
  // in the test's own directory when the cd fails. `timeout` also covers the virtual display, and
  // ends with 124 when the 60 seconds are over, which no test accepts as a code.
  std::string cmd = "cd " + quote(dir) + " && env " + (display ? "" : "-u DISPLAY ") + env + " timeout 60 " +
                    (display ? e2e::xvfb_prefix() : std::string()) + quote(engine);
  for (const auto& a : args) cmd += " " + quote(a);
  // The redirections belong to the command after "&&" and are opened once the cd is done, so `dir`
  // has to be an absolute path for stderr.txt to land in it.
  cmd += " </dev/null 2>" + quote(dir + "/stderr.txt");
  EngineRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  // The output is read to its end before pclose, since a child blocked on a full pipe would never
  // finish. Appending by count keeps zero bytes, so the exact comparisons see them too.
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  // The status is that of the shell popen started, which passes on the exit code of its last
  // command. A shell killed by a signal has no exit code and gives -1.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read only after pclose has waited for the shell, when the error text is complete.
  r.err = read_text(dir + "/stderr.txt");
  return r;
}

// Tries to open the file for reading, so a file that is there but cannot be read counts as
// missing.
bool exists(const std::string& path) { return std::ifstream(path).good(); }

// The default asks for no digital sound and no music, which keeps the expected output free of the
// audio prompt. A caller's own text replaces the whole file, so it must repeat the [sound] lines
// if it still wants silence.
void write_setup(const testkit::TempDir& d, const std::string& sound = "[sound]\ndigiid=0\nmidiid=0\n") {
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes(sound));
}

// The main game data file's start: the 30-byte signature, a version and the
// writer's version text, all a loader reads before it refuses the version.
std::vector<uint8_t> game_data_header(int32_t version) {
  data::DataWriter w;
  // The text is exactly 30 characters long, so it fills the field without padding.
  w.fixed_string("Mosswood Workshop Game File v2", 30);
  w.i32(version);
  // The length of the version text that follows: the four characters of "2.50" and the zero byte
  // that ends them.
  w.i32(5);
  w.bytes("2.50", 5);
  return w.data();
}

// An archive "mw2game.qav" in `d` with the given members.
void write_game_archive(const testkit::TempDir& d, const testkit::ArchiveSpec& spec) {
  testkit::write_archive(d.path(), "mw2game.qav", spec);
}

// Start-up prints this line, makes the machine checks and then prints kSound. A failed machine
// check therefore follows kCpu directly, while sound, loading and shutdown reports come after both
// lines. Failures to find or open the archive come before either.
const char* const kCpu = "Pentium Pro CPU detected.\n";
const char* const kSound = "Checking sound inits.\n";

}  // namespace

TEST(Startup, QuestionMarkAndUpdateRegEndAtOnceWithZero) {
  // These end before the graphics library starts, so they need no display.
  const std::vector<std::vector<std::string>> cases = {
      {"-?"}, {"/?"}, {"game.qav", "-?"}, {"-updatereg"}, {"-UpdateReg", "other.qav"}};
  // The cases also show that an option counts behind a file name ("game.qav", "-?") and that its
  // letter case does not matter ("-UpdateReg"). The folder is empty, so none of these runs may
  // complain about the game files they name.
  for (const auto& args : cases) {
    testkit::TempDir d;
    EngineRun r = run_engine(d.path(), args, "", /*display=*/false);
    EXPECT_EQ(r.code, 0) << args[0] << r.err;
    EXPECT_EQ(r.out, "") << args[0];
  }
}

TEST(Startup, WithoutADisplayTheLibraryCannotStart) {
  testkit::TempDir d;
  // The folder has no game either. That the report is about graphics and not about a missing game
  // shows which of the two start-up meets first.
  EngineRun r = run_engine(d.path(), {}, "", /*display=*/false);
  EXPECT_EQ(r.code, 91) << r.err;
  EXPECT_EQ(r.out, "Unknown error initializing graphics subsystem.");
}

TEST(Startup, MissingGameNamesTheDataFileAndTheDirectory) {
  testkit::TempDir d;
  write_setup(d);
  EngineRun r = run_engine(d.path(), {});
  EXPECT_EQ(r.code, 91) << r.err;
  char cwd[4096];
  {
    // getcwd gives the path with symbolic links resolved, which can differ from d.path() when the
    // temporary folder is reached through a link. The inner block limits the change of directory
    // to this one call.
    testkit::ScopedChdir cd(d.path());
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  }
  EXPECT_EQ(r.out,
            "You must create and save a game first in the QAV Editor before you can use\nthis engine.\n\n"
            "If you have just downloaded QAV, you are probably running the wrong executable.\n"
            "Run VAVIZAV.EXE to launch the editor.\n\n(Unable to find 'mw2game.dat' in " +
                std::string(cwd) + ")\n");
}

TEST(Startup, ArchiveFailuresGiveTheirReports) {
  const std::string corrupt =
      "ERROR: The file is corrupt. Make sure you have the correct version of the\n"
      "editor, and that this really is an QAV game.\n";
  testkit::ArchiveSpec many;
  many.version = 6;
  // The count must stay above what the engine accepts, or the run would get past the archive and
  // end with another report.
  for (int i = 0; i < 3001; i++) many.add("f" + std::to_string(i), std::string("x"));
  struct Case {
    const char* what;
    // The raw contents of mw2game.qav. The "bad version" text has a zero byte after "PAKF", so its
    // std::string is built with an explicit length; without one it would stop at those four
    // letters.
    std::vector<uint8_t> bytes;
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      // The last fall-back, "mw2game.qav" in the data directory, decides.
      {"bad version", testkit::to_bytes(std::string("PAKF\0\x07 rest of it", 16)), {}, corrupt},
      {"no signature", testkit::to_bytes("not an archive at all"), {}, corrupt},
      {"too many files", testkit::build_archive(many), {}, "ERROR: Too many files in data file."},
      // -shelllaunch: the named file must hold the game.
      {"named", testkit::to_bytes("garbage garbage"), {"-shelllaunch", "mw2game.qav"}, corrupt},
  };
  for (const auto& c : cases) {
    testkit::TempDir d;
    write_setup(d);
    testkit::write_file(d.file("mw2game.qav"), c.bytes);
    EngineRun r = run_engine(d.path(), c.args);
    EXPECT_EQ(r.code, 91) << c.what << r.err;
    // The whole output is the report, without the CPU line: the archive is opened before the
    // machine is looked at.
    EXPECT_EQ(r.out, c.expected) << c.what;
  }
}

TEST(Startup, NamedGameFileDirectoryBecomesTheCurrentDirectory) {
  // The setup file beside the game is the one read: it names a data file
  // that is not there, so the report names it (and the game's directory).
  testkit::TempDir d;
  // The directories have to be there before the setup file can be written into them.
  ASSERT_EQ(system(("mkdir -p " + quote(d.file("games/one"))).c_str()), 0);
  testkit::write_file(d.file("games/one/mwsetup.cfg"),
                      testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n[misc]\ndatafile=story.qav\n"));
  // Neither named file exists. The directory in the report ends in "/games/one", so it is the
  // later of the two names that counts.
  EngineRun r = run_engine(d.path(), {"elsewhere/first.qav", "games/one/missing.qav"});
  EXPECT_EQ(r.code, 91) << r.err;
  EXPECT_NE(r.out.find("(Unable to find 'story.qav' in "), std::string::npos) << r.out;
  // Only the end of the path is compared, because the part before it depends on where the
  // temporary folder is.
  EXPECT_NE(r.out.find("/games/one)\n"), std::string::npos) << r.out;
}

TEST(Startup, UnloadableGameReportsWhy) {
  struct Case {
    const char* what;
    bool with_data_file;
    // Used only when `with_data_file` is set; the first case's 0 is never written.
    int32_t version;
    std::string reason;
  } cases[] = {
      {"no game data file", false, 0,
       "Main game file not found. This may be from a different QAV version, or the file may have got corrupted.\n"},
      {"old version", true, 5,
       "Invalid file format. The file may be corrupt, or from a different\nversion of QAV.\n"
       "This engine can only run games made with QAV v2.5 or later.\n"},
  };
  for (const auto& c : cases) {
    testkit::TempDir d;
    write_setup(d);
    testkit::ArchiveSpec spec;
    // An unrelated member makes this an archive that opens properly, so the run gets past the
    // archive checks and fails while loading the game instead.
    spec.add("readme.txt", std::string("not the game"));
    if (c.with_data_file) spec.add("mw2game.dta", game_data_header(c.version));
    write_game_archive(d, spec);
    EngineRun r = run_engine(d.path(), {});
    EXPECT_EQ(r.code, 91) << c.what << r.err;
    EXPECT_EQ(r.out, std::string(kCpu) + kSound + "Could not load game file.\nReason: " + c.reason) << c.what;
  }
}

TEST(Startup, MachineChecksStopTheRun) {
  struct Case {
    // The value given to QAV_TEST_FAIL, which makes the engine treat the matching check as failed,
    // so the test does not depend on the real machine.
    const char* probe;
    const char* message;
  } cases[] = {
      {"nowrite",
       "Unable to write to the current directory. Do not run this game off a\n"
       "network or CD-ROM drive. Also check drive free space (you need 1 Mb free).\n"},
      {"nomouse",
       "This game requires a mouse. You need to load a DOS mouse driver to\nplay this game. Try typing 'MOUSE'.\n"},
      {"nomemory",
       "There is not enough memory available to run this game. You need 4 Mb free\nextended memory to run the "
       "game.\nIf you are running from Windows, check the 'DPMI memory' setting on the DOS box\nproperties.\n"},
  };
  for (const auto& c : cases) {
    testkit::TempDir d;
    write_setup(d);
    // One meaningless member is enough: the archive has to open, but the run stops before it looks
    // for game data.
    write_game_archive(d, testkit::ArchiveSpec().add("x", std::string("y")));
    EngineRun r = run_engine(d.path(), {}, std::string("QAV_TEST_FAIL=") + c.probe);
    EXPECT_EQ(r.code, 91) << c.probe << r.err;
    EXPECT_EQ(r.out, std::string(kCpu) + c.message) << c.probe;
    // Whichever check stops the run, this file must not be left in the game's folder.
    EXPECT_FALSE(exists(d.file("~tmptest.tmp")));
  }
}

TEST(Startup, RefusedSoundAsksForAKeyAndGoesOnWithout) {
  const std::string prompt =
      "\nUnable to initialize your audio hardware.\n[Problem: refused by the test probe]\n"
      "Press a key to continue without sound...\n";
  struct Case {
    const char* setup;
    // Whether the refusal is reported. The probe refuses sound in all three cases, but with
    // digiid=0 nothing is printed even though midiid=-1 still asks for music, so the digital
    // setting alone is enough to silence the prompt.
    bool prompt;
  } cases[] = {
      {"[sound]\ndigiid=-1\nmidiid=-1\n", true},
      {"[sound]\ndigiid=1234567\nmidiid=-1\n", true},  // a card this machine does not have: autodetect
      {"[sound]\ndigiid=0\nmidiid=-1\n", false},       // "none" asked for: no prompt
  };
  for (const auto& c : cases) {
    testkit::TempDir d;
    write_setup(d, c.setup);
    write_game_archive(d, testkit::ArchiveSpec().add("x", std::string("y")));
    EngineRun r = run_engine(d.path(), {}, "QAV_TEST_FAIL=sound");
    // The 91 comes from the archive having no game data, not from the refused sound.
    EXPECT_EQ(r.code, 91) << c.setup << r.err;
    // The run does not wait for the key: it goes on to load the game.
    EXPECT_EQ(r.out, std::string(kCpu) + kSound + (c.prompt ? prompt : "") +
                         "Could not load game file.\nReason: Main game file not found. This may be from a "
                         "different QAV version, or the file may have got corrupted.\n")
        << c.setup;
  }
}

TEST(Startup, DebugOptionsAreAnnounced) {
  testkit::TempDir d;
  write_setup(d);
  write_game_archive(d, testkit::ArchiveSpec().add("x", std::string("y")));
  // The mixed spellings are on purpose: capitals and a double dash must be understood as well. The
  // expected 0x128 has three bits set (0x100, 0x20 and 0x08), as many as there are options here.
  EngineRun r = run_engine(d.path(), {"-noupdate", "-NOMUSIC", "--test"});
  EXPECT_EQ(r.code, 91) << r.err;
  // The load failure has to follow "Press a key to continue." at once, which shows that the run
  // does not stop for the key.
  EXPECT_NE(r.out.find(std::string(kSound) +
                       "Engine debugging enabled.\n\nNOTE: You have selected to enable one or more engine debugging "
                       "options.\nThese options cause many parts of the game to behave abnormally, and you\nmay not "
                       "see the game as you are used to it. The point is to test whether\nthe engine passes a point "
                       "where it is crashing on you normally.\n[Debug flags enabled: 0x128]\nPress a key to "
                       "continue.\nCould not load game file."),
            std::string::npos)
      << r.out;
}

TEST(Startup, EachReportKindOfShutdown) {
  const std::string script_banner =
      "An error has occured. Please contact the game author for support, as this\n"
      "is likely to be a scripting error and not a bug in QAV.\n(TVX version 2.61.747)\n\n";
  const std::string internal_banner =
      "An internal error has occured. Please note down the following information.\n"
      "If the problem persists, contact Brannoch.\n(TVX version 2.61.747)\n\nError: ";
  struct Case {
    // The start of the message picks the report: "|" prints nothing, "!|" is the abort key, "!"
    // before other text is a script error shown without the mark, and text with no mark is an
    // internal error.
    const char* message;
    std::string report;
  } cases[] = {
      {"|bye!", ""},
      {"||exit!", ""},
      {"!|", "Abort key pressed.\n\n\n"},
      {"!Bad argument", script_banner + "Error: Bad argument\n"},
      {"Out of sprite slots", internal_banner + "Out of sprite slots\n"},
  };
  for (const auto& c : cases) {
    testkit::TempDir d;
    write_setup(d);
    // There is no game data in this archive, yet no load failure is expected: the requested
    // shutdown comes after the sound line and before the game is loaded.
    write_game_archive(d, testkit::ArchiveSpec().add("x", std::string("y")));
    // Pairs that differ in one respect: qavsave.999 goes but qavsave.001 stays, and "~MWabc.TMP"
    // goes whatever its letter case, while keep.tmp has the extension without the "~mw" start and
    // stays.
    for (const char* f : {"qavsave.999", "~mw1.tmp", "~MWabc.TMP", "qavsave.001", "keep.tmp"}) {
      testkit::write_file(d.file(f), testkit::to_bytes("x"));
    }
    EngineRun r = run_engine(d.path(), {}, std::string("QAV_TEST_SHUTDOWN=") + quote(c.message));
    EXPECT_EQ(r.code, 91) << c.message << r.err;
    EXPECT_EQ(r.out, std::string(kCpu) + kSound + c.report) << c.message;
    // The restart point and the temporary files go; saved games stay.
    EXPECT_FALSE(exists(d.file("qavsave.999")));
    EXPECT_FALSE(exists(d.file("~mw1.tmp")));
    EXPECT_FALSE(exists(d.file("~MWabc.TMP")));
    EXPECT_TRUE(exists(d.file("qavsave.001")));
    EXPECT_TRUE(exists(d.file("keep.tmp")));
  }
}

// A fatal error inside the shutdown still leaves the report of the end that
// started it, then its own; a normal end has no report of its own.
TEST(Startup, AFaultDuringTheShutdownStillSaysWhyTheRunEnded) {
  const std::string internal_banner =
      "An internal error has occured. Please note down the following information.\n"
      "If the problem persists, contact Brannoch.\n(TVX version 2.61.747)\n\nError: ";
  // The fault is reported as an internal error whatever ended the run, so the expected text of
  // both cases finishes with it.
  const std::string fault = internal_banner + "a fault while shutting down\n";
  struct Case {
    const char* message;
    std::string report;
  } cases[] = {
      {"|bye!", fault},
      {"!Bad argument",
       "An error has occured. Please contact the game author for support, as this\n"
       "is likely to be a scripting error and not a bug in QAV.\n(TVX version 2.61.747)\n\nError: Bad argument\n" +
           fault},
  };
  for (const auto& c : cases) {
    testkit::TempDir d;
    write_setup(d);
    write_game_archive(d, testkit::ArchiveSpec().add("x", std::string("y")));
    // Two variables in one string: the space between them separates the words for the shell, and
    // only the message needs quoting.
    EngineRun r =
        run_engine(d.path(), {}, std::string("QAV_TEST_FAIL=inshutdown QAV_TEST_SHUTDOWN=") + quote(c.message));
    EXPECT_EQ(r.code, 91) << c.message << r.err;
    EXPECT_EQ(r.out, std::string(kCpu) + kSound + c.report) << c.message;
  }
}

TEST(Startup, AnEndNotAskedForPrintsTheProgramPointer) {
  testkit::TempDir d;
  write_setup(d);
  write_game_archive(d, testkit::ArchiveSpec().add("x", std::string("y")));
  EngineRun r = run_engine(d.path(), {}, "QAV_TEST_FAIL=uncontrolled");
  // Code 3 sets this end apart from the 91 of a shutdown that the engine carries out itself, even
  // a normal one.
  EXPECT_EQ(r.code, 3) << r.err;
  EXPECT_EQ(r.out, std::string(kCpu) + kSound +
                       "\nError: the program has exited without requesting it.\n"
                       "Program pointer: -10  (write this number down), TVX version 2.61.747\n"
                       "If you see a list of numbers above, please write them down and contact\n"
                       "Brannoch. Otherwise, note down any other information displayed.\n");
}

// The runs below use a whole game from testkit's game writer, with the
// player's first room. QAV_TEST_FRAMES=0 ends the main loop as it starts.
testkit::ArchiveSpec whole_game() {
  testkit::ArchiveSpec archive;
  testkit::add_game(archive, testkit::minimal_game(26));
  // The number in the member's name is the room's number; the trace of a good run has "new game in
  // room 1".
  archive.add("room1.zol", testkit::write_room_file(testkit::minimal_room()));
  return archive;
}

TEST(Startup, GoodGameGetsThroughLoadingAndTheGraphicsMode) {
  testkit::TempDir d;
  write_setup(d);
  write_game_archive(d, whole_game());
  EngineRun r = run_engine(d.path(), {}, "QAV_TEST_FRAMES=0 QAV_TRACE=" + quote(d.file("trace.txt")));
  EXPECT_EQ(r.code, 91) << r.err;
  // A normal end adds nothing to the two start-up lines.
  EXPECT_EQ(r.out, std::string(kCpu) + kSound);
  const std::string trace = read_text(d.file("trace.txt"));
  // The steps are searched for as one unbroken piece, so their order is fixed and no other trace
  // line may come between them. Lines before or after are allowed.
  EXPECT_NE(trace.find("game loaded\ngraphics mode 320x200 8-bit\nnew game in room 1\nmain loop\nshutdown |bye!\n"),
            std::string::npos)
      << trace;
}

// A run that asks the sound library to find a card prints none of the
// library's own complaints (this machine may have no card at all); whatever
// it has to say is in the engine's log.
TEST(Startup, TheSoundLibrarysComplaintsGoToTheLogNotTheTerminal) {
  // The second setup has no [sound] section at all, so it covers the engine's defaults as well as
  // an explicit -1.
  for (const char* setup : {"[sound]\ndigiid=-1\nmidiid=-1\n", "[misc]\nscreenres=0\n"}) {
    SCOPED_TRACE(setup);
    testkit::TempDir d;
    write_setup(d, setup);
    write_game_archive(d, whole_game());
    EngineRun r = run_engine(d.path(), {}, "QAV_TEST_FRAMES=0");
    EXPECT_EQ(r.code, 91) << r.err;
    EXPECT_EQ(r.out.find("ALSA lib"), std::string::npos) << r.out;
    EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
    // Each complaint is one line of the log, in the library's own form.
    std::istringstream lines(read_text(d.file("mw.log")));
    for (std::string line; std::getline(lines, line);) {
      // Finding the text at position 0 means the line starts with it. An absent or empty log gives
      // no lines and passes, as on a machine where the library has nothing to complain about. Any
      // other text in the log fails the test.
      EXPECT_EQ(line.rfind("ALSA lib ", 0), 0u) << line;
      EXPECT_NE(line.find(":("), std::string::npos) << line;
    }
  }
}

TEST(Startup, LetterboxedGameIsShownInA240RowMode) {
  testkit::TempDir d;
  // The setup file decides the letterbox over "-letterbox".
  write_setup(d, "[sound]\ndigiid=0\nmidiid=0\n[misc]\nforceletterbox=1\n");
  write_game_archive(d, whole_game());
  // The same game runs in 320x200 under the default setup, so the taller mode comes from the setup
  // file alone; "-letterbox" is not given.
  EngineRun r = run_engine(d.path(), {}, "QAV_TEST_FRAMES=0 QAV_TRACE=" + quote(d.file("trace.txt")));
  EXPECT_EQ(r.code, 91) << r.err;
  EXPECT_NE(read_text(d.file("trace.txt")).find("graphics mode 320x240 8-bit\n"), std::string::npos);
}

TEST(Startup, RecordingDuringPlaybackIsAFatalError) {
  testkit::TempDir d;
  // A setup file without "replay" would turn the playback off again.
  write_setup(d, "[sound]\ndigiid=0\nmidiid=0\n[misc]\nreplay=record.dat\n");
  write_game_archive(d, whole_game());
  // No QAV_TEST_FRAMES here: the conflict has to end the run by itself, before the time limit
  // does.
  EngineRun r = run_engine(d.path(), {"-record", "-playback"});
  EXPECT_EQ(r.code, 91) << r.err;
  EXPECT_EQ(r.out, std::string(kCpu) + kSound +
                       "An error has occured. Please contact the game author for support, as this\n"
                       "is likely to be a scripting error and not a bug in QAV.\n(TVX version 2.61.747)\n\n"
                       "Error: playback and recording of replay selected simultaneously\n");
}

TEST(Startup, NoGraphicsModeReportsTheLastAttempt) {
  testkit::TempDir d;
  write_setup(d);
  write_game_archive(d, whole_game());
  // The probe refuses the graphics modes, and its own wording appears as the problem in the
  // report, which ends without a line break.
  EngineRun r = run_engine(d.path(), {}, "QAV_TEST_FAIL=nomode");
  EXPECT_EQ(r.code, 91) << r.err;
  EXPECT_EQ(r.out, std::string(kCpu) + kSound +
                       "There was a problem initializing graphics mode 320 x 200 (8-bit).\n"
                       "(Problem: 'refused by the test probe')\n"
                       "Try to correct the problem, or seek help from the QAV homepage.\n\n"
                       "Possible cause: your graphics card drivers do not support this resolution. "
                       "Run the game setup program and try the other resolution.");
}

TEST(Startup, AGameWithoutItsSpriteFileStopsTheRun) {
  testkit::TempDir d;
  write_setup(d);
  // Only the game data goes in, so loading gets as far as the sprite file and fails there.
  write_game_archive(d, testkit::ArchiveSpec().add("mw2game.dta", testkit::write_game_file(testkit::minimal_game(26))));
  EngineRun r = run_engine(d.path(), {});
  EXPECT_EQ(r.code, 91) << r.err;
  EXPECT_NE(r.out.find("Could not load sprite set file MWSPRSET.SPR\nThis means that the file is missing or there is "
                       "not enough free\nsystem memory to load the file.\n"),
            std::string::npos)
      << r.out;
}
