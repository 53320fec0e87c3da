/*
 * Checks the layers under the script interpreter: the address rules and text helpers of script
 * memory, the address range allocator, the opcode table, and the test assembler with its
 * disassembler. The memory tests work on the shared object that script_memory() hands out, so
 * several of them put back the bytes or counts they changed. The opcode and assembler tests need
 * no fixture and inspect tables, images and byte vectors directly.
 */
#include <cstring>

#include "script/opcodes.h"
#include "script_fixture.h"

// Address space -------------------------------------------------------------------

TEST_F(ScriptTest, AddressChecks) {
  EXPECT_FALSE(script::ScriptMemory::valid(0, 1));
  EXPECT_FALSE(script::ScriptMemory::valid(0xFFFF, 1));
  EXPECT_TRUE(script::ScriptMemory::valid(0x10000, 4));
  EXPECT_TRUE(script::ScriptMemory::valid(script::kScriptMemoryEnd - 4, 4));
  // The last 4 bytes end exactly at the limit and pass; one address higher, the fourth byte lies
  // outside.
  EXPECT_FALSE(script::ScriptMemory::valid(script::kScriptMemoryEnd - 3, 4));
  EXPECT_FALSE(script::ScriptMemory::valid(script::kCodeSpaceBase, 1));
  // 0xFFFFFFFE + 4 is 2 in 32-bit arithmetic, so a check that compared the plain sum with the end
  // would let this pass.
  EXPECT_FALSE(script::ScriptMemory::valid(0xFFFFFFFE, 4));
  // Widths beyond the memory never wrap into a pass.
  EXPECT_FALSE(script::ScriptMemory::valid(0x20000, 0x80000000u));
  EXPECT_FALSE(script::ScriptMemory::valid(0x20000, script::kScriptMemoryEnd - script::kScriptNullGuardEnd + 1));
  EXPECT_TRUE(script::ScriptMemory::valid(script::kScriptNullGuardEnd, script::kScriptMemoryEnd - script::kScriptNullGuardEnd));
}

TEST_F(ScriptTest, StringHelpers) {
  uint32_t a = script::script_memory().allocate(script::ScriptPool::General, 64);
  std::memcpy(script::script_memory().host(a), "hello", 6);
  EXPECT_STREQ(script::script_string(static_cast<int32_t>(a)), "hello");
  EXPECT_EQ(script::script_string(4096), nullptr);
  EXPECT_STREQ(data::script_error_text, "Runtime error: null string supplied (address 4096)");
  EXPECT_EQ(script::script_string(4097), nullptr);  // above the null test, but not memory
  EXPECT_STREQ(data::script_error_text, "Runtime error: string address 4097 is outside script memory");
  EXPECT_EQ(script::script_string(-5), nullptr);
  // A string that runs into the end of memory without a NUL.
  std::memset(script::script_memory().host(script::kScriptMemoryEnd - 8), 'x', 8);
  EXPECT_EQ(script::script_string(static_cast<int32_t>(script::kScriptMemoryEnd - 8)), nullptr);
  std::memset(script::script_memory().host(script::kScriptMemoryEnd - 8), 0, 8);

  EXPECT_NE(script::script_buffer(static_cast<int32_t>(a), 64), nullptr);
  EXPECT_EQ(script::script_buffer(static_cast<int32_t>(script::kScriptMemoryEnd - 10), 20), nullptr);

  // Text that is too long is cut rather than refused: of the 300 characters 199 are stored, plus a
  // NUL, which makes up the default limit of 200.
  EXPECT_TRUE(script::script_write_string(static_cast<int32_t>(a), std::string(300, 'y').c_str()));
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(script::script_memory().host(a))), 199u);
  script::script_memory().release(script::ScriptPool::General, a);
}

TEST_F(ScriptTest, CharacterRecordsTakeThirtyBytes) {
  script::script_memory().set_character_count(2);
  script::place_script_record(script::kCharactersAddress, 2 * script::kCharacterRecordSize);
  // The name lies at offset 718 of the second record. The character count decides how far the
  // 30-byte rule reaches: with 2 records, the first address behind them gets the default 200
  // again.
  int32_t name = static_cast<int32_t>(script::kCharactersAddress + script::kCharacterRecordSize + 718);
  EXPECT_EQ(script::script_string_limit(name), 30u);
  EXPECT_EQ(script::script_string_limit(static_cast<int32_t>(script::kCharactersAddress + 2 * script::kCharacterRecordSize)), 200u);
  EXPECT_TRUE(script::script_write_string(name, "a name much longer than thirty characters"));
  EXPECT_EQ(std::strlen(script::script_string(name)), 29u);
  // The count goes back to 0 because it would otherwise keep the 30-byte limit in force at these
  // addresses.
  script::script_memory().set_character_count(0);
}

TEST_F(ScriptTest, RecordsAtFixedAddresses) {
  struct Mouse {
    int32_t x, y;
  };
  // m points into script memory itself, so the x written through it is what $memread finds at the
  // symbol's address. The symbol has to exist before link, which resolves the import.
  Mouse* m = script::place_script_record<Mouse>(script::kMouseRecordAddress);
  ASSERT_NE(m, nullptr);
  m->x = 160;
  script::register_data_symbol("mouse", script::kMouseRecordAddress);
  script::ScriptInstance* inst = link(".code\n.func f$0\n$mov mar, @import mouse\n$memread ax\nret\n");
  ASSERT_NE(inst, nullptr) << data::script_error_text;
  EXPECT_EQ(call(inst, "f"), 0);
  EXPECT_EQ(ax(inst), 160);
  EXPECT_EQ(script::place_script_record(script::kScriptRecordsEnd - 4, 8), nullptr);
  EXPECT_EQ(script::place_script_record(0x8000, 8), nullptr);
}

TEST_F(ScriptTest, AddressRangeReusesFreedSpace) {
  script::AddressRange r(0x1000, 0x2000);
  uint32_t a = r.allocate(0x100), b = r.allocate(0x100), c = r.allocate(0x100);
  EXPECT_EQ(a, 0x1000u);
  EXPECT_EQ(b, 0x1100u);
  r.release(b);
  // The hole left by b is taken before the untouched space from 0x1300 up. Releasing 0x1000 and
  // 0x1100 afterwards frees 0x1000 to 0x1200, where c starts, which is just the 0x200 asked for
  // next.
  EXPECT_EQ(r.allocate(0x80), 0x1100u);
  r.release(a);
  r.release(0x1100);
  EXPECT_EQ(r.allocate(0x200), 0x1000u);  // the freed blocks merged
  EXPECT_EQ(r.allocate(0x10000), 0u);
  EXPECT_EQ(r.release(0x1234), 0u);
  (void)c;
}

// Opcode table and assembler -------------------------------------------------------

TEST(OpcodeTable, MatchesTheInstructionSet) {
  // The position in both arrays is the opcode number, and the loop runs to the table's own count,
  // so a new opcode needs an entry in each array at the same place.
  const char* names[] = {"NULL", "$add", "$sub", "$$mov", "memwritelit", "ret", "$mov", "$memread", "$memwrite",
                         "$$mul", "$$div", "$$add", "$$sub", "$$bit_and", "$$bit_or", "$$cmp", "$$ncmp", "$$gt",
                         "$$lt", "$$gte", "$$lte", "$$and", "$$or", "$call", "$memread.b", "$memread.w",
                         "$memwrite.b", "$memwrite.w", "jz", "$push", "$pop", "jmp", "$mul", "$farcall",
                         "$farpush", "farsubsp", "sourceline", "$callscr", "thisaddr", "setfuncargs", "$$mod",
                         "$$xor", "$not", "$$shl", "$$shr"};
  const int operands[] = {0, 2, 2, 2, 2, 0, 2, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                          1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 2, 2};
  for (int c = 0; c < script::kScriptOpcodeCount; c++) {
    SCOPED_TRACE(c);
    EXPECT_STREQ(script::kScriptOpcodes[c].mnemonic, names[c]);
    EXPECT_EQ(script::kScriptOpcodes[c].operands, operands[c]);
  }
}

TEST(Assembler, EmitsEveryPart) {
  auto a = testkit::assemble(
      ".version 80\n.data\nx: .int 1, -1\n.byte 2\n.zero 3\np: .ptr x+4\n"
      ".strings\ns: .asciz \"a\\n\"\n"
      ".import Wait\n.import \"\"\n"
      ".code\n.func main$2\n"
      "top: sourceline 5\n"
      "$mov ax, @data x+4\n$mov bx, @str s\n$mov cx, @stack 8\n$mov ax, @code top\n"
      "farcall Wait, ax, bx\n"
      "jz top\n.word 99\n.fixup 7, 1\n.var x\n");
  const testkit::ScomImage& s = a.image;
  EXPECT_EQ(s.version, 80);
  EXPECT_EQ(s.global_data.size(), 16u);
  EXPECT_EQ(std::string(s.strings.data(), s.strings.size()), std::string("a\n\0", 3));
  EXPECT_EQ(s.imports, (std::vector<std::string>{"Wait", ""}));
  ASSERT_EQ(s.exports.size(), 2u);
  EXPECT_EQ(s.exports[0], (std::pair<std::string, uint32_t>{"main$2", 1u << 24}));
  EXPECT_EQ(s.exports[1], (std::pair<std::string, uint32_t>{"x", 2u << 24}));
  using F = std::pair<uint8_t, int32_t>;
  // Each pair is a fixup type and a position. For type 5 the position is a byte offset in the
  // data, here p at 12; for types 1 to 4 and 6 it is a word index in the code. The last pair comes
  // unchanged from the raw .fixup line.
  EXPECT_EQ(s.fixups, (std::vector<F>{{5, 12}, {1, 4}, {3, 7}, {6, 10}, {2, 13}, {4, 22}, {7, 1}}));
  // farcall Wait, ax, bx: push bx, push ax, setfuncargs 2, $mov ax, import 0, $farcall ax, farsubsp 2
  std::vector<int32_t> call(s.code.begin() + 14, s.code.begin() + 29);
  // The arguments are pushed last first, before ax is loaded with the import. The jump at word 27
  // counts from the word after the instruction: 29 - 29 = 0, the position of top.
  EXPECT_EQ(call, (std::vector<int32_t>{34, 4, 34, 3, 39, 2, 6, 3, 0, 33, 3, 35, 2, 28, -29}));
  EXPECT_EQ(s.code.back(), 99);
  int32_t p;
  std::memcpy(&p, s.global_data.data() + 12, 4);
  EXPECT_EQ(p, 4);
}

TEST(Assembler, EscapeHatchesMakeMalformedFiles) {
  auto bytes = testkit::assemble_scom(".signature \"SCOX\"\n.endmarker 0x1234\n.force imports 1001\n.code\nret\n");
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "SCOX");
  data::DataReader in(bytes.data(), bytes.size());
  in.skip(4 + 4 + 12 + 4 + 4);  // header, one code word, fixup count
  EXPECT_EQ(in.i32(), 1001);
  EXPECT_EQ(testkit::assemble_scom(".truncate 10\n.code\nret\n").size(), 10u);
  EXPECT_THROW(testkit::assemble(".code\nbogus ax\n"), testkit::AsmError);
  EXPECT_THROW(testkit::assemble(".code\njmp nowhere\n"), testkit::AsmError);
  EXPECT_THROW(testkit::assemble(".code\n$mov qx, 1\n"), testkit::AsmError);
  EXPECT_THROW(testkit::assemble(".code\n$add ax\n"), testkit::AsmError);
}

TEST(Assembler, DisassemblyAssemblesBack) {
  // 45 is one past the last opcode in the table, and jmp 50 leads past the 18 words of code, so no
  // line there can carry a label for it. The round trip must keep both unchanged.
  auto a = testkit::assemble(
      ".code\ntop: $add sp, 4\n$$mov ax, bx\nmemwritelit 2, 7\njz top\njmp 50\n$farcall r9\n.word 0, 45\nret\n");
  std::string text = testkit::disassemble(a.image.code);
  EXPECT_NE(text.find("L0:\n"), std::string::npos);
  EXPECT_NE(text.find("  jz L0\n"), std::string::npos);
  EXPECT_NE(text.find("  $farcall r9\n"), std::string::npos);
  EXPECT_EQ(testkit::assemble(text).image.code, a.image.code);
}
