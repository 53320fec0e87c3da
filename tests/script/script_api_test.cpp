// The script interface's machinery: the script engine's own command tables,
// their registration with the data symbols and their records, and the typed
// adapters.
#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script/play_state.h"
#include "script/script_api.h"
#include "script/script_commands.h"
#include "script/system_info.h"
#include "script_fixture.h"

namespace {

// Order counts: the test below compares these names with script_data_symbols index by index, so a
// symbol added there belongs at the same place in this list.
const char* const kInterfaceData[] = {"game", "gs_globals", "mouse", "palette", "system", "savegameindex",
                                      "zrstats", "zr2stats"};

TEST(ScriptInterface, TheScriptEnginesTablesHoldTheirCommands) {
  struct Case {
    script::ScriptCommandTable table;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {script::script_commands(),
       {"ClaimEvent", "SetGlobalInt", "GetGlobalInt", "SetGlobalString", "GetGlobalString", "FileOpen", "FileClose",
        "FileWrite", "FileWriteRawLine", "FileRead", "FileIsEOF", "FileIsError", "FileWriteInt", "FileReadInt",
        "FileReadRawChar", "FileReadRawInt"}},
      {script::standard_library_commands(), {"StrCaseComp", "StrComp", "StrLen"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const script::ScriptCommand& command : c.table) {
      names.push_back(command.name);
      EXPECT_NE(command.fn, nullptr) << command.name;
    }
    // The names have to match in order as well, because the place in a table decides the handle a
    // command is registered under.
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(c.table.size(), c.names.size());
  }
  size_t data_count = 0;
  const script::ScriptDataSymbol* data = script::script_data_symbols(&data_count);
  ASSERT_EQ(data_count, std::size(kInterfaceData));
  for (size_t i = 0; i < data_count; i++) EXPECT_STREQ(data[i].name, kInterfaceData[i]);
}

// Fixture that adds the two command tables to the ScriptTest set-up. Tests hand run a source whose
// function is f; it links the source, calls f and passes back the result code, so one call covers
// import resolution, the typed adapter and the error path.
class ScriptApiTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    script::register_engine_symbols({script::script_commands(), script::standard_library_commands()});
  }
  // Runs f$0 of `source` and returns its result code; ax in *out.
  int run(const std::string& source, int32_t* out = nullptr) {
    script::ScriptInstance* inst = link(source);
    // -100 marks a source that did not link. It differs from the 0 and -6 that the tests expect
    // from a call, and *out keeps its old value.
    if (inst == nullptr) return -100;
    int r = call(inst, "f");
    if (out) *out = ax(inst);
    return r;
  }
};

TEST_F(ScriptApiTest, RegistersTheTablesInOrderThenTheDataSymbols) {
  std::vector<const char*> order;
  for (script::ScriptCommandTable table : {script::script_commands(), script::standard_library_commands()}) {
    for (const script::ScriptCommand& c : table) order.push_back(c.name);
  }
  // The statistics commands come after every other name.
  order.push_back("ZRImport");
  order.push_back("ZR2Export");
  // A command's handle follows from its place: the i-th name, counted from 0, gets base + stride *
  // i, with the two tables first and the statistics commands last.
  for (size_t i = 0; i < order.size(); i++) {
    EXPECT_EQ(script::script_symbols.address(order[i]), script::kNativeHandleBase + script::kNativeHandleStride * i) << order[i];
  }
  struct Case {
    const char* name;
    uint32_t address;
  };
  // gs_globals and savegameindex are not separate records; they lie 0x14 and 0x151C bytes into the
  // record at 0x10000 that game names.
  const Case cases[] = {
      {"game", 0x10000},           {"gs_globals", 0x10014}, {"mouse", script::kMouseRecordAddress},
      {"palette", script::kPaletteRecordAddress}, {"system", script::kSystemRecordAddress}, {"savegameindex", 0x1151C},
      {"zrstats", script::kZrStatsRecordAddress}, {"zr2stats", script::kZr2StatsRecordAddress},
  };
  for (const Case& c : cases) EXPECT_EQ(script::script_symbols.address(c.name), c.address) << c.name;
  EXPECT_EQ(script::script_symbols.count(), static_cast<int>(order.size() + std::size(cases)));
  // A second game load registers the same handles again, from the first;
  // the tables in the other order swap them.
  int entries = script::script_symbols.count();
  script::register_engine_symbols({script::standard_library_commands(), script::script_commands()});
  EXPECT_EQ(script::script_symbols.count(), entries);
  EXPECT_EQ(script::script_symbols.address("StrCaseComp"), script::kNativeHandleBase);
  // Three string commands now come first, so ClaimEvent moves from index 0 to index 3. The entry
  // count stays the same because a name already present is replaced.
  EXPECT_EQ(script::script_symbols.address("ClaimEvent"), script::kNativeHandleBase + script::kNativeHandleStride * 3);
}

TEST_F(ScriptApiTest, ScriptsReadAndWriteTheGameStateInPlace) {
  script::play_state.text_speed = 15;
  int32_t got = 0;
  // Offset 0xF4 of the game record is text_speed: the script first reads the 15 set above, then
  // stores 30. gs_globals + 12 is element 3 at 4 bytes each, and the word-sized write of 999 lands
  // in save_game_index[0].
  EXPECT_EQ(run(".code\n.func f$0\n$mov mar, @import game\n$add mar, 0xF4\n$memread ax\n"
                "$mov bx, 30\n$memwrite bx\n"
                "$mov mar, @import gs_globals\n$add mar, 12\n$mov bx, -4\n$memwrite bx\n"
                "$mov mar, @import savegameindex\n$mov bx, 999\n$memwrite.w bx\nret\n",
                &got),
            0)
      << data::script_error_text;
  EXPECT_EQ(got, 15);
  EXPECT_EQ(script::play_state.text_speed, 30);
  EXPECT_EQ(script::play_state.gs_globals[3], -4);
  EXPECT_EQ(script::play_state.save_game_index[0], 999);
}

// "system" is the engine's own record: what start-up put there is what a
// script reads, and what a script writes is what the engine sees.
TEST_F(ScriptApiTest, ScriptsReadAndWriteTheSystemRecordInPlace) {
  // The later checks prove something only if the engine's object and the record at this address
  // are the same bytes, so this is asserted first.
  ASSERT_EQ(reinterpret_cast<uint8_t*>(&script::system_info), script::script_memory().host(script::kSystemRecordAddress));
  script::system_info.mode_width = 640;
  script::system_info.mode_height = 400;
  script::system_info.viewport_height = 200;
  std::snprintf(script::system_info.version, sizeof script::system_info.version, "%s", "2.61.747");
  int32_t got = 0;
  // ax := width * 1000 + height + the version's first character; vsync := 1;
  // the viewport height := 150.
  EXPECT_EQ(run(".code\n.func f$0\n$mov mar, @import system\n$memread ax\n$mul ax, 1000\n"
                "$add mar, 4\n$memread bx\n$$add ax, bx\n"
                "$mov mar, @import system\n$add mar, 32\n$memread.b bx\n$$add ax, bx\n"
                "$mov mar, @import system\n$add mar, 20\n$mov bx, 1\n$memwrite bx\n"
                "$mov mar, @import system\n$add mar, 28\n$mov bx, 150\n$memwrite bx\nret\n",
                &got),
            0)
      << data::script_error_text;
  // '2' is 50 as a character code, so ax ends at 640000 + 400 + 50 = 640450. The script loads mar
  // again before the later fields because $add has moved it.
  EXPECT_EQ(got, 640 * 1000 + 400 + '2');
  EXPECT_EQ(script::system_info.vsync, 1);
  EXPECT_EQ(script::system_info.viewport_height, 150);
  EXPECT_EQ(script::system_info.mode_width, 640);
  std::memset(&script::system_info, 0, sizeof script::system_info);
}

TEST_F(ScriptApiTest, StringCommandsOfTheCLibrary) {
  struct Case {
    const char* call;
    int32_t sign;  // of the result; for StrLen the value
  };
  // bx holds "abc", cx "abd!!" and ax "ABC". Passing ax works although farcall uses it for the
  // function's handle, because the arguments are pushed before ax is loaded.
  const Case cases[] = {
      {"farcall StrComp, bx, cx", -1}, {"farcall StrComp, bx, bx", 0}, {"farcall StrComp, cx, bx", 1},
      {"farcall StrCaseComp, bx, ax", 0}, {"farcall StrLen, cx", 5}, {"farcall StrLen, ax", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    int32_t got = 99;
    EXPECT_EQ(run(".strings\na: .asciz \"abc\"\nb: .asciz \"abd!!\"\nu: .asciz \"ABC\"\n.code\n.func f$0\n"
                  "$mov bx, @str a\n$mov cx, @str b\n$mov ax, @str u\n" + std::string(c.call) + "\nret\n",
                  &got),
              0)
        << data::script_error_text;
    if (std::string(c.call).find("StrLen") != std::string::npos) {
      EXPECT_EQ(got, c.sign);
    } else {
      // The C library fixes only the sign of a comparison result, so its size is not checked.
      EXPECT_EQ((got > 0) - (got < 0), c.sign);
    }
  }
}

TEST_F(ScriptApiTest, BadArgumentsAreScriptErrors) {
  struct Case {
    const char* body;
    const char* error;
  };
  // The null test takes in 0, 4096 and the negative address. 0x3fffffff is expected to run off the
  // end, which is why the last byte of memory is changed below; one address further lies outside.
  // The last row passes one argument to a command of two and is refused by the count.
  const Case cases[] = {
      {"$mov bx, 0\nfarcall StrLen, bx", "null string supplied (address 0)"},
      {"$mov bx, 4096\nfarcall StrLen, bx", "null string supplied (address 4096)"},
      {"$mov bx, 0x3fffffff\nfarcall StrLen, bx", "does not end inside script memory"},
      {"$mov bx, -8\nfarcall StrLen, bx", "null string supplied (address -8)"},
      {"$mov bx, 0x40000000\nfarcall StrLen, bx", "outside script memory"},
      {"$mov bx, @str a\nfarcall StrComp, bx", "engine function called with 1 arguments; it takes 2"},
  };
  // The last byte of memory is not a NUL: that string never ends.
  uint8_t* last = script::script_memory().host(script::kScriptMemoryEnd - 1);
  *last = 'x';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(run(".strings\na: .asciz \"abc\"\n.code\n.func f$0\n" + std::string(c.body) + "\nret\n"), -6);
    EXPECT_THAT(data::script_error_text, ::testing::HasSubstr(c.error));
  }
  *last = 0;
}

// Commands of the adapter test: a buffer filled with a long text, and a
// string that may be absent.
int32_t FillName(script::ScriptBuffer out) {
  // The 300 characters go past both limits tested, so write has to cut them; returning the limit
  // lets the script's ax show which one applied.
  out.write(std::string(300, 'n').c_str());
  return static_cast<int32_t>(out.limit);
}
// An absent string gives -1, which no real length can be; an empty one would give 0.
int32_t MaybeLength(script::ScriptOptionalString s) { return s.text == nullptr ? -1 : static_cast<int32_t>(std::strlen(s.text)); }

TEST_F(ScriptApiTest, BuffersAreFilledUpToTheirLimit) {
  script::register_native_function("FillName", script::script_command<&FillName>);
  script::register_native_function("MaybeLength", script::script_command<&MaybeLength>);
  // The records have to be in place and the symbols published before the first script links, since
  // it imports player; with index 1 that is the second record.
  ASSERT_NE(script::place_character_records(2), nullptr);
  ASSERT_TRUE(script::publish_character_symbols(2, 1));
  int32_t got = 0;
  // Inside a character record: 29 characters and the NUL.
  EXPECT_EQ(run(".code\n.func f$0\n$mov bx, @import player\n$add bx, 718\nfarcall FillName, bx\nret\n", &got), 0)
      << data::script_error_text;
  EXPECT_EQ(got, 30);
  const char* name = reinterpret_cast<const char*>(script::script_memory().host(script::kCharactersAddress + 780 + 718));
  EXPECT_EQ(std::strlen(name), 29u);
  EXPECT_EQ(name[30], 0);  // the byte after the limit was not written
  // Elsewhere: 199 characters and the NUL.
  EXPECT_EQ(run(".data\nbuf: .zero 240\n.code\n.func f$0\n$mov bx, @data buf\nfarcall FillName, bx\n"
                "$mov bx, @data buf\nfarcall MaybeLength, bx\nret\n",
                &got),
            0)
      << data::script_error_text;
  EXPECT_EQ(got, 199);
  // For an optional string 0 means absent and the call succeeds; the same 0 given to a buffer is
  // an error, as the last check shows.
  EXPECT_EQ(run(".code\n.func f$0\n$mov bx, 0\nfarcall MaybeLength, bx\nret\n", &got), 0);
  EXPECT_EQ(got, -1);
  EXPECT_EQ(run(".code\n.func f$0\n$mov bx, 0\nfarcall FillName, bx\nret\n"), -6);
}

TEST_F(ScriptApiTest, CharacterSymbols) {
  ASSERT_NE(script::place_character_records(3), nullptr);
  EXPECT_TRUE(script::publish_character_symbols(3, 2));
  EXPECT_EQ(script::script_symbols.address("character"), script::kCharactersAddress);
  EXPECT_EQ(script::script_symbols.address("player"), script::kCharactersAddress + 2 * 780);
  EXPECT_EQ(script::script_memory().character_count(), 3);
  // Out of range: nothing is published.
  script::clear_symbol_table();
  // With 3 characters the valid player indexes are 0 to 2, so 3 is the first one refused.
  EXPECT_FALSE(script::publish_character_symbols(3, 3));
  EXPECT_FALSE(script::publish_character_symbols(3, -1));
  EXPECT_FALSE(script::publish_character_symbols(100000, 0));
  EXPECT_FALSE(script::publish_character_symbols(-1, 0));
  EXPECT_EQ(script::script_symbols.find("character"), -1);
  EXPECT_EQ(script::place_character_records(100000), nullptr);
  EXPECT_EQ(script::place_character_records(-2), nullptr);
  // A count of 0 is accepted with player index 0, although that index is not below the count.
  EXPECT_TRUE(script::publish_character_symbols(0, 0));
}

}  // namespace
