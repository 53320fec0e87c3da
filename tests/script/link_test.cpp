/*
 * Checks how script source becomes a runnable instance: names go into one symbol table, linking
 * patches code and data words to final addresses, and exports can be published back into that
 * table. Sources are short assembler listings given to link, which returns an instance, or null
 * with the reason in data::script_error_text. Order matters: a native function or engine symbol
 * has to be registered before the link that imports it. Forks then share an instance's data and
 * strings but get a stack of their own.
 */
#include "script/opcodes.h"
#include "script_fixture.h"

namespace {

int32_t nothing(const int32_t*, int32_t) { return 0; }

}  // namespace

// Symbol table ------------------------------------------------------------------

TEST_F(ScriptTest, SymbolLookupTakesTheSuffixAndTheFirstEntry) {
  script::add_engine_symbol("Display$2", 0x7F000000);
  script::add_engine_symbol("Display", 0x7F000010);  // already present: replaces
  // One entry serves both adds: the plain name "Display" finds "Display$2", so the second call
  // changes the address from 0x7F000000 to 0x7F000010.
  EXPECT_EQ(script::script_symbols.count(), 1);
  EXPECT_EQ(symbol_table_get_address(script::script_symbols, "Display"), 0x7F000010u);
  symbol_table_add(script::script_symbols, "Wait", 0x100, script::kSymbolScript);
  symbol_table_add(script::script_symbols, "Wait$1", 0x200, script::kSymbolScript);  // "Wait$1" is new
  // Index 0 holds Display, so the first Wait sits at 1 and Wait$1 at 2. The search for the plain
  // name stops at the earlier of the two.
  EXPECT_EQ(symbol_table_find(script::script_symbols, "Wait"), 1);
  EXPECT_EQ(symbol_table_get_address(script::script_symbols, "Wait$1"), 0x200u);
  EXPECT_EQ(symbol_table_get_address(script::script_symbols, "Wai"), 0u);
  EXPECT_EQ(symbol_table_get_address(script::script_symbols, "Waiting"), 0u);
}

TEST_F(ScriptTest, EngineEntriesWinOverScriptExports) {
  symbol_table_add(script::script_symbols, "score", 0x100, script::kSymbolScript);
  script::add_engine_symbol("score", 0x200);
  EXPECT_EQ(symbol_table_get_address(script::script_symbols, "score"), 0x200u);
  EXPECT_EQ(is_script_import(script::script_symbols, "score"), 0);
  symbol_table_add(script::script_symbols, "score", 0x300, script::kSymbolScript);
  EXPECT_EQ(symbol_table_get_address(script::script_symbols, "score"), 0x200u);
  EXPECT_THROW(is_script_import(script::script_symbols, nullptr), base::EngineExit);
  // This block would not notice a call that returns normally; the EXPECT_THROW above covers that
  // case, and this one reads the message.
  try {
    is_script_import(script::script_symbols, nullptr);
  } catch (const base::EngineExit& e) {
    EXPECT_EQ(e.message, "is_script_import: NULL pointer passed");
  }
}

TEST_F(ScriptTest, FullTableIgnoresAdds) {
  for (int i = 0; i < script::kMaxScriptSymbols; i++) script::add_engine_symbol(("n" + std::to_string(i)).c_str(), 0x10000 + i);
  script::add_engine_symbol("one_more", 5);
  script::add_engine_symbol("n0", 99);  // a replacement is ignored too
  EXPECT_EQ(script::script_symbols.count(), script::kMaxScriptSymbols);
  EXPECT_EQ(symbol_table_get_address(script::script_symbols, "one_more"), 0u);
  EXPECT_EQ(symbol_table_get_address(script::script_symbols, "n0"), 0x10000u);
  // Addresses were given out as 0x10000 + i, so the range begins at n10 and spans 990 addresses.
  // The ten entries n0 to n9 stay and keep their positions.
  symbol_table_remove_range(script::script_symbols, 0x10000 + 10, 990);
  EXPECT_EQ(script::script_symbols.count(), 10);
  EXPECT_EQ(script::script_symbols.entry(9).name, "n9");
}

// Linking -----------------------------------------------------------------------------

TEST_F(ScriptTest, EachFixupType) {
  uint32_t handle = script::register_native_function("Noop", nothing);
  script::add_engine_symbol("game", script::kGameRecordAddress);
  // p lies at data offset 4 and holds v+4, so it points at itself. Each $mov takes three words
  // (opcode, register, value), which puts the values to patch at words 2, 5, 8, 11, 14 and 17,
  // with $farcall at 18.
  script::ScriptInstance* inst = link(
      ".data\nv: .int 7\np: .ptr v+4\n"
      ".strings\ns: .asciz \"hi\"\n"
      ".code\n.func f$0\n"
      "$mov ax, @data v+4\n"     // word 2
      "$mov ax, @code f\n"       // word 5
      "$mov ax, @str s+1\n"      // word 8
      "$mov ax, @import game\n"  // word 11
      "$mov ax, @stack 12\n"     // word 14
      "$mov ax, @import Noop\n$farcall ax\n"  // word 17
      "ret\n");
  ASSERT_NE(inst, nullptr) << data::script_error_text;
  EXPECT_EQ(inst->code[2], static_cast<int32_t>(inst->global_data + 4));
  // A code fixup yields a word offset within the instance, not an address: f starts at word 0. The
  // export does carry the full address, as the check against code_address shows.
  EXPECT_EQ(inst->code[5], 0);
  EXPECT_EQ(inst->code[8], static_cast<int32_t>(inst->strings + 1));
  EXPECT_EQ(inst->code[11], static_cast<int32_t>(script::kGameRecordAddress));
  EXPECT_EQ(inst->code[14], static_cast<int32_t>(inst->stack + 12));
  EXPECT_EQ(inst->code[17], static_cast<int32_t>(handle));
  EXPECT_EQ(inst->code[18], script::SCMD_CALLEXT);  // an engine function stays a far call
  script::ScriptMemory& mem = script::script_memory();
  EXPECT_EQ(mem.read_i32(inst->global_data + 4), static_cast<int32_t>(inst->global_data + 4));
  EXPECT_STREQ(reinterpret_cast<const char*>(mem.host(inst->strings)), "hi");
  EXPECT_EQ(inst->exports[0], inst->code_address);

  // A fork shares the data, so the pointer is not moved twice.
  script::ScriptInstance* fork = keep(fork_script_instance(inst));
  ASSERT_NE(fork, nullptr);
  EXPECT_EQ(fork->flags, script::kInstanceFork);
  EXPECT_EQ(fork->global_data, inst->global_data);
  EXPECT_EQ(fork->strings, inst->strings);
  EXPECT_NE(fork->stack, inst->stack);
  // Word 14 holds a stack address, and the fork has a different stack, so the two instances cannot
  // run from one patched copy of the code.
  EXPECT_EQ(fork->code[14], static_cast<int32_t>(fork->stack + 12));
  EXPECT_EQ(mem.read_i32(inst->global_data + 4), static_cast<int32_t>(inst->global_data + 4));
  EXPECT_EQ(inst->script->instance_count, 2);

  // Unfixing takes the data base out of the pointer, from global_data + 4 back to the offset 4,
  // and refixing adds it again.
  unfix_data_pointers(inst);
  EXPECT_EQ(mem.read_i32(inst->global_data + 4), 4);
  refix_data_pointers(inst);
  EXPECT_EQ(mem.read_i32(inst->global_data + 4), static_cast<int32_t>(inst->global_data + 4));
  unfix_data_pointers(fork);  // a fork leaves the data alone
  EXPECT_EQ(mem.read_i32(inst->global_data + 4), static_cast<int32_t>(inst->global_data + 4));
}

TEST_F(ScriptTest, LinkErrors) {
  struct Case {
    const char* what;
    const char* source;
    const char* message;
  };
  // Several rows sit just beyond a limit. A lone ret is one word, so position 1 is already
  // outside; one .int gives 4 bytes, so a pointer at offset 1 runs over and an export at offset 4
  // is past the end. In .exportraw the top byte is the kind (1 function, 2 data) and the rest the
  // offset.
  const Case cases[] = {
      {"unresolved import", ".code\n$mov ax, @import Missing\n", "unresolved import 'Missing'"},
      {"fixup type 7", ".code\nret\n.fixup 7, 0\n", "internal fixup index error"},
      {"export kind 3", ".code\nret\n.exportraw odd, 0x03000000\n", "internal export fixup error"},
      {"fixup past the code", ".code\nret\n.fixup 1, 1\n", "fixup position outside the code"},
      {"negative fixup", ".code\nret\n.fixup 3, -1\n", "fixup position outside the code"},
      {"import number out of range", ".import Noop\n.code\n$mov ax, 1\n.fixup 4, 2\n", "fixup import number out of range"},
      {"data fixup past the data", ".data\n.int 0\n.code\nret\n.fixup 5, 1\n", "data fixup position outside the global data"},
      {"function export past the code", ".code\nret\n.exportraw f, 0x01000001\n", "export offset outside the code"},
      {"data export past the data", ".data\n.int 0\n.code\nret\n.exportraw v, 0x02000004\n",
       "export offset outside the global data"},
  };
  // With Noop known, the import row can fail on its number alone: one import exists, so 0 is the
  // valid number, and the code word holds 1.
  script::register_native_function("Noop", nothing);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(link(c.source), nullptr);
    EXPECT_EQ(std::string(data::script_error_text), std::string("Runtime error: ") + c.message);
  }
  EXPECT_EQ(script::new_script_instance(nullptr), nullptr);
  EXPECT_STREQ(data::script_error_text, "Runtime error: null pointer passed");
  EXPECT_EQ(script::fork_script_instance(nullptr), nullptr);
  EXPECT_STREQ(data::script_error_text, "Runtime error: null pointer passed");
}

TEST_F(ScriptTest, StackAllocationFailure) {
  script::ScriptMemory& mem = script::script_memory();
  mem.reset_pool(script::ScriptPool::RoomScript);
  // Leaves too little of the pool for a stack, and the source has no data or strings that could
  // fail earlier. The reset before it makes a block of this size available; the reset at the end
  // drops it.
  uint32_t all = mem.allocate(script::ScriptPool::RoomScript, 0x08000000 - 64);
  ASSERT_NE(all, 0u);
  EXPECT_EQ(link(".code\nret\n", script::ScriptPool::RoomScript), nullptr);
  EXPECT_STREQ(data::script_error_text, "Runtime error: not enough memory to allocate stack");
  mem.reset_pool(script::ScriptPool::RoomScript);
}

TEST_F(ScriptTest, EmptyImportSlotsResolveToZeroUnlessUsed) {
  script::ScriptInstance* inst = link(".import \"\"\n.code\n.func f$0\nret\n");
  ASSERT_NE(inst, nullptr);
  // A far call through an empty slot asks the symbol table about a null name.
  EXPECT_THROW(link(".import \"\"\n.code\n$mov ax, 0\n$farcall ax\n.fixup 4, 2\n"), base::EngineExit);
}

TEST_F(ScriptTest, ExportsArePublishedAndRemoved) {
  // The option matters while the link runs and is switched off straight afterwards, so later links
  // do not publish.
  data::script_set_option(data::kScriptOptionPublishExports, 1);
  script::ScriptInstance* global = link(".data\nscore: .int 3\n.code\n.func go$1\nret\n.var score\n");
  data::script_set_option(data::kScriptOptionPublishExports, 0);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(symbol_table_get_address(script::script_symbols, "go"), global->code_address);
  EXPECT_EQ(is_script_import(script::script_symbols, "go"), 1);
  EXPECT_EQ(symbol_table_get_address(script::script_symbols, "score"), global->global_data);
  EXPECT_EQ(instance_export_address(global, "go"), global->code_address);
  EXPECT_EQ(instance_export_address(global, "score"), global->global_data);
  EXPECT_EQ(instance_export_address(global, "nope"), 0u);

  script::ScriptInstance* fork = keep(fork_script_instance(global));
  release(fork);  // the first instance lives: nothing is removed
  EXPECT_EQ(script::script_symbols.count(), 2);
  release(global);
  EXPECT_EQ(script::script_symbols.count(), 0);
}

TEST_F(ScriptTest, PlacementIsDeterministic) {
  script::ScriptMemory& mem = script::script_memory();
  mem.reset_pool(script::ScriptPool::GlobalScript);
  script::ScriptInstance* a = link(".data\n.zero 100\n.strings\n.asciz \"x\"\n.code\nret\n", script::ScriptPool::GlobalScript);
  uint32_t data = a->global_data, stack = a->stack, strings = a->strings;
  release(a);
  // The same source against the same free space has to give the same three addresses; space still
  // held by the first instance would move them.
  a = link(".data\n.zero 100\n.strings\n.asciz \"x\"\n.code\nret\n", script::ScriptPool::GlobalScript);
  EXPECT_EQ(a->global_data, data);
  EXPECT_EQ(a->stack, stack);
  EXPECT_EQ(a->strings, strings);
  EXPECT_GE(data, 0x02000000u);
  EXPECT_LT(data, 0x0A000000u);
}
