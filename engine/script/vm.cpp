/*
 * Runs script code in two stages: decode_script_code turns each code word into a ScriptInsn, with
 * bad words replaced by traps, and run_code executes the entries with one of two builds of the
 * same loop. call_script_function is the way in by name: it lays the arguments on the instance's
 * stack, runs to the end and checks that the stack came back. From within a run, far_call reaches
 * engine functions and script_call starts a nested run on the same registers. Errors go through
 * data::script_error and its flag.
 */
#include "script/vm.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "script/export_index.h"
#include "script/opcodes.h"
#include "script/symbol_table.h"

namespace script {

ScriptInstance* current_script_instance = nullptr;

namespace {

// Machine operations: the 45 stored codes keep their numbers; the rest are
// what the decoder makes of words that must not run as they stand, and the
// jump variants whose cost (hang detector, range error) is known in advance.
#define VM_OPS(X)                                                                                       \
  X(NULL_) X(ADD) X(SUB) X(REGTOREG) X(WRITELIT) X(RET) X(LITTOREG) X(MEMREAD) X(MEMWRITE) X(MULREG)    \
  X(DIVREG) X(ADDREG) X(SUBREG) X(BITAND) X(BITOR) X(ISEQUAL) X(NOTEQUAL) X(GREATER) X(LESSTHAN) X(GTE) \
  X(LTE) X(AND) X(OR) X(CALL) X(MEMREADB) X(MEMREADW) X(MEMWRITEB) X(MEMWRITEW) X(JZ) X(PUSHREG)        \
  X(POPREG) X(JMP) X(MUL) X(CALLEXT) X(PUSHREAL) X(SUBREALSTACK) X(LINENUM) X(CALLAS) X(THISBASE)       \
  X(NUMFUNCARGS) X(MODREG) X(XORREG) X(NOTREG) X(SHIFTLEFT) X(SHIFTRIGHT)                                \
  X(TRAP_INVALID)   /* a: the stored opcode */                                                          \
  X(TRAP_REGISTER)  /* a: the register number */                                                        \
  X(TRAP_WRITELIT)  /* a: the size */                                                                   \
  X(TRAP_TRUNCATED) /* the operands run past the last code word */                                      \
  X(END)            /* one past the last code word */                                                   \
  X(JZ_BACK) X(JZ_OUT) X(JMP_BACK) X(JMP_OUT)                                                          \
  /* "$$cmp ax, rb; jz t" as one step (a: t, b: rb), and the same after "$$mov rc, ax" */                 \
  X(EQ_JZ) X(NE_JZ) X(GT_JZ) X(LT_JZ) X(GTE_JZ) X(LTE_JZ)                                                \
  X(MEQ_JZ) X(MNE_JZ) X(MGT_JZ) X(MLT_JZ) X(MGTE_JZ) X(MLTE_JZ)                                        \
  /* "$mov ra, b; $farcall ra; farsubsp c", the far-call sequence, as one step */                       \
  X(FARCALL_SEQ)

enum VmOp : int32_t {
#define VM_ENUM(n) VM_##n,
  VM_OPS(VM_ENUM)
#undef VM_ENUM
  VM_OP_COUNT
};
// decode_at passes a valid stored opcode through as the machine operation without a table, so both
// enums must agree in order. A new operation belongs after SHIFTRIGHT in the list.
static_assert(static_cast<int>(VM_SHIFTRIGHT) == static_cast<int>(SCMD_SHIFTRIGHT), "stored codes keep their numbers");
static_assert(static_cast<int>(VM_CALLAS) == static_cast<int>(SCMD_CALLAS), "stored codes keep their numbers");

struct NativeEntry {
  const char* name;
  ScriptNativeFn fn;
};

// A function's index here is part of its handle, so entries must not be reordered or removed
// singly.
std::vector<NativeEntry> g_natives;

int32_t g_hang_limit = 0;
ScriptDebugHook g_debug_hook = nullptr;
int32_t g_trace_line = 0;
constexpr int64_t kNoBudget = INT64_MAX;
int64_t g_steps_left = kNoBudget;
bool g_switch_dispatch = false;
// Runs nested through $callscr; each lives in its own host frame, so their
// depth is bounded well below what the host stack holds.
constexpr int kMaxNestedScriptCalls = 128;
int g_nested_script_calls = 0;

// State of one run, kept in the run's own frame.
struct VmRun {
  // Held in push order: the last entry is the first argument of the next call.
  int32_t pending[kMaxPendingArguments];
  int32_t pending_count = 0;
  int32_t function_start[kMaxCallLevels];
  int32_t this_address[kMaxCallLevels];
  int32_t level = 0;
  // The argument count set for the next call; -1 means that it takes all the pending values.
  int32_t funcargs = -1;
  int32_t pop_mark = -1;
  int32_t backward_jumps = 0;
};

// Signed overflow is undefined in C++, so the sums go through unsigned: INT32_MAX + 1 wraps to
// INT32_MIN.
inline int32_t wrap_add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t wrap_sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t wrap_mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }

inline bool tracing() { return (data::script_options_word & data::kScriptOptionTrace) != 0; }

int fail(ScriptInstance& inst, int32_t pc, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// Records where the run stopped, reports the message and returns -1, so a caller can write "return
// fail(...)". Messages longer than 299 characters are cut.
int fail(ScriptInstance& inst, int32_t pc, const char* fmt, ...) {
  char text[300];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  inst.pc = pc;
  data::script_error("%s", text);
  return -1;
}

// One line of "script.log" per executed instruction; a sourceline only moves
// the trace's line number.
void trace_instruction(const ScriptInstance& owner, int32_t pc, int32_t sp) {
  const std::vector<int32_t>& code = owner.code;
  if (pc < 0 || static_cast<size_t>(pc) >= code.size()) return;
  int32_t op = code[static_cast<size_t>(pc)];
  // An operand past the end of the code reads as 0, because the trace works on the raw words
  // before anything has vouched for them.
  auto word = [&](int k) {
    size_t at = static_cast<size_t>(pc) + 1 + static_cast<size_t>(k);
    return at < code.size() ? code[at] : 0;
  };
  if (op == SCMD_LINENUM) {
    g_trace_line = word(0);
    return;
  }
  // Opened and closed for each line, so the lines already written stay in the file if the game
  // ends abruptly.
  FILE* f = std::fopen("script.log", "a");
  if (f == nullptr) return;
  std::fprintf(f, "Line %3d, IP:%8d (SP:%8d) ", g_trace_line, pc, sp);
  if (!script_opcode_valid(op)) {
    std::fprintf(f, "invalid %d\n", op);
    std::fclose(f);
    return;
  }
  const OpcodeInfo& info = kScriptOpcodes[op];
  const char* m = info.mnemonic;
  while (*m == '$') m++;
  std::fputs(m, f);
  for (int k = 0; k < info.operands; k++) {
    if (k > 0) std::fputc(',', f);
    int32_t v = word(k);
    // The raw word may not be a register number at all; out of range it is printed as a plain
    // number instead of indexing the name table.
    if (info.kind[k] == OperandKind::Register && v >= 0 && v < kScriptRegisterCount) {
      std::fprintf(f, " %s", kScriptRegisterNames[v]);
    } else {
      std::fprintf(f, " %d", v);
    }
  }
  std::fputc('\n', f);
  std::fclose(f);
}

int run_code(ScriptInstance& inst, ScriptInstance& owner, int32_t start);

// $farcall: 0 to go on, 1 when an abort was requested, -1 on an error.
int far_call(ScriptInstance& inst, VmRun& run, int32_t target, int32_t pc) {
  run.pop_mark = -1;
  // With three values pending and funcargs 2, only the two pushed last are passed; the older one
  // stays for an outer call.
  int32_t count = run.funcargs < 0 ? run.pending_count : run.funcargs;
  if (count > run.pending_count) {
    return fail(inst, pc, "setfuncargs %d is more than the %d pending arguments", count, run.pending_count);
  }
  inst.pc = pc;
  int32_t result;
  uint32_t offset = static_cast<uint32_t>(target) - kNativeHandleBase;
  uint32_t index = offset / kNativeHandleStride;
  // A call that fails one of these tests goes to call_native_function, which tests again and
  // reports what is wrong.
  if (count <= kMaxNativeArguments && offset % kNativeHandleStride == 0 && index < g_natives.size()) {
    // The usual case, without the checks' second pass.
    int32_t args[kMaxNativeArguments];
    // Reverses the push order: pending {7, 8, 9} with count 2 gives args {9, 8}.
    for (int32_t k = 0; k < count; k++) args[k] = run.pending[run.pending_count - 1 - k];
    result = g_natives[index].fn(args, count);
  } else {
    result = call_native_function(static_cast<uint32_t>(target), count, run.pending, run.pending_count - count);
  }
  // Any int32 is a legal result, -1 included, so failure is told by the flag alone and the result
  // is then dropped.
  if (data::script_error_flag) {
    inst.pc = pc;
    return -1;
  }
  inst.registers[SREG_AX] = result;
  // The engine function may itself have run a script, and call_script_function leaves this pointer
  // null when it ends.
  current_script_instance = &inst;
  run.funcargs = -1;
  return (inst.flags & kInstanceAbort) ? 1 : 0;
}

// $callscr: runs a function of another instance's code on this instance's
// registers and stack. Same results as far_call.
int script_call(ScriptInstance& inst, VmRun& run, int32_t target, int32_t pc) {
  int32_t* R = inst.registers;
  ScriptMemory& mem = script_memory();
  int32_t first = 0;
  if (run.funcargs >= 0) {
    first = run.pending_count - run.funcargs;
    if (first < 0) {
      return fail(inst, pc, "setfuncargs %d is more than the %d pending arguments", run.funcargs, run.pending_count);
    }
  }
  // Runs one step past the pending values: with three pending and funcargs 2 it starts at 1 and
  // writes pending[1], pending[2] and then the 0, 12 bytes in all.
  for (int32_t k = first; k <= run.pending_count; k++) {
    uint32_t s = static_cast<uint32_t>(R[SREG_SP]);
    if (!ScriptMemory::valid(s, 4)) return fail(inst, pc, "stack address %d is outside script memory", R[SREG_SP]);
    // The pending values, then the 0 that the called function's ret pops.
    mem.write_i32(s, k < run.pending_count ? run.pending[k] : 0);
    R[SREG_SP] = wrap_add(R[SREG_SP], 4);
    // Tested after each push, so the stack pointer must stay below the stack's base plus
    // kScriptStackSize.
    if (static_cast<int64_t>(R[SREG_SP]) - inst.stack > kScriptStackSize - 1) return fail(inst, pc, "stack overflow");
  }
  // The address of the 0 just written. A clean return pops that word and leaves the stack pointer
  // exactly here, which is checked after the run.
  int32_t return_word = wrap_sub(R[SREG_SP], 4);
  uint32_t t = static_cast<uint32_t>(target);
  ScriptInstance* owner = find_code_segment(t);
  // Code addresses count bytes and code indexes count words: with code at 1000, target 1012 is
  // word 3, while 1013 falls between words and is refused.
  if (owner == nullptr || (t - owner->code_address) % 4 != 0) {
    return fail(inst, pc, "script function address %d is not in any script's code", target);
  }
  int32_t index = static_cast<int32_t>((t - owner->code_address) / 4);
  if (g_nested_script_calls >= kMaxNestedScriptCalls) return fail(inst, pc, "script function calls nested too deeply");
  inst.pc = pc;
  g_nested_script_calls++;
  int nested = run_code(inst, *owner, index);
  g_nested_script_calls--;
  if (nested != 0) return -1;
  // The nested run worked on this same instance, so the caller's position has to be put back.
  inst.pc = pc;
  current_script_instance = &inst;
  // An abort inside the called function leaves its frame on the stack: it
  // ends this run as an abort, not as a corrupt stack.
  if (inst.flags & kInstanceAbort) return 1;
  if (R[SREG_SP] != return_word) return fail(inst, pc, "stack corrupt after function call");
  run.pop_mark = run.pending_count;
  run.funcargs = -1;
  return 0;
}

// Handles the hang detector for a taken backward jmp; false when hung.
inline bool count_backward_jump(ScriptInstance& inst, VmRun& run) {
  if (g_hang_limit <= 0) return true;
  run.backward_jumps++;
  if (inst.flags & kInstanceAlive) {
    run.backward_jumps = 0;
    inst.flags &= ~kInstanceAlive;
    return true;
  }
  return run.backward_jumps <= g_hang_limit;
}

// Both tables follow the order of the six comparisons in VM_OPS: VM_GTE lies 4 after VM_ISEQUAL
// and so picks VM_GTE_JZ or VM_MGTE_JZ. The argument must be one of those six.
int32_t fused_for(int32_t compare, bool with_mov) {
  static const int32_t pair[] = {VM_EQ_JZ, VM_NE_JZ, VM_GT_JZ, VM_LT_JZ, VM_GTE_JZ, VM_LTE_JZ};
  static const int32_t triple[] = {VM_MEQ_JZ, VM_MNE_JZ, VM_MGT_JZ, VM_MLT_JZ, VM_MGTE_JZ, VM_MLTE_JZ};
  return (with_mov ? triple : pair)[compare - VM_ISEQUAL];
}

// The loop's source is included twice with different macros, giving two functions with one body; a
// change in the include file reaches both.
#define VM_FN run_threaded
#define VM_THREADED 1
#include "script/vm_loop.inc"
#undef VM_FN
#undef VM_THREADED

#define VM_FN run_switch
#define VM_THREADED 0
#include "script/vm_loop.inc"
#undef VM_FN
#undef VM_THREADED

int run_code(ScriptInstance& inst, ScriptInstance& owner, int32_t start) {
  return g_switch_dispatch ? run_switch(inst, owner, start) : run_threaded(inst, owner, start);
}

// Decodes the word at i as if an instruction began there, even if it is really an operand, since a
// jump may land on any word. A bad word becomes a trap entry instead of an error, so it does no
// harm unless control reaches it.
ScriptInsn decode_at(const std::vector<int32_t>& code, size_t i) {
  int32_t op = code[i];
  if (!script_opcode_valid(op)) return {VM_TRAP_INVALID, op, 0, 0};
  const OpcodeInfo& info = kScriptOpcodes[op];
  // In a code of 5 words, a two-operand instruction at 2 fits, its last word being 4; at 3 it
  // would need word 5 and becomes a trap.
  if (i + static_cast<size_t>(info.operands) >= code.size()) return {VM_TRAP_TRUNCATED, 0, 0, 0};
  int32_t w[2] = {0, 0};
  for (int k = 0; k < info.operands; k++) {
    w[k] = code[i + 1 + static_cast<size_t>(k)];
    if (info.kind[k] == OperandKind::Register && (w[k] < 0 || w[k] >= kScriptRegisterCount)) {
      return {VM_TRAP_REGISTER, w[k], 0, 0};
    }
  }
  if (op == SCMD_WRITELIT && (w[0] < 1 || w[0] > 4)) return {VM_TRAP_WRITELIT, w[0], 0, 0};
  if (op == SCMD_JZ || op == SCMD_JMP) {
    // Jumps count from the word after the two-word instruction: at 10 an operand of -6 leads to 6.
    // The sum is made in 64 bits so that a huge operand cannot wrap round into the code.
    int64_t target = static_cast<int64_t>(i) + 2 + w[0];
    bool inside = target >= 0 && target < static_cast<int64_t>(code.size());
    bool back = w[0] < 0;
    int32_t t = static_cast<int32_t>(target);
    if (op == SCMD_JZ) return {inside ? (back ? VM_JZ_BACK : VM_JZ) : VM_JZ_OUT, t, w[0], 0};
    return {inside ? (back ? VM_JMP_BACK : VM_JMP) : VM_JMP_OUT, t, w[0], 0};
  }
  return {op, w[0], w[1], 0};
}

// The range test relies on the six comparisons being neighbours in VM_OPS, from ISEQUAL to LTE.
bool is_ax_compare(const ScriptInsn& in) { return in.op >= VM_ISEQUAL && in.op <= VM_LTE && in.a == SREG_AX; }
bool is_jz_inside(const ScriptInsn& in) { return in.op == VM_JZ || in.op == VM_JZ_BACK; }

}  // namespace

void decode_script_code(ScriptInstance& instance) {
  const std::vector<int32_t>& code = instance.code;
  std::vector<ScriptInsn>& d = instance.decoded;
  d.clear();
  // One entry for each code word plus the end mark, so a code index is also an index into the
  // decoded entries.
  d.reserve(code.size() + 1);
  for (size_t i = 0; i < code.size(); i++) d.push_back(decode_at(code, i));
  d.push_back({VM_END, 0, 0, 0});
  // Copied before the fusing below, so plain keeps one entry for each stored instruction.
  instance.plain = d;
  // Fuse a comparison into ax with the jz that tests it (and the move into ax
  // before it). A jump may still land on the later words: they keep their own
  // decoding, and the fused entry only serves control that reaches word i.
  // Entries at i + 3 and i + 6 are looked at before they are fused themselves.
  size_t n = code.size();
  for (size_t i = 0; i < n; i++) {
    ScriptInsn& in = d[i];
    // The move and the comparison take three words each, which puts the comparison at i + 3 and
    // the jz at i + 6.
    if (in.op == VM_REGTOREG && in.b == SREG_AX && i + 6 < n && is_ax_compare(d[i + 3]) && is_jz_inside(d[i + 6])) {
      int32_t rc = in.a;
      // After the move ax holds rc's value, so a comparison of ax with itself must read rc; the
      // fused step would otherwise see the old ax.
      int32_t rb = d[i + 3].b == SREG_AX ? rc : d[i + 3].b;
      in = {fused_for(d[i + 3].op, true), d[i + 6].a, rb, rc};
    } else if (is_ax_compare(in) && i + 3 < n && is_jz_inside(d[i + 3])) {
      in = {fused_for(in.op, false), d[i + 3].a, in.b, 0};
    } else if (in.op == VM_LITTOREG && i + 7 < n && d[i + 3].op == VM_CALLEXT && d[i + 3].a == in.a &&
               d[i + 5].op == VM_SUBREALSTACK) {
      in = {VM_FARCALL_SEQ, in.a, in.b, d[i + 5].a};
    }
  }
}

uint32_t register_native_function(const char* name, ScriptNativeFn fn) {
  auto& t = g_natives;
  // The handle is derived from the position: the third function registered has index 2 and gets
  // the base plus two strides.
  uint32_t handle = kNativeHandleBase + kNativeHandleStride * static_cast<uint32_t>(t.size());
  t.push_back({name, fn});
  add_engine_symbol(name, handle);
  return handle;
}

// Numbering starts at the base again afterwards, so a handle kept from before may come to name a
// different function.
void clear_native_functions() { g_natives.clear(); }

// The return value of -1 after an error looks like an ordinary result; callers have to look at
// data::script_error_flag.
int32_t call_native_function(uint32_t address, int count, const int32_t* list, int first) {
  if (count > kMaxNativeArguments) {
    data::script_error("too many arguments in call to function");
    return -1;
  }
  uint32_t offset = address - kNativeHandleBase;
  auto& t = g_natives;
  if (address < kNativeHandleBase || offset % kNativeHandleStride != 0 || offset / kNativeHandleStride >= t.size()) {
    data::script_error("far call to %d, which is not an engine function", static_cast<int32_t>(address));
    return -1;
  }
  int32_t args[kMaxNativeArguments];
  // With list {5, 6, 7}, first 1 and count 2, args becomes {7, 6}.
  for (int k = 0; k < count; k++) args[k] = list[first + count - 1 - k];
  return t[offset / kNativeHandleStride].fn(args, count);
}

int run_script_code(ScriptInstance* instance, int32_t start, uint32_t code_base) {
  ScriptInstance* owner = instance;
  // Only whether code_base is zero matters; its value plays no part in finding the code.
  if (code_base != 0) {
    uint32_t a = static_cast<uint32_t>(start);
    owner = find_code_segment(a);
    if (owner == nullptr || (a - owner->code_address) % 4 != 0) {
      data::script_error("specified code offset is not valid");
      return -1;
    }
    start = static_cast<int32_t>((a - owner->code_address) / 4);
  } else if (start < 0 || static_cast<size_t>(start) >= instance->code.size()) {
    data::script_error("specified code offset is not valid");
    return -1;
  }
  return run_code(*instance, *owner, start);
}

int call_script_function(ScriptInstance* inst, const char* name, int argc, const int32_t* args) {
  // An error left over from an earlier call would make far_call fail the new run at its first
  // engine call.
  data::script_error_flag = 0;
  data::current_script_line = 0;
  if (argc > kMaxScriptFunctionArguments || argc < 0) {
    data::script_error("too many arguments to function");
    return -3;
  }
  // A second call would start again at the stack's base and overwrite the frames of the one in
  // progress.
  if (inst->pc != 0 || inst->busy) {
    data::script_error("instance already being executed");
    return -4;
  }
  const data::CompiledScript& s = *inst->script;
  int found = find_script_export(s, name);
  if (found < 0) {
    data::script_error("function '%s' not found", name);
    return -2;
  }
  const std::string& e = s.exports[static_cast<size_t>(found)].name;
  size_t n = std::strlen(name);
  // An export may carry its parameter count after a '$': for "on_event" found as "on_event$2",
  // argc must be 2. A name without the suffix is not checked for its count.
  if (e.size() > n && e[n] == '$') {
    const char* digits = e.c_str() + n + 1;
    char* end = nullptr;
    long count = std::strtol(digits, &end, 10);
    if (end == digits || *end != 0 || count != argc) {
      data::script_error("wrong number of parameters to exported function '%s'", name);
      return -1;
    }
  }
  const data::ScriptExport& ex = s.exports[static_cast<size_t>(found)];
  if (ex.kind() != data::kExportFunction) {
    data::script_error("symbol is not a function");
    return -1;
  }
  // A stale abort request would otherwise stop the new run or be reported as its outcome.
  inst->flags &= ~kInstanceAbort;
  ScriptMemory& mem = script_memory();
  int32_t sp = static_cast<int32_t>(inst->stack);
  // Pushed last to first, so args[0] lies next to the return word. For two arguments the stack
  // holds args[1], args[0], 0 and the pointer starts at base + 12.
  for (int k = argc - 1; k >= 0; k--) {
    mem.write_i32(static_cast<uint32_t>(sp), args[k]);
    sp += 4;
  }
  mem.write_i32(static_cast<uint32_t>(sp), 0);
  inst->registers[SREG_SP] = sp + 4;

  // The pc alone cannot show that the instance is running, since 0 is also a valid code position.
  inst->busy = true;
  int r = run_script_code(inst, ex.offset(), 0);
  inst->busy = false;
  // The ret has popped the 0 but not the arguments: with two of them the pointer stands at base +
  // 8, and taking off 8 brings it back to the base.
  inst->registers[SREG_SP] = wrap_sub(inst->registers[SREG_SP], 4 * argc);
  inst->pc = 0;
  current_script_instance = nullptr;
  if (g_debug_hook != nullptr) g_debug_hook(nullptr, 0);
  if (r != 0) return -6;
  // Looked at before the stack check, because an aborted run leaves its frames behind and would be
  // mistaken for a corrupt stack.
  if (inst->flags & kInstanceAbort) {
    inst->flags &= ~kInstanceAbort;
    return 100;
  }
  if (inst->registers[SREG_SP] != static_cast<int32_t>(inst->stack)) {
    data::script_error("stack pointer was not zero at completion of script");
    return -5;
  }
  return data::script_error_flag;
}

void abort_script_instance(ScriptInstance* instance) {
  // An idle instance is left alone, so no request lingers for its next run. Setting the flag does
  // not stop anything by itself; the run ends when it notices the flag.
  if (instance != nullptr && (instance->pc != 0 || instance->busy)) instance->flags |= kInstanceAbort;
}

void notify_script_alive() {
  if (current_script_instance != nullptr) current_script_instance->flags |= kInstanceAlive;
}

void set_hung_loop_limit(int32_t limit) { g_hang_limit = limit; }
void set_script_debug_hook(ScriptDebugHook hook) { g_debug_hook = hook; }
// Zero and negative values both mean no cap, held as the largest 64-bit count.
void set_script_step_budget(int64_t steps) { g_steps_left = steps > 0 ? steps : kNoBudget; }
void set_vm_dispatch(VmDispatch dispatch) { g_switch_dispatch = dispatch == VmDispatch::Switch; }

}  // namespace script
