/*
 * Checks the reader of compiled scripts by describing a script in memory, writing it to bytes and
 * reading those back. The failing cases change one property of the description or overwrite or cut
 * the written bytes. A refused script comes back as null with its message left in error state
 * shared by the whole process, which the tests read straight afterwards. The last two tests cover
 * how that message is put together and the option bits.
 */
#include "data/compiled_script.h"

#include <gtest/gtest.h>

#include "testkit/scom_writer.h"

using testkit::ScomImage;

namespace {

// Callers pass temporary bytes and the reader ends with this call, so the script returned has to
// own its data.
std::unique_ptr<data::CompiledScript> read(const std::vector<uint8_t>& bytes) {
  data::DataReader in(bytes.data(), bytes.size());
  return read_compiled_script(in);
}

ScomImage full_image() {
  ScomImage s;
  s.global_data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  s.code = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  s.strings = {'h', 'i', 0};
  // Pairs of type and position, which the reader hands back as two lists in the same order.
  s.fixups = {{1, 3}, {5, 8}};
  s.imports = {"Display", "", "player"};
  // The kind sits in the top byte and the offset below it: 1 << 24 | 16 is a function at 16, and 2
  // << 24 | 8 is data at 8.
  s.exports = {{"game_start$0", 1u << 24 | 16}, {"score", 2u << 24 | 8}};
  return s;
}

}  // namespace

TEST(CompiledScript, ReadsEveryBlock) {
  auto bytes = testkit::write_compiled_script(full_image());
  bytes.push_back(0x77);
  data::DataReader in(bytes.data(), bytes.size());
  auto s = read_compiled_script(in);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(in.remaining(), 1);  // left behind the end marker
  EXPECT_EQ(s->global_data.size(), 12u);
  EXPECT_EQ(s->code.size(), 18u);
  EXPECT_EQ(s->code[17], 18);
  EXPECT_EQ(std::string(s->strings.data()), "hi");
  EXPECT_EQ(s->fixup_types, (std::vector<uint8_t>{1, 5}));
  EXPECT_EQ(s->fixup_positions, (std::vector<int32_t>{3, 8}));
  EXPECT_EQ(s->imports, (std::vector<std::string>{"Display", "", "player"}));
  ASSERT_EQ(s->exports.size(), 2u);
  EXPECT_EQ(s->exports[0].kind(), data::kExportFunction);
  EXPECT_EQ(s->exports[0].offset(), 16);
  EXPECT_EQ(s->exports[1].kind(), data::kExportData);
  EXPECT_EQ(s->exports[1].offset(), 8);
  EXPECT_EQ(s->instance_count, 0);
}

TEST(CompiledScript, EmptyScriptIsValid) {
  auto s = read(testkit::write_compiled_script(ScomImage{}));
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->global_data.empty());
  EXPECT_TRUE(s->code.empty());
  EXPECT_TRUE(s->imports.empty());
  EXPECT_TRUE(s->exports.empty());
}

TEST(CompiledScript, Failures) {
  const char* sig = "Runtime error: file was not written by fwrite_script or seek position is incorrect";
  struct Case {
    const char* what;
    ScomImage image;
    const char* message;
  };
  std::vector<Case> cases;
  ScomImage v82;
  v82.version = 82;
  cases.push_back({"version 82", v82, sig});
  ScomImage imports;
  // One over the limit, since LimitsAreAccepted reads a script with 1000.
  imports.imports.assign(1001, "x");
  cases.push_back({"1001 imports", imports, "Runtime error: Too many imports"});
  ScomImage exports;
  for (int i = 0; i < 1001; i++) exports.exports.push_back({"e", 1u << 24});
  cases.push_back({"1001 exports", exports, "Runtime error: Too many exports"});
  ScomImage marker;
  marker.end_marker = 0xbeefcaff;
  cases.push_back({"end marker", marker, "Runtime error: internal error rebuilding script"});
  ScomImage longname;
  longname.imports = {std::string(300, 'n')};
  cases.push_back({"300-character name", longname, "Runtime error: script name too long"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The flag is shared, so it is cleared for each case; otherwise a value left from the one
    // before could pass for a new error.
    data::script_error_flag = 0;
    data::current_script_line = 12;  // reading reports without a line
    EXPECT_EQ(read(testkit::write_compiled_script(c.image)), nullptr);
    EXPECT_EQ(data::script_error_flag, 1);
    EXPECT_STREQ(data::script_error_text, c.message);
  }
  auto bad_sig = testkit::write_compiled_script(ScomImage{});
  bad_sig[0] = 'X';
  EXPECT_EQ(read(bad_sig), nullptr);
  EXPECT_STREQ(data::script_error_text, sig);
}

TEST(CompiledScript, LimitsAreAccepted) {
  ScomImage s;
  // The highest version shown to be read, as 82 is refused above.
  s.version = 81;
  s.imports.assign(1000, "imp");
  s.imports.push_back("");
  s.imports.pop_back();
  // One character short of the 300 that are refused above.
  s.exports.push_back({std::string(299, 'x'), 2u << 24});
  auto r = read(testkit::write_compiled_script(s));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->imports.size(), 1000u);
  EXPECT_EQ(r->exports[0].name.size(), 299u);
}

TEST(CompiledScript, SizesBeyondTheDataAreRefusedWithoutAllocating) {
  // The three sizes are judged once all are read, at the strings size's
  // offset; the error says what the rest of the data holds.
  const char* messages[] = {
      "Runtime error: data at offset 16: script data byte count 2147483647 is beyond 0..156",
      "Runtime error: data at offset 20: script code word count 2147483647 is beyond 0..36 (4 bytes each, 144 left)",
      "Runtime error: data at offset 100: script string byte count 2147483647 is beyond 0..72",
  };
  // Each limit is what the earlier blocks leave. After the sizes come 156 bytes; 12 of global data
  // leave 144, or 36 code words; the 18 real words take 72 of those and leave 72 for the strings.
  for (int field : {0, 1, 2}) {  // global data, code, strings sizes
    auto bytes = testkit::write_compiled_script(full_image());
    data::DataWriter w;
    w.i32(0x7fffffff);
    // The sizes lie one after another from byte 8, at 8, 12 and 16, so one pass damages one of
    // them and leaves the others valid.
    std::copy(w.data().begin(), w.data().end(), bytes.begin() + 8 + 4 * field);
    EXPECT_EQ(read(bytes), nullptr);
    EXPECT_STREQ(data::script_error_text, messages[field]);
  }
  auto bytes = testkit::write_compiled_script(full_image());
  // The end marker takes four bytes, so losing five also cuts into the last export.
  bytes.resize(bytes.size() - 5);
  EXPECT_EQ(read(bytes), nullptr);
}

TEST(CompiledScript, ErrorTextTakesTheLineAndIsCut) {
  data::current_script_line = 7;
  data::script_error("bad %s", "thing");
  EXPECT_STREQ(data::script_error_text, "Error (line 7): bad thing");
  data::current_script_line = 0;
  data::script_error("%s", std::string(400, 'z').c_str());
  // The limit of 319 characters holds for the finished text, not only for the argument.
  EXPECT_EQ(std::strlen(data::script_error_text), 319u);
}

TEST(CompiledScript, Options) {
  EXPECT_EQ(data::script_get_option(data::kScriptOptionTrace), 0);
  data::script_set_option(data::kScriptOptionTrace | data::kScriptOptionPublishExports, 1);
  EXPECT_EQ(data::script_get_option(data::kScriptOptionTrace), 1);
  // Clearing takes away only the bits named, so the other option set by the joined mask stays on.
  data::script_set_option(data::kScriptOptionTrace, 0);
  EXPECT_EQ(data::script_get_option(data::kScriptOptionTrace), 0);
  EXPECT_EQ(data::script_get_option(data::kScriptOptionPublishExports), 1);
  // The options outlive the test, so the one still on is turned off for whatever runs next.
  data::script_set_option(data::kScriptOptionPublishExports, 0);
}
