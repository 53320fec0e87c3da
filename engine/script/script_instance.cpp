/*
 * Turns a compiled script into a runnable instance and takes it apart again. One linking routine
 * serves new instances and forks: it reserves script memory and a code range, binds the imports,
 * patches the code and data with real addresses, makes the exports absolute, and only then decodes
 * the code and counts the instance. A failure before the decoding step undoes what was reserved.
 * Instances of a script share one string block, held from the first link to the last free, and a
 * map of code ranges leads from a code address back to its instance.
 */
#include "script/script_instance.h"

#include <map>
#include <memory>

#include "script/opcodes.h"
#include "script/symbol_table.h"
#include "script/vm.h"

namespace script {

namespace {

// Code-space address of code word 0 -> the instance that owns that copy.
std::map<uint32_t, ScriptInstance*>& code_segments() {
  // Sorted by start address, which find_code_segment needs to step back to the nearest start at or
  // below an address.
  static std::map<uint32_t, ScriptInstance*> segments;
  return segments;
}

// Thrown by the linking helpers and caught in link_script_instance, which reports the message and
// gives back what the instance holds.
struct LinkError {
  const char* message;
};

// Releases everything an instance owns in script memory (not the shared
// global data of a fork, not the script's strings).
void release_instance_memory(ScriptInstance& inst) {
  // An address of 0 means the block was never obtained, so this also works on an instance whose
  // link stopped halfway.
  ScriptMemory& mem = script_memory();
  if (!(inst.flags & kInstanceFork) && inst.global_data != 0) mem.release(inst.pool, inst.global_data);
  if (inst.stack != 0) mem.release(inst.pool, inst.stack);
  if (inst.code_address != 0) {
    code_segments().erase(inst.code_address);
    mem.release_code(inst.code_address);
  }
  // Zeroed so that a second call finds nothing to release.
  inst.global_data = inst.stack = inst.code_address = 0;
}

// The script's string block is shared by its instances: the first one puts
// it into script memory, the last one takes it out.
uint32_t acquire_strings(data::CompiledScript& script, ScriptPool pool) {
  if (script.instance_count > 0 || script.strings.empty()) return script.strings_address;
  ScriptMemory& mem = script_memory();
  uint32_t a = mem.allocate(pool, static_cast<uint32_t>(script.strings.size()));
  if (a == 0) throw LinkError{"not enough memory for the script's strings"};
  std::memcpy(mem.host(a), script.strings.data(), script.strings.size());
  script.strings_address = a;
  // Remembered with the address because the last instance to go may use another pool than the one
  // that brought the strings in.
  script.strings_pool = static_cast<int>(pool);
  return a;
}

void release_strings(data::CompiledScript& script) {
  if (script.strings_address != 0) {
    script_memory().release(static_cast<ScriptPool>(script.strings_pool), script.strings_address);
  }
  script.strings_address = 0;
}

// Returns a reference into the instance's own copy of the code; the compiled script keeps its
// unpatched words for the next link.
int32_t& code_word(ScriptInstance& inst, int32_t p) {
  if (p < 0 || static_cast<size_t>(p) >= inst.code.size()) throw LinkError{"fixup position outside the code"};
  return inst.code[static_cast<size_t>(p)];
}

// The word holds an offset and becomes an address: 8 with the global data at 0x02000000 gives
// 0x02000008. The sum is unsigned so that wrapping is defined.
void add_to_code(ScriptInstance& inst, int32_t p, uint32_t address) {
  int32_t& w = code_word(inst, p);
  w = static_cast<int32_t>(static_cast<uint32_t>(w) + address);
}

// Needs the global data, stack and string addresses already set in the instance, and `imports` in
// the same order as the script's import names.
void apply_fixups(ScriptInstance& inst, const std::vector<uint32_t>& imports) {
  const data::CompiledScript& s = *inst.script;
  ScriptMemory& mem = script_memory();
  for (size_t f = 0; f < s.fixup_types.size(); f++) {
    int32_t p = s.fixup_positions[f];
    switch (s.fixup_types[f]) {
      case 1: add_to_code(inst, p, inst.global_data); break;
      case 2: break;  // a code index: nothing to change
      case 3: add_to_code(inst, p, inst.strings); break;
      case 4: {
        int32_t& w = code_word(inst, p);
        // Until this fixup runs the word is an import number; it indexes both the names and the
        // addresses.
        if (w < 0 || static_cast<size_t>(w) >= imports.size()) throw LinkError{"fixup import number out of range"};
        const std::string& name = s.imports[static_cast<size_t>(w)];
        // An empty slot has no name to ask about: that ends the game, as the
        // symbol table does for every null name.
        int flag = script_symbols.is_script_import(name.empty() ? nullptr : name.c_str());
        // The word after the operand is the call itself. When a script supplied the symbol,
        // SCMD_CALLEXT must become SCMD_CALLAS.
        size_t next = static_cast<size_t>(p) + 1;
        if (flag == kSymbolScript && next < inst.code.size() && inst.code[next] == SCMD_CALLEXT) {
          inst.code[next] = SCMD_CALLAS;
        }
        w = static_cast<int32_t>(imports[static_cast<size_t>(w)]);
        break;
      }
      case 5: {
        // Adding the base again would shift every pointer in the shared data a second time.
        if (inst.flags & kInstanceFork) break;  // the shared data was fixed once
        // All four bytes must fit: with 8 bytes of data the last position allowed is 4, and with
        // fewer than 4 bytes none is.
        if (p < 0 || p > inst.global_data_size - 4) throw LinkError{"data fixup position outside the global data"};
        uint32_t at = inst.global_data + static_cast<uint32_t>(p);
        mem.write_i32(at, static_cast<int32_t>(static_cast<uint32_t>(mem.read_i32(at)) + inst.global_data));
        break;
      }
      case 6: add_to_code(inst, p, inst.stack); break;
      default: throw LinkError{"internal fixup index error"};
    }
  }
}

// Keeps inst.exports parallel to the script's export list, since publishing and lookup use one
// index for both. A function offset counts words: offset 3 in code at 0x40000000 becomes
// 0x4000000C.
void resolve_exports(ScriptInstance& inst) {
  const data::CompiledScript& s = *inst.script;
  inst.exports.clear();
  for (const data::ScriptExport& e : s.exports) {
    uint32_t o = static_cast<uint32_t>(e.offset());
    if (e.kind() == data::kExportFunction) {
      if (o >= inst.code.size()) throw LinkError{"export offset outside the code"};
      inst.exports.push_back(inst.code_address + 4 * o);
    } else if (e.kind() == data::kExportData) {
      if (static_cast<int64_t>(o) >= inst.global_data_size) throw LinkError{"export offset outside the global data"};
      inst.exports.push_back(inst.global_data + o);
    } else {
      throw LinkError{"internal export fixup error"};
    }
  }
}

// A fork takes its script and pool from `forked`, whatever the other arguments say. It shares the
// global data but gets its own code copy, code range and stack.
ScriptInstance* link_script_instance(data::CompiledScript* script, ScriptInstance* forked, ScriptPool pool) {
  data::current_script_line = -1;
  if (forked != nullptr) {
    script = forked->script;
    pool = forked->pool;
  }
  if (script == nullptr) {
    data::script_error("null pointer passed");
    return nullptr;
  }
  ScriptMemory& mem = script_memory();
  auto inst = std::make_unique<ScriptInstance>();
  inst->script = script;
  inst->pool = pool;
  bool strings_taken = false;
  // Must run while the instance still exists, because the code map holds a plain pointer to it;
  // the unique_ptr deletes the object afterwards.
  auto discard = [&] {
    release_instance_memory(*inst);
    // This instance is not counted yet, so a count of 0 means no other instance uses the strings.
    if (strings_taken && script->instance_count == 0) release_strings(*script);
  };
  try {
    if (forked != nullptr) {
      inst->flags = kInstanceFork;
      inst->global_data = forked->global_data;
      inst->global_data_size = forked->global_data_size;
    } else if (!script->global_data.empty()) {
      inst->global_data_size = static_cast<int32_t>(script->global_data.size());
      inst->global_data = mem.allocate(pool, static_cast<uint32_t>(script->global_data.size()));
      if (inst->global_data == 0) throw LinkError{"not enough memory for the global data"};
      std::memcpy(mem.host(inst->global_data), script->global_data.data(), script->global_data.size());
    }
    inst->code = script->code;
    inst->code_address = mem.allocate_code(static_cast<uint32_t>(inst->code.size()));
    if (inst->code_address == 0) throw LinkError{"not enough code space"};
    code_segments()[inst->code_address] = inst.get();
    inst->stack = mem.allocate(pool, kScriptStackSize);
    if (inst->stack == 0) throw LinkError{"not enough memory to allocate stack"};

    std::vector<uint32_t> imports;
    for (const std::string& name : script->imports) {
      // An empty name keeps its place with address 0, so that later import numbers still match.
      uint32_t a = name.empty() ? 0 : script_symbols.address(name.c_str());
      if (!name.empty() && a == 0) {
        data::script_error("unresolved import '%s'", name.c_str());
        discard();
        return nullptr;
      }
      imports.push_back(a);
    }
    // Taken before the fixups, which add this address to the code.
    inst->strings = acquire_strings(*script, pool);
    strings_taken = true;
    inst->strings_size = static_cast<int32_t>(script->strings.size());
    apply_fixups(*inst, imports);
    resolve_exports(*inst);
  } catch (const LinkError& e) {
    data::script_error("%s", e.message);
    discard();
    return nullptr;
  } catch (...) {  // the game ends (a type-4 fixup on an empty import slot)
    discard();
    throw;
  }
  // Has to follow the fixups: they change operands and may replace a call opcode.
  decode_script_code(*inst);
  inst->pc = 0;
  // Counted only once linking has succeeded. Later instances and forks publish nothing, so the
  // names stay bound to the first instance's addresses.
  script->instance_count++;
  if (script->instance_count == 1 && data::script_get_option(data::kScriptOptionPublishExports)) {
    for (size_t i = 0; i < script->exports.size(); i++) {
      script_symbols.add(script->exports[i].name.c_str(), inst->exports[i], kSymbolScript);
    }
  }
  return inst.release();
}

// Subtracts or adds the data's own base at each type 5 position: 0x02000010 with data at
// 0x02000000 becomes 0x10, and back. Nothing records which form the data is in, so the two
// directions must alternate. Forks are skipped because the owner converts the shared data.
void add_to_data_pointers(ScriptInstance* inst, bool add) {
  if (inst == nullptr || (inst->flags & kInstanceFork)) return;
  ScriptMemory& mem = script_memory();
  const data::CompiledScript& s = *inst->script;
  for (size_t f = 0; f < s.fixup_types.size(); f++) {
    int32_t p = s.fixup_positions[f];
    if (s.fixup_types[f] != 5 || p < 0 || p > inst->global_data_size - 4) continue;
    uint32_t at = inst->global_data + static_cast<uint32_t>(p);
    uint32_t v = static_cast<uint32_t>(mem.read_i32(at));
    mem.write_i32(at, static_cast<int32_t>(add ? v + inst->global_data : v - inst->global_data));
  }
}

}  // namespace

ScriptInstance* new_script_instance(data::CompiledScript* script, ScriptPool pool) {
  return link_script_instance(script, nullptr, pool);
}

ScriptInstance* fork_script_instance(ScriptInstance* instance) {
  if (instance == nullptr) {
    data::current_script_line = -1;
    data::script_error("null pointer passed");
    return nullptr;
  }
  return link_script_instance(nullptr, instance, instance->pool);
}

void free_script_instance(ScriptInstance* instance) {
  if (instance == nullptr) return;
  data::CompiledScript* s = instance->script;
  // The string block goes with the last instance; until then only this instance's own memory is
  // released.
  if (s != nullptr && --s->instance_count <= 0) {
    s->instance_count = 0;
    // Symbols are removed by address range, so this must come before release_instance_memory sets
    // the addresses to 0.
    if (instance->global_data_size > 0) {
      script_symbols.remove_range(instance->global_data, static_cast<uint32_t>(instance->global_data_size));
    }
    script_symbols.remove_range(instance->code_address, static_cast<uint32_t>(4 * instance->code.size()));
    release_strings(*s);
  }
  release_instance_memory(*instance);
  delete instance;
}

// The instance must not be null. The first matching name wins, in the script's export order.
uint32_t instance_export_address(const ScriptInstance* instance, const char* name) {
  const data::CompiledScript& s = *instance->script;
  for (size_t i = 0; i < s.exports.size() && i < instance->exports.size(); i++) {
    if (script_name_matches(s.exports[i].name, name)) return instance->exports[i];
  }
  return 0;
}

void unfix_data_pointers(ScriptInstance* instance) { add_to_data_pointers(instance, false); }
void refix_data_pointers(ScriptInstance* instance) { add_to_data_pointers(instance, true); }

ScriptInstance* find_code_segment(uint32_t address) {
  auto& segs = code_segments();
  // upper_bound finds the first segment starting beyond the address, so the one before it is the
  // only candidate. The size test then rejects the gap behind it: for 4 words at 0x40000000,
  // 0x4000000C is inside and 0x40000014 is not.
  auto it = segs.upper_bound(address);
  if (it == segs.begin()) return nullptr;
  --it;
  ScriptInstance* inst = it->second;
  if (address - inst->code_address >= 4 * inst->code.size()) return nullptr;
  return inst;
}

}  // namespace script
