// The global variables and the script data files, called as scripts call
// them: through the command table, with script addresses.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "script/play_state.h"
#include "script/script_api.h"
#include "script/script_commands.h"
#include "script/script_files.h"
#include "testkit/script_data_writer.h"
#include "testkit/tempdir.h"
#include "tests/script/script_fixture.h"

namespace {

// Opens in binary mode so that CR and LF bytes arrive as they are stored. A file that cannot be
// opened yields the empty string, the same as an empty file.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The stream is flushed and closed when the function returns, so
// a command may open the file on the next line.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Turns a fatal stop into a string to compare. This works because SetUp installs the handler that
// makes fatal errors throw EngineExit. When f returns normally, the text handed back equals none
// of the expected messages, so the comparison fails readably.
std::string exit_message(const std::function<void()>& f) {
  try {
    f();
  } catch (const base::EngineExit& e) {
    return e.message;
  }
  return "(the game went on)";
}

// Each test runs in a folder of its own, with script strings and buffers in
// the general pool, and no file left open.
class ScriptFiles : public ::testing::Test {
 protected:
  // The state reset here is global to the process, so values left by an earlier test would show
  // through. File slots left open, for example, would shift the handle numbers that several tests
  // expect to start at 1.
  void SetUp() override {
    base::set_throwing_exit_handler();
    script::close_all_script_files();
    data::script_error_flag = 0;
    data::script_error_text[0] = 0;
    script::play_state.debug_mode = 0;
    base::warnings_log_fresh = 1;
    base::clear_debug_console();
    script::script_memory().set_character_count(0);
  }
  // Files are closed while the temporary folder still exists; the folder goes later, when the
  // members are destroyed. The blocks released are those buffer() recorded, including the ones
  // made through str().
  void TearDown() override {
    script::close_all_script_files();
    for (uint32_t a : blocks_) script::script_memory().release(script::ScriptPool::General, a);
    script::play_state.debug_mode = 0;
  }

  // Copies the text with its NUL into a block of exactly that size and returns the script address,
  // which is what the commands take in place of a pointer.
  int32_t str(const std::string& text) {
    int32_t a = buffer(static_cast<uint32_t>(text.size() + 1));
    std::memcpy(script::script_memory().host(a), text.c_str(), text.size() + 1);
    return a;
  }
  // The address is recorded in blocks_ so that TearDown can release it; callers never free it
  // themselves. The cast is there because command arguments are signed 32-bit values.
  int32_t buffer(uint32_t size = script::kScriptStringBufferLimit) {
    uint32_t a = script::script_memory().allocate(script::ScriptPool::General, size);
    blocks_.push_back(a);
    return static_cast<int32_t>(a);
  }
  static std::string text_at(int32_t address) { return reinterpret_cast<const char*>(script::script_memory().host(address)); }

  // Finds the command by its registered name and passes the arguments as an array and a count, the
  // way the table's functions expect them. An unknown name marks the test as failed and returns 0,
  // so the test body goes on running.
  static int32_t cmd(const char* name, std::vector<int32_t> args) {
    for (const script::ScriptCommand& c : script::script_commands()) {
      if (std::strcmp(c.name, name) == 0) return c.fn(args.data(), static_cast<int32_t>(args.size()));
    }
    ADD_FAILURE() << name << " is not registered";
    return 0;
  }
  int32_t open(const std::string& name, const std::string& mode) { return cmd("FileOpen", {str(name), str(mode)}); }
  // Takes a new buffer for every call, so text from an earlier read cannot be mistaken for this
  // one's. If FileRead ends the game, the exception leaves before the buffer is looked at.
  std::string read_string(int32_t h) {
    int32_t b = buffer();
    cmd("FileRead", {h, b});
    return text_at(b);
  }
  void close(int32_t h) { cmd("FileClose", {h}); }

  // Must be declared before cd_, which is built from its path. Destruction runs the other way
  // round, so the old working folder is restored before this one is removed.
  testkit::TempDir dir_;
  testkit::ScopedChdir cd_{dir_.path()};
  std::vector<uint32_t> blocks_;
};

// ---- Global variables.

TEST_F(ScriptFiles, GlobalIntsAreTheGameStateRecordsFields) {
  // 0 and 499 are the two ends of the table; the next test shows -1 and 500 refused.
  cmd("SetGlobalInt", {0, -5});
  cmd("SetGlobalInt", {499, 77});
  EXPECT_EQ(script::play_state.global_ints[0], -5);
  EXPECT_EQ(script::play_state.global_ints[499], 77);
  EXPECT_EQ(cmd("GetGlobalInt", {499}), 77);
  script::play_state.global_ints[12] = 34;  // a script writing the record directly
  EXPECT_EQ(cmd("GetGlobalInt", {12}), 34);
}

// The integer table takes indexes 0 to 499 and the string table 0 to 50, so the cases sit one step
// outside each end. Texts and buffers are valid, which leaves the index as the one thing wrong.
TEST_F(ScriptFiles, GlobalIndexesOutsideTheTablesEndTheGame) {
  int32_t text = str("x");
  int32_t buf = buffer();
  struct Case {
    const char* command;
    std::vector<int32_t> args;
    const char* message;
  } cases[] = {
      {"SetGlobalInt", {-1, 0}, "!SetGlobalInt: invalid index"},
      {"SetGlobalInt", {500, 0}, "!SetGlobalInt: invalid index"},
      {"GetGlobalInt", {-1}, "!GetGlobalInt: invalid index"},
      {"GetGlobalInt", {500}, "!GetGlobalInt: invalid index"},
      {"SetGlobalString", {-1, text}, "!SetGlobalString: invalid index"},
      {"SetGlobalString", {51, text}, "!SetGlobalString: invalid index"},
      {"GetGlobalString", {-1, buf}, "!GetGlobalString: invalid index"},
      {"GetGlobalString", {51, buf}, "!GetGlobalString: invalid index"},
  };
  for (const Case& c : cases) {
    // Two cases share each command name, so the index is added to tell them apart in a failure
    // report.
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.args[0]));
    EXPECT_EQ(exit_message([&] { cmd(c.command, c.args); }), c.message);
  }
}

// Slot 50 is the last one. Of the 250 characters given, 199 are kept and the NUL takes the place
// after them.
TEST_F(ScriptFiles, GlobalStringsAreCutTo199Characters) {
  cmd("SetGlobalString", {50, str(std::string(250, 'a'))});
  EXPECT_EQ(std::string(script::play_state.global_strings[50]), std::string(199, 'a'));
  int32_t buf = buffer();
  // Filling the buffer with 'z' proves that the end of the text comes from a NUL the command
  // wrote, not from memory that happened to be zero.
  std::memset(script::script_memory().host(buf), 'z', script::kScriptStringBufferLimit);
  cmd("GetGlobalString", {50, buf});
  EXPECT_EQ(text_at(buf), std::string(199, 'a'));
  // A slot whose NUL a script overwrote still reads back as 199 characters.
  std::memset(script::play_state.global_strings[0], 'q', script::kGlobalStringSize);
  cmd("GetGlobalString", {0, buf});
  EXPECT_EQ(text_at(buf), std::string(199, 'q'));
  // The text may be the slot itself.
  int32_t slot_address = static_cast<int32_t>(script::kGameRecordAddress + offsetof(script::PlayState, global_strings) + script::kGlobalStringSize);
  // slot_address is the script address of slot 1: the start of the string table plus one slot.
  // Source and destination are therefore the same bytes, and the text has to survive the copy.
  std::strcpy(script::play_state.global_strings[1], "self");
  cmd("SetGlobalString", {1, slot_address});
  EXPECT_STREQ(script::play_state.global_strings[1], "self");
}

// Offset 718 in a character record is where the name starts. It has room for 30 bytes, 29
// characters and a NUL, so name + 30 is the first byte that must stay untouched; the marker 0x5a
// stands there.
TEST_F(ScriptFiles, GlobalStringIntoACharacterNameTakes29Characters) {
  script::place_character_records(2);
  script::script_memory().set_character_count(2);
  int32_t name = static_cast<int32_t>(script::kCharactersAddress + script::kCharacterRecordSize + 718);
  uint8_t* after = script::script_memory().host(name + 30);
  *after = 0x5a;
  // 60 characters fit in a global string slot, so the cut to 29 happens when GetGlobalString
  // copies into the name, not when the slot is set.
  cmd("SetGlobalString", {3, str(std::string(60, 'n'))});
  cmd("GetGlobalString", {3, name});
  EXPECT_EQ(text_at(name), std::string(29, 'n'));
  EXPECT_EQ(*after, 0x5a);
}

TEST_F(ScriptFiles, GlobalStringBuffersAndTextsAreChecked) {
  // A bad address raises the script error flag and the command returns; it does not end the game
  // as a bad index does. The flag is cleared before each command so that both must raise it
  // themselves.
  for (int32_t bad : {0, 4096, -8}) {
    SCOPED_TRACE(bad);
    data::script_error_flag = 0;
    cmd("GetGlobalString", {0, bad});
    EXPECT_EQ(data::script_error_flag, 1);
    data::script_error_flag = 0;
    cmd("SetGlobalString", {0, bad});
    EXPECT_EQ(data::script_error_flag, 1);
  }
}

// The first two commands run with debug mode off and leave no lines, not even later: once it is
// on, the count is 2, not 4.
TEST_F(ScriptFiles, DebugModeShowsNewValuesOnTheConsole) {
  cmd("SetGlobalInt", {3, 9});
  cmd("SetGlobalString", {2, str("hid")});
  const base::DebugConsoleLine* shown[base::kDebugConsoleSlots - 1];
  EXPECT_EQ(base::debug_console_visible(shown), 0);
  script::play_state.debug_mode = 1;
  cmd("SetGlobalInt", {3, 7});
  cmd("SetGlobalString", {2, str("seen")});
  // An ASSERT, because the lines below dereference shown[0] and shown[1], which are filled in only
  // when two lines are visible.
  ASSERT_EQ(base::debug_console_visible(shown), 2);
  EXPECT_STREQ(shown[0]->text, "GlobalInt 3 set to 7");
  EXPECT_STREQ(shown[1]->text, "GlobalString 2 set to 'seen'");
}

// ---- Writing.

TEST_F(ScriptFiles, EachWriteCommandsExactBytes) {
  // A string record is a four-byte little-endian length that counts the NUL, then the text and
  // NUL: "hi" gives 3. An int record is 'I' and four bytes, low byte first. A raw line has no
  // length, just CR LF at its end. The nine-character string has length 10, which is 0x0A, so in
  // text mode its length word gains a CR as well. The explicit sizes keep the embedded NULs in the
  // expected strings.
  struct Case {
    const char* mode;
    std::string bytes;
  } cases[] = {
      // FileWrite "hi", FileWriteInt 0x0102030A, FileWriteRawLine "ab", FileWrite of 9 characters.
      {"wb", std::string("\x03\0\0\0hi\0", 7) + std::string("I\x0a\x03\x02\x01", 5) + "ab\r\n" +
                 std::string("\x0a\0\0\0" "123456789\0", 14)},
      // Text mode stores every LF as CR LF, the length word's and the int's too.
      {"w", std::string("\x03\0\0\0hi\0", 7) + std::string("I\r\x0a\x03\x02\x01", 6) + "ab\r\r\n" +
                std::string("\r\x0a\0\0\0" "123456789\0", 15)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    int32_t h = open("out.dat", c.mode);
    // The handle is 1 on both passes because the first pass closes its file before the second
    // opens one.
    ASSERT_EQ(h, 1);
    cmd("FileWrite", {h, str("hi")});
    cmd("FileWriteInt", {h, 0x0102030A});
    cmd("FileWriteRawLine", {h, str("ab")});
    cmd("FileWrite", {h, str("123456789")});
    close(h);
    EXPECT_EQ(read_file("out.dat"), c.bytes);
  }
  // The testkit writer makes the same bytes.
  testkit::ScriptDataWriter w;
  // Other tests build their input with this writer, so its output is held to the same bytes as the
  // commands' own.
  w.string("hi").integer(0x0102030A).raw_line("ab").string("123456789");
  EXPECT_EQ(w.text(), cases[0].bytes);
  auto text = testkit::dos_text_mode(w.bytes());
  EXPECT_EQ(std::string(text.begin(), text.end()), cases[1].bytes);
}

// An empty string still takes five bytes, a length of 1 and the NUL, while an empty raw line is
// just CR LF. With the three bytes of "old" that append mode keeps, the file has 10.
TEST_F(ScriptFiles, EmptyStringAndAppending) {
  write_file("log.txt", "old");
  int32_t h = open("log.txt", "ab");
  cmd("FileWrite", {h, str("")});
  cmd("FileWriteRawLine", {h, str("")});
  close(h);
  EXPECT_EQ(read_file("log.txt"), std::string("old\x01\0\0\0\0\r\n", 10));
}

// An existing name that differs only in case is opened and truncated under its own spelling. The
// last check needs a file system that tells the two spellings apart.
TEST_F(ScriptFiles, WriteReusesAFileOfAnotherCase) {
  write_file("SAVE.DAT", "old contents");
  int32_t h = open("save.dat", "wb");
  cmd("FileWriteInt", {h, 1});
  close(h);
  EXPECT_EQ(read_file("SAVE.DAT"), std::string("I\x01\0\0\0", 5));
  EXPECT_FALSE(exists("save.dat"));
}

// ---- Reading.

TEST_F(ScriptFiles, ReadsAHandMadeFile) {
  // The layout is a string record, an int record holding -2, two raw bytes, four raw bytes without
  // the 'I' tag, and an empty string record. The reads below must follow this order, as the file
  // carries no other structure.
  std::string bytes = std::string("\x06\0\0\0hello\0", 10) + std::string("I\xfe\xff\xff\xff", 5) + "\xc8\xff" +
                      std::string("\x78\x56\x34\x12", 4) + std::string("\x01\0\0\0\0", 5);
  write_file("IN.DAT", bytes);
  int32_t h = open("in.dat", "rb");
  ASSERT_NE(h, 0);
  EXPECT_EQ(read_string(h), "hello");
  EXPECT_EQ(cmd("FileReadInt", {h}), -2);
  EXPECT_EQ(cmd("FileReadRawChar", {h}), -56);  // the byte 200
  EXPECT_EQ(cmd("FileReadRawChar", {h}), -1);   // the byte 255
  // A raw byte of 255 reads as -1, the same answer as at the end of the file. FileIsEOF is what
  // tells the two apart.
  EXPECT_EQ(cmd("FileIsEOF", {h}), 0);
  EXPECT_EQ(cmd("FileReadRawInt", {h}), 0x12345678);
  EXPECT_EQ(read_string(h), "");
  // At the end, but no read has hit it: FileIsEOF knows, FileRead does not.
  EXPECT_EQ(cmd("FileIsEOF", {h}), 1);
  EXPECT_EQ(cmd("FileIsError", {h}), 0);
  // The length word cannot be read here, and FileRead treats that like a length out of range.
  EXPECT_EQ(exit_message([&] { read_string(h); }), "!FileRead: file was not written by FileWrite");
}

TEST_F(ScriptFiles, AfterAReadHitTheEndEveryReadAnswersEmpty) {
  write_file("in.dat", "A");
  int32_t h = open("in.dat", "rb");
  EXPECT_EQ(cmd("FileReadRawChar", {h}), 65);
  EXPECT_EQ(cmd("FileReadRawChar", {h}), -1);  // this read sets the indicator
  EXPECT_EQ(cmd("FileIsEOF", {h}), 1);
  // Once a read has run into the end, these calls answer -1 quietly. Without that, an int read at
  // the end stops the game, as the empty-file case of ShortFilesLeaveWhatWasThere shows.
  EXPECT_EQ(cmd("FileReadInt", {h}), -1);
  EXPECT_EQ(cmd("FileReadRawInt", {h}), -1);
  // The buffer starts with text in it, so an empty result means that FileRead cleared it.
  int32_t b = str("stale");
  cmd("FileRead", {h, b});
  EXPECT_EQ(text_at(b), "");
}

TEST_F(ScriptFiles, LengthPrefixesOutsideOneTo199EndTheGame) {
  for (int32_t length : {0, -1, 200, 1000, INT32_MIN}) {
    SCOPED_TRACE(length);
    // A fatal stop leaves the file open, so the previous pass's handle is dropped here before
    // bad.dat is rewritten.
    script::close_all_script_files();
    testkit::ScriptDataWriter w;
    w.record(length, std::string(250, 'x'));
    w.save("bad.dat");
    int32_t h = open("bad.dat", "rb");
    EXPECT_EQ(exit_message([&] { read_string(h); }), "!FileRead: file was not written by FileWrite");
  }
  script::close_all_script_files();
  testkit::ScriptDataWriter w;
  // These are the two lengths just inside the range: 198 characters and a NUL make 199, and an
  // empty string makes 1.
  w.string(std::string(198, 'm')).string("");
  w.save("edge.dat");
  int32_t h = open("edge.dat", "rb");
  EXPECT_EQ(read_string(h), std::string(198, 'm'));
  EXPECT_EQ(read_string(h), "");
}

TEST_F(ScriptFiles, ShortFilesLeaveWhatWasThere) {
  // A length that promises more than the file holds is no error: 10 with three bytes left gives
  // "abc". A length word cut to two bytes does end the game. For ints, the tag decides: with 'I'
  // present a short value gives -1, while another first byte, or none, is the wrong order.
  struct Case {
    const char* what;
    std::string bytes;
    std::function<void(int32_t)> check;
  } cases[] = {
      {"a string cut short", std::string("\x0a\0\0\0abc", 7), [&](int32_t h) { EXPECT_EQ(read_string(h), "abc"); }},
      {"a string without its NUL", std::string("\x03\0\0\0xyz", 7), [&](int32_t h) { EXPECT_EQ(read_string(h), "xyz"); }},
      {"a cut length word", std::string("\x05\0", 2),
       [&](int32_t h) { EXPECT_EQ(exit_message([&] { read_string(h); }), "!FileRead: file was not written by FileWrite"); }},
      {"an int cut short", std::string("I\x01\x02", 3), [&](int32_t h) { EXPECT_EQ(cmd("FileReadInt", {h}), -1); }},
      {"a raw int cut short", std::string("\x01\x02", 2), [&](int32_t h) { EXPECT_EQ(cmd("FileReadRawInt", {h}), -1); }},
      {"a string where an int was", std::string("\x02\0\0\0a\0", 6),
       [&](int32_t h) { EXPECT_EQ(exit_message([&] { cmd("FileReadInt", {h}); }), "!FileReadInt: File read back in wrong order"); }},
      {"an empty file", "",
       [&](int32_t h) { EXPECT_EQ(exit_message([&] { cmd("FileReadInt", {h}); }), "!FileReadInt: File read back in wrong order"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Some checks end in a fatal stop and none closes its file, so each pass starts by closing
    // them all.
    script::close_all_script_files();
    write_file("short.dat", c.bytes);
    int32_t h = open("short.dat", "rb");
    ASSERT_NE(h, 0);
    c.check(h);
  }
}

TEST_F(ScriptFiles, FileReadKeepsToItsBuffer) {
  testkit::ScriptDataWriter w;
  w.string(std::string(100, 'c')).string("next");
  w.save("in.dat");
  int32_t h = open("in.dat", "rb");
  // The refused call consumes nothing: the FileRead into the name below still gets the first
  // record.
  EXPECT_EQ(exit_message([&] { cmd("FileRead", {h, 4096}); }),
            "!String argument was null: make sure you pass a string, not an int, as a buffer");
  // A character's name takes 29 characters; the rest of the record is skipped.
  script::place_character_records(1);
  script::script_memory().set_character_count(1);
  int32_t name = static_cast<int32_t>(script::kCharactersAddress + 718);
  uint8_t* after = script::script_memory().host(name + 30);
  *after = 0x5a;
  cmd("FileRead", {h, name});
  EXPECT_EQ(text_at(name), std::string(29, 'c'));
  EXPECT_EQ(*after, 0x5a);
  // Getting "next" shows that the whole 101-byte text was passed over, although 29 characters were
  // stored. Otherwise the remaining 'c' bytes would be taken for a length.
  EXPECT_EQ(read_string(h), "next");
  // A buffer that runs off the end of script memory is a script error.
  cmd("FileRead", {h, static_cast<int32_t>(script::kScriptMemoryEnd - 10)});
  EXPECT_EQ(data::script_error_flag, 1);
}

TEST_F(ScriptFiles, TextModeReadsBackWhatItWrote) {
  int32_t h = open("round.txt", "w");
  // These values put CR and LF bytes into the data in various orders. 0x0a0d is stored as 0D 0A,
  // becomes 0D 0D 0A in text mode, and must lose just the added CR on reading. 26 is the Ctrl-Z
  // byte that DOS text mode takes for the end of a file; here it must pass as data.
  for (int32_t v : {10, 13, 0x0d0a, 0x0a0d, -1, 26}) cmd("FileWriteInt", {h, v});
  cmd("FileWrite", {h, str("line\nbreak\r\n")});
  cmd("FileWriteRawLine", {h, str("raw")});
  close(h);
  h = open("round.txt", "r");
  for (int32_t v : {10, 13, 0x0d0a, 0x0a0d, -1, 26}) EXPECT_EQ(cmd("FileReadInt", {h}), v);
  EXPECT_EQ(read_string(h), "line\nbreak\r\n");
  for (char c : std::string("raw\r\n")) EXPECT_EQ(cmd("FileReadRawChar", {h}), c);
  EXPECT_EQ(cmd("FileIsEOF", {h}), 1);
  close(h);
  // A text-mode read of a file with plain line ends: a lone CR stays.
  write_file("dos.txt", "a\r\nb\rc\r");
  h = open("dos.txt", "r");
  std::string got;
  // The loop may stop at -1 because the file holds no byte 255, which would read as the same
  // value.
  for (int c; (c = cmd("FileReadRawChar", {h})) != -1;) got += static_cast<char>(c);
  EXPECT_EQ(got, "a\nb\rc\r");
}

TEST_F(ScriptFiles, UpdateModesReadAndWriteOneFile) {
  testkit::ScriptDataWriter w;
  w.integer(1).integer(2);
  w.save("upd.dat");
  int32_t h = open("upd.dat", "r+b");
  EXPECT_EQ(cmd("FileReadInt", {h}), 1);
  // The script goes from reading to writing with no call in between. The write lands at offset 5,
  // right behind the first record, and covers the second exactly, so the file stays 10 bytes long.
  cmd("FileWriteInt", {h, 9});  // over the second
  EXPECT_EQ(cmd("FileIsEOF", {h}), 1);
  close(h);
  EXPECT_EQ(read_file("upd.dat"), std::string("I\x01\0\0\0I\x09\0\0\0", 10));
}

TEST_F(ScriptFiles, WritingAFileOpenedForReadingIsAnError) {
  write_file("ro.dat", "data");
  int32_t h = open("ro.dat", "rb");
  EXPECT_EQ(cmd("FileIsError", {h}), 0);
  cmd("FileWriteInt", {h, 5});
  EXPECT_EQ(cmd("FileIsError", {h}), 1);
  // The four bytes are still unread, yet FileIsEOF answers 1 after the error, so a loop that waits
  // for the end of the file stops.
  EXPECT_EQ(cmd("FileIsEOF", {h}), 1);
  EXPECT_EQ(read_file("ro.dat"), "data");
}

// ---- Opening.

TEST_F(ScriptFiles, MissingFilesAndBadModesGiveZero) {
  EXPECT_EQ(open("missing.dat", "rb"), 0);
  EXPECT_EQ(open("missing.dat", "r"), 0);
  EXPECT_EQ(open("", "wb"), 0);
  // A mode is one of r, w or a in lower case, followed by at most one 'b' and one '+' in either
  // order. Anything else is refused before a file is created.
  for (const char* mode : {"", "x", "rw", "rbb", "r++", "wt", "b", "w%n", "rb\n", "ab+b", "R"}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(open("new.dat", mode), 0);
    EXPECT_FALSE(exists("new.dat"));
  }
  // "w" comes first and creates new.dat, which the r modes at the end of the list need. Each file
  // is closed again, so the handle stays 1.
  for (const char* mode : {"w", "wb", "w+", "w+b", "wb+", "a", "ab", "a+", "a+b", "r", "r+", "rb+"}) {
    SCOPED_TRACE(mode);
    int32_t h = open("new.dat", mode);
    EXPECT_EQ(h, 1);
    close(h);
  }
  EXPECT_EQ(data::script_error_flag, 0);
}

TEST_F(ScriptFiles, OnlyReadingWithRbLeavesTheCurrentFolder) {
  mkdir("sub", 0755);
  write_file("sub/in.dat", "S");
  write_file(dir_.file("up.dat"), "U");
  // A slash, a backslash, a colon or two dots is enough for refusal, even in "a..b", which names
  // no other folder. Plain "r" and the update modes are refused too; "rb" is the exception tested
  // next.
  for (const char* name : {"sub/out.dat", "sub\\out.dat", "../out.dat", "c:out.dat", "a..b"}) {
    for (const char* mode : {"wb", "w", "ab", "r", "r+b", "rb+"}) {
      SCOPED_TRACE(std::string(name) + " " + mode);
      EXPECT_EQ(open(name, mode), 0);
    }
  }
  EXPECT_FALSE(exists("sub/out.dat"));
  EXPECT_FALSE(exists(dir_.file("../out.dat")));
  // With "rb", backslashes work as separators, and the case of both folder and file is ignored.
  for (const char* name : {"sub/in.dat", "SUB\\IN.DAT", "./sub/in.dat"}) {
    SCOPED_TRACE(name);
    int32_t h = open(name, "rb");
    ASSERT_NE(h, 0);
    EXPECT_EQ(cmd("FileReadRawChar", {h}), 'S');
    close(h);
  }
  {
    // The change of folder lasts to the end of the block, so the DOS path below is tried from the
    // test's own folder again.
    testkit::ScopedChdir in_sub("sub");
    int32_t h = open("../up.dat", "rb");
    ASSERT_NE(h, 0);
    EXPECT_EQ(cmd("FileReadRawChar", {h}), 'U');
    close(h);
  }
  EXPECT_EQ(open("C:\\sub\\in.dat", "rb"), 0);  // no DOS drives here
}

TEST_F(ScriptFiles, RefusedNamesAreLoggedInDebugMode) {
  // Static so that the lambda below can read it without a capture. Since it outlives the test, the
  // next line resets it for a repeated run.
  static base::DiagnosticsContext context;
  context = base::DiagnosticsContext();
  base::set_diagnostics_context([] { return context; });
  EXPECT_EQ(open("../x.dat", "wb"), 0);
  EXPECT_FALSE(exists("warnings.log"));
  context.debug_mode = true;
  EXPECT_EQ(open("../x.dat", "wb"), 0);
  // Taken out before the check, so later tests do not run with this context. The log must hold one
  // line: the refusal made with debug mode off left none.
  base::set_diagnostics_context(nullptr);
  EXPECT_EQ(read_file("warnings.log"), "(in room -1): Attempt to open file '../x.dat' denied (not current directory)\n");
}

TEST_F(ScriptFiles, FreedSlotsAreReusedAndTheEleventhFileEndsTheGame) {
  std::vector<int32_t> handles;
  for (int i = 0; i < 10; i++) handles.push_back(open("f" + std::to_string(i), "wb"));
  EXPECT_EQ(handles, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  close(4);
  close(7);
  // The lowest free slot is taken first, so 4 is reused before 7.
  EXPECT_EQ(open("again", "wb"), 4);
  EXPECT_EQ(open("again2", "wb"), 7);
  EXPECT_EQ(script::script_file_slots_used(), 10);
  // All ten slots are in use here, so a missing file is answered with 0 before the lack of a slot
  // can matter.
  EXPECT_EQ(open("missing", "rb"), 0);  // a failed open is never fatal
  EXPECT_EQ(exit_message([&] { open("eleven", "wb"); }),
            "!FileOpen: tried to open more than 10 files simultaneously - close some first");
}

TEST_F(ScriptFiles, HandlesOfNoOpenFileEndTheGame) {
  int32_t text = str("t");
  int32_t buf = buffer();
  int32_t h = open("closed.dat", "wb");
  close(h);
  const char* commands[] = {"FileClose", "FileWrite", "FileWriteRawLine", "FileRead", "FileIsEOF",
                            "FileIsError", "FileWriteInt", "FileReadInt", "FileReadRawChar", "FileReadRawInt"};
  for (const char* c : commands) {
    // Valid handles run from 1 to 10. Tried here are the values around that range, a handle
    // already closed, and a script address passed by mistake.
    for (int32_t handle : {0, -1, 11, h, static_cast<int32_t>(script::kCharactersAddress)}) {
      SCOPED_TRACE(std::string(c) + " " + std::to_string(handle));
      std::vector<int32_t> args{handle};
      // The further arguments are valid ones, so the handle is all that can be refused.
      if (std::strcmp(c, "FileWrite") == 0 || std::strcmp(c, "FileWriteRawLine") == 0) args.push_back(text);
      if (std::strcmp(c, "FileRead") == 0) args.push_back(buf);
      if (std::strcmp(c, "FileWriteInt") == 0) args.push_back(1);
      EXPECT_EQ(exit_message([&] { cmd(c, args); }),
                std::string("!") + c + ": invalid file handle; file not previously opened");
    }
  }
}

TEST_F(ScriptFiles, BadStringAddressesWriteNothing) {
  int32_t h = open("out.dat", "wb");
  // The address is checked before the length word goes out, so not a single byte reaches the file.
  cmd("FileWrite", {h, 100});
  EXPECT_EQ(data::script_error_flag, 1);
  data::script_error_flag = 0;
  cmd("FileWriteRawLine", {h, static_cast<int32_t>(script::kScriptMemoryEnd)});
  EXPECT_EQ(data::script_error_flag, 1);
  data::script_error_flag = 0;
  EXPECT_EQ(cmd("FileOpen", {0, str("wb")}), 0);
  EXPECT_EQ(data::script_error_flag, 1);
  close(h);
  EXPECT_EQ(read_file("out.dat"), "");
}

// ---- A script that uses them all, linked against the command table.

class ScriptFilesScript : public ScriptTest {};

TEST_F(ScriptFilesScript, AScriptWritesAFileAndReadsItBack) {
  // This fixture derives from ScriptTest, not ScriptFiles, so the folder and the closing of files
  // are set up by hand.
  testkit::TempDir dir;
  testkit::ScopedChdir cd(dir.path());
  script::close_all_script_files();
  // Has to come before link(), which resolves FileOpen and the other names; the fixture's SetUp
  // emptied the symbol table.
  script::register_engine_symbols({script::script_commands()});
  // cx carries the file handle from one call to the next: a result arrives in ax and "$$mov ax,
  // cx" copies it to cx. cx is pushed around SetGlobalString, which needs it for the buffer
  // address. The FileIsEOF answer is pushed around FileClose, whose own result would replace it in
  // ax.
  script::ScriptInstance* inst = link(
      ".strings\n"
      "name: .asciz \"Result.DAT\"\n"
      "wb: .asciz \"wb\"\n"
      "rb: .asciz \"rb\"\n"
      "hello: .asciz \"hello there\"\n"
      ".data\n"
      "buf: .zero 200\n"
      ".code\n"
      ".func run$0\n"
      "$mov bx, @str name\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
      "$mov bx, @str hello\nfarcall FileWrite, cx, bx\n"
      "$mov bx, 1234567\nfarcall FileWriteInt, cx, bx\n"
      "farcall FileClose, cx\n"
      "$mov bx, @str name\n$mov cx, @str rb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
      "$mov bx, @data buf\nfarcall FileRead, cx, bx\n"
      "$push cx\n$mov bx, 7\n$mov cx, @data buf\nfarcall SetGlobalString, bx, cx\n$pop cx\n"
      "farcall FileReadInt, cx\n$$mov ax, bx\n"
      "$mov ax, 8\nfarcall SetGlobalInt, ax, bx\n"
      "farcall FileIsEOF, cx\n"
      "$push ax\nfarcall FileClose, cx\n$pop ax\n"
      "ret\n");
  ASSERT_NE(inst, nullptr) << data::script_error_text;
  ASSERT_EQ(call(inst, "run"), 0) << data::script_error_text;
  EXPECT_EQ(ax(inst), 1);
  // "hello there" and its NUL make 12 bytes, 0x0c. 1234567 is 0x0012D687, stored low byte first.
  EXPECT_EQ(read_file("Result.DAT"), std::string("\x0c\0\0\0hello there\0", 16) + std::string("I\x87\xd6\x12\0", 5));
  EXPECT_STREQ(script::play_state.global_strings[7], "hello there");
  EXPECT_EQ(script::play_state.global_ints[8], 1234567);
}

}  // namespace
