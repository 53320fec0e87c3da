// Linking: a CompiledScript becomes a ScriptInstance with its own fixed-up
// code copy, its global data and stack in script memory, every import bound
// to an address and every export made absolute.
#pragma once

#include <cstdint>
#include <vector>

#include "data/compiled_script.h"
#include "script/script_memory.h"

namespace script {

// Instance flags.
constexpr int32_t kInstanceFork = 1;   // the global data belongs to another instance
constexpr int32_t kInstanceAbort = 2;  // abort requested
constexpr int32_t kInstanceAlive = 8;  // set by notify_script_alive

constexpr int32_t kScriptStackSize = 4000;

// One code word as the machine runs it: decoded once at link time, per word
// index, because a jump may land anywhere. A word that cannot execute (a bad
// opcode, register or size) decodes to a trap that fails only when reached.
struct ScriptInsn {
  int32_t op;  // a machine operation (see vm.cpp), not the stored opcode
  int32_t a;
  int32_t b;
  int32_t c;  // third operand of a fused pair or triple
};

struct ScriptInstance {
  int32_t flags = 0;
  uint32_t global_data = 0;  // script address; a fork's is the first instance's
  int32_t global_data_size = 0;
  std::vector<int32_t> code;  // own copy, fixups applied
  uint32_t code_address = 0;  // address of code word 0 in the code space
  uint32_t strings = 0;       // the script's shared string block
  int32_t strings_size = 0;
  std::vector<uint32_t> exports;  // absolute address per export of the script
  uint32_t stack = 0;
  int32_t stack_size = kScriptStackSize;
  int32_t registers[6] = {};
  int32_t pc = 0;
  int32_t line = 0;
  data::CompiledScript* script = nullptr;
  ScriptPool pool = ScriptPool::General;
  bool busy = false;  // inside call_script_function
  std::vector<ScriptInsn> decoded;  // code.size() entries plus end guards
  // The same decoding with no fused steps: the slow step (trace on, or an
  // abort pending) runs every instruction on its own from here.
  std::vector<ScriptInsn> plain;
};

// A new instance of the script with its memory in `pool`, or null after a
// script_error. The script must outlive its instances.
ScriptInstance* new_script_instance(data::CompiledScript* script, ScriptPool pool = ScriptPool::General);
// A second instance of the same script that shares the global data of
// `instance` (which must outlive it), or null.
ScriptInstance* fork_script_instance(ScriptInstance* instance);
void free_script_instance(ScriptInstance* instance);

// The absolute address of the first export named `name` (or "name$..."), 0
// when none.
uint32_t instance_export_address(const ScriptInstance* instance, const char* name);

// Turn the pointers that the global data holds into itself back into offsets
// (before saving or keeping the data), and into addresses again afterwards.
void unfix_data_pointers(ScriptInstance* instance);
void refix_data_pointers(ScriptInstance* instance);

// The instance whose code copy holds the code-space address, or null.
ScriptInstance* find_code_segment(uint32_t address);

}  // namespace script
