// Loads, links and runs fuzzed compiled scripts: every export that is a
// function is called with a few arguments under a small step budget. Errors
// must come back as script errors, never as host faults.
#include <cstring>

#include "base/fatal.h"
#include "data/compiled_script.h"
#include "script/script_instance.h"
#include "script/symbol_table.h"
#include "script/vm.h"
#include "support/fuzz_seeds.h"
#include "testkit/assembler.h"

namespace {

// Each input is parsed as a compiled script, linked into an instance, and each of its exports is
// called with zero to three arguments under a step budget. Scripts can far call three native
// functions, registered once by setup(): one returns a wrapped sum, one raises a script error from
// native code and one reads a string through a script address. The instance is freed by hand,
// while the parsed script stays owned by its smart pointer until the function returns.
int32_t sum_args(const int32_t* args, int32_t argc) {
  int32_t s = 0;
  // Added as unsigned so that an overflow wraps; signed overflow would be undefined behaviour and
  // would trip the sanitizers.
  for (int i = 0; i < argc; i++) s = static_cast<int32_t>(static_cast<uint32_t>(s) + static_cast<uint32_t>(args[i]));
  return s;
}
int32_t refuse(const int32_t*, int32_t) {
  data::script_error("refused");
  return 0;
}
int32_t text_length(const int32_t* args, int32_t argc) {
  // A missing argument and an address that yields a null string both give length 0.
  const char* s = argc > 0 ? script::script_string(args[0]) : nullptr;
  return s ? static_cast<int32_t>(std::strlen(s)) : 0;
}

void setup() {
  // The registrations are global and need doing just once per process.
  static bool done = false;
  if (done) return;
  done = true;
  base::set_throwing_exit_handler();
  script::register_native_function("Sum", sum_args);
  script::register_native_function("Refuse", refuse);
  script::register_native_function("StrLen", text_length);
  script::set_hung_loop_limit(1000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setup();
  data::DataReader in(data, size);
  auto script = read_compiled_script(in);
  if (!script) return 0;
  script::ScriptInstance* inst = nullptr;
  try {
    inst = script::new_script_instance(script.get());
  } catch (const base::EngineExit&) {
    return 0;  // a far call through an empty import slot ends the game
  }
  if (inst == nullptr) return 0;
  // A call passes the first argc of these, so Sum over all three would give 1 - 2 + 2147483647 =
  // 2147483646.
  const int32_t args[3] = {1, -2, 0x7fffffff};
  for (const data::ScriptExport& e : script->exports) {
    // Set again for each export, so one that loops until its steps run out does not starve the
    // next.
    script::set_script_step_budget(20000);
    for (int argc = 0; argc <= 3; argc++) call_script_function(inst, e.name.c_str(), argc, args);
  }
  script::set_script_step_budget(0);
  free_script_instance(inst);
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  // In turn: a plain return, data with a string and an argument, a countdown loop, native calls,
  // nested calls, and raw words with a division.
  const char* sources[] = {
      ".func f$0\n$mov ax, 3\nret\n",
      (".data\nv: .int 5\np: .ptr v\n.strings\ns: .asciz \"hi\"\n.code\n.func f$1\narg 0, bx\n"
       "$mov mar, @data v\n$memread ax\n$$add ax, bx\n$mov cx, @str s\nfarcall StrLen, cx\nret\n.var v\n"),
      ".func loop$0\n$mov bx, 10\ntop: $sub bx, 1\n$$mov bx, ax\njz out\njmp top\nout: ret\n",
      ".func calls$2\n$mov bx, 1\n$mov cx, 2\nfarcall Sum, bx, cx\nfarcall Refuse\nret\n",
      ".func rec$0\n$mov ax, 3\ncall inner, bx\nret\ninner: $sub ax, 1\njz done\ncall inner, bx\ndone: ret\n",
      ".func bad$0\n.word 6, 9, 1\n$$div ax, null\nmemwritelit 4, 1\nret\n",
  };
  for (const char* s : sources) sink.add(testkit::assemble_scom(s));
}
