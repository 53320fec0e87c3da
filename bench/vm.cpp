// The script machine against Lua 5.4 on the same algorithms: each workload is
// an assembled script for our machine and a Lua chunk run through liblua5.4
// in this binary. Both return a checksum, compared before timing starts, so
// that each side is known to do the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "base/fatal.h"
#include "data/compiled_script.h"
#include "script/script_instance.h"
#include "script/symbol_table.h"
#include "script/vm.h"
#include "support/ratios.h"
#include "testkit/assembler.h"

namespace {

// Shared by both sides and never reset, so a run takes the difference between its start and its
// end.
int64_t g_noop_calls = 0;
int32_t vm_noop(const int32_t*, int32_t) {
  g_noop_calls++;
  return 0;
}
// The 0 tells Lua that no results were pushed.
int lua_noop(lua_State*) {
  g_noop_calls++;
  return 0;
}

struct Workload {
  const char* name;
  const char* vm_source;  // exports run$0, result in ax
  const char* lua_source;  // returns an integer
};

// fib(27), recursive. rec takes n in ax and returns fib(n) in ax.
const char* kFibVm = R"(
.func run$0
  $mov ax, 27
  call rec, bx
  ret
rec:
  $push ax
  $mov bx, 2
  $$gte ax, bx
  jz base
  $pop ax
  $push ax
  $sub ax, 1
  call rec, bx
  $pop bx
  $push ax
  $$mov bx, ax
  $sub ax, 2
  call rec, bx
  $pop bx
  $$add ax, bx
  ret
base:
  $pop ax
  ret
)";
// Both sides return 196418, after 635621 calls of the recursive function.
const char* kFibLua = R"(
local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
return fib(27)
)";

// Sieve of Eratosthenes to 10^6 over a byte array; returns the prime count.
const char* kSieveVm = R"(
.data
flags: .zero 1000001
.code
.func run$0
  $mov mar, @data flags
  $mov bx, @data flags+1000001
clear:
  memwritelit 1, 0
  $add mar, 1
  $$mov mar, ax
  $$gte ax, bx
  jz clear
  $mov cx, 2
outer:
  $$mov cx, ax
  $$mul ax, cx
  $mov bx, 1000000
  $$gt ax, bx
  jz body
  jmp count
body:
  $mov mar, @data flags
  $$add mar, cx
  $memread.b ax
  jz mark
  jmp next
mark:
  $$mov cx, bx
  $$mul bx, cx
  $mov mar, @data flags
  $$add mar, bx
  $mov bx, @data flags+1000000
inner:
  memwritelit 1, 1
  $$add mar, cx
  $$mov mar, ax
  $$gt ax, bx
  jz inner
next:
  $add cx, 1
  jmp outer
count:
  $mov mar, @data flags+2
  $mov bx, @data flags+1000000
  $mov cx, 0
tally:
  $memread.b ax
  $$add cx, ax
  $add mar, 1
  $$mov mar, ax
  $$gt ax, bx
  jz tally
  $mov ax, 999999
  $$sub ax, cx
  ret
)";
// This side counts the unmarked numbers, while the machine's script adds up the marks from 2 to
// 1000000 and subtracts them from 999999. Both arrive at 78498.
const char* kSieveLua = R"(
local N = 1000000
local composite = {}
for i = 1, N do composite[i] = false end
local i = 2
while i * i <= N do
  if not composite[i] then
    for j = i * i, N, i do composite[j] = true end
  end
  i = i + 1
end
local count = 0
for k = 2, N do if not composite[k] then count = count + 1 end end
return count
)";

// 10^7 steps of s = (s * 31 + i) % 1000003.
const char* kLoopVm = R"(
.func run$0
  $mov cx, 0
  $mov bx, 1
  $mov null, 1000003
  $mov mar, 10000000
step:
  $mul cx, 31
  $$add cx, bx
  $$mod cx, null
  $add bx, 1
  $$mov bx, ax
  $$gt ax, mar
  jz step
  $$mov cx, ax
  ret
)";
// The largest intermediate value is 1000002 * 31 + 10000000 = 41000062, which fits in 32 bits, so
// the result does not depend on the integer width. The first steps give 1, 33 and 1026.
const char* kLoopLua = R"(
local s = 0
for i = 1, 10000000 do s = (s * 31 + i) % 1000003 end
return s
)";

// Bubble sort of 2000 pseudo-random ints, then a checksum over the order.
const char* kSortVm = R"(
.data
arr: .zero 8000
.code
.func run$0
  $mov mar, @data arr
  $mov cx, 12345
  $mov null, @data arr+8000
fill:
  $mul cx, 1103515245
  $add cx, 12345
  $mov bx, 0x7fffffff
  $$bit_and cx, bx
  $$mov cx, bx
  $mov ax, 16
  $$shr bx, ax
  $memwrite bx
  $add mar, 4
  $$mov mar, ax
  $$gte ax, null
  jz fill
  $mov null, @data arr+7996
outer:
  $mov mar, @data arr
inner:
  $memread cx
  $add mar, 4
  $memread bx
  $$mov cx, ax
  $$gt ax, bx
  jz noswap
  $memwrite cx
  $sub mar, 4
  $memwrite bx
  $add mar, 4
noswap:
  $$mov mar, ax
  $$gte ax, null
  jz inner
  $sub null, 4
  $mov ax, @data arr
  $$gte ax, null
  jz outer
  $mov mar, @data arr
  $mov null, @data arr+8000
  $mov cx, 0
sum:
  $mul cx, 31
  $memread bx
  $$add cx, bx
  $mov bx, 0xffffff
  $$bit_and cx, bx
  $add mar, 4
  $$mov mar, ax
  $$gte ax, null
  jz sum
  $$mov cx, ax
  ret
)";
// Masking with 0x7fffffff keeps the low 31 bits, which are the same whether the product wraps at
// 32 bits or not. The shift leaves values from 0 to 32767. Multiplying by 31 makes the checksum
// depend on the order: 1, 2 gives 33 but 2, 1 gives 63.
const char* kSortLua = R"(
local n = 2000
local a = {}
local x = 12345
for i = 1, n do
  x = (x * 1103515245 + 12345) & 0x7fffffff
  a[i] = x >> 16
end
for i = n - 1, 1, -1 do
  for j = 1, i do
    local p, q = a[j], a[j + 1]
    if p > q then a[j], a[j + 1] = q, p end
  end
end
local s = 0
for i = 1, n do s = (s * 31 + a[i]) & 0xffffff end
return s
)";

// 10^6 calls of an engine function that does nothing but count.
const char* kCallsVm = R"(
.func run$0
  $mov cx, 1000000
again:
  farcall Noop
  $sub cx, 1
  $$mov cx, ax
  jz done
  jmp again
done:
  $mov ax, 1000000
  ret
)";
// The local copy spares a lookup in the global table on each pass of the loop.
const char* kCallsLua = R"(
local noop = noop
for i = 1, 1000000 do noop() end
return 1000000
)";

// native_calls must stay last: run_vm and run_lua recognise it by its index and return the call
// count for it. The index is also the benchmark argument.
const Workload kWorkloads[] = {
    {"fib", kFibVm, kFibLua},
    {"sieve", kSieveVm, kSieveLua},
    {"loop", kLoopVm, kLoopLua},
    {"bubble_sort", kSortVm, kSortLua},
    {"native_calls", kCallsVm, kCallsLua},
};
constexpr int kWorkloadCount = sizeof(kWorkloads) / sizeof(kWorkloads[0]);

// The script is kept beside the instance made from it, so it stays alive as long as the instance
// is used.
struct VmSide {
  std::unique_ptr<data::CompiledScript> script;
  script::ScriptInstance* instance = nullptr;
};

// Prepares both sides of all workloads once, so that a timed run holds just the call. One Lua
// state serves all the chunks.
class Peers {
 public:
  Peers() {
    script::register_native_function("Noop", vm_noop);
    script::set_hung_loop_limit(0);
    lua_ = luaL_newstate();
    luaL_openlibs(lua_);
    lua_pushcfunction(lua_, lua_noop);
    // Must be set before the last chunk runs, since its first line reads this global.
    lua_setglobal(lua_, "noop");
    for (int w = 0; w < kWorkloadCount; w++) {
      auto bytes = testkit::assemble_scom(kWorkloads[w].vm_source);
      data::DataReader in(bytes.data(), bytes.size());
      vm_[w].script = read_compiled_script(in);
      // A script that could not be read leaves the instance null too, so the one test below covers
      // both failures.
      vm_[w].instance = vm_[w].script ? script::new_script_instance(vm_[w].script.get()) : nullptr;
      if (vm_[w].instance == nullptr) fail(w, data::script_error_text);
      // Compiles the chunk without running it and leaves the function on the stack. luaL_ref then
      // pops it into the registry, so later runs need no compiling.
      if (luaL_loadstring(lua_, kWorkloads[w].lua_source) != LUA_OK) fail(w, lua_tostring(lua_, -1));
      lua_ref_[w] = luaL_ref(lua_, LUA_REGISTRYINDEX);
      // One untimed run of each side. A difference ends the program before any benchmark is
      // registered.
      int64_t a = run_vm(w), b = run_lua(w);
      std::printf("checksum %s vm %lld lua %lld\n", kWorkloads[w].name, static_cast<long long>(a),
                  static_cast<long long>(b));
      if (a != b) fail(w, "the checksums differ");
    }
  }

  int64_t run_vm(int w) {
    script::ScriptInstance* inst = vm_[w].instance;
    int64_t before = g_noop_calls;
    if (call_script_function(inst, "run", 0, nullptr) != 0) fail(w, data::script_error_text);
    // Element 3 holds ax, where the scripts leave their result. The last workload returns the
    // calls really made instead of the script's constant, so a missed call would show up in the
    // checksum.
    return w == kWorkloadCount - 1 ? g_noop_calls - before : inst->registers[3];
  }
  int64_t run_lua(int w) {
    int64_t before = g_noop_calls;
    // Pushes the stored function; lua_pcall replaces it with one result, or with the error
    // message. The pop after reading leaves the stack as it was, so thousands of runs do not make
    // it grow.
    lua_rawgeti(lua_, LUA_REGISTRYINDEX, lua_ref_[w]);
    if (lua_pcall(lua_, 0, 1, 0) != LUA_OK) fail(w, lua_tostring(lua_, -1));
    int64_t r = lua_tointeger(lua_, -1);
    lua_pop(lua_, 1);
    return w == kWorkloadCount - 1 ? g_noop_calls - before : r;
  }

 private:
  // Never returns, so the callers need no way out after a failure.
  [[noreturn]] static void fail(int w, const char* why) {
    std::fprintf(stderr, "bench_vm: %s: %s\n", kWorkloads[w].name, why);
    std::exit(1);
  }
  VmSide vm_[kWorkloadCount];
  lua_State* lua_ = nullptr;
  int lua_ref_[kWorkloadCount] = {};
};

// Built on the first call, which main makes before registering anything, so no timed loop pays for
// the setup.
Peers& peers() {
  static Peers p;
  return p;
}

void BM_Vm(benchmark::State& state) {
  int w = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(peers().run_vm(w));
  state.SetLabel(kWorkloads[w].name);
}
void BM_Lua(benchmark::State& state) {
  int w = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(peers().run_lua(w));
  state.SetLabel(kWorkloads[w].name);
}

}  // namespace

int main(int argc, char** argv) {
  peers();  // checksums first
  // Each pair runs back to back, so that both sides see the same machine load.
  std::vector<std::pair<std::string, std::pair<std::string, std::string>>> pairs;
  for (int w = 0; w < kWorkloadCount; w++) {
    std::string n = std::to_string(w);
    // Arg(w) makes the library add "/w" to the name, so workload 0 is reported as BM_Vm/0/0. That
    // is why the pair below repeats the number.
    benchmark::RegisterBenchmark(("BM_Vm/" + n).c_str(), BM_Vm)->Arg(w)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_Lua/" + n).c_str(), BM_Lua)->Arg(w)->Unit(benchmark::kMillisecond);
    pairs.push_back({kWorkloads[w].name, {"BM_Vm/" + n + "/" + n, "BM_Lua/" + n + "/" + n}});
  }
  // Comes after the registrations because it runs what is registered by then. A ratio above 1
  // means the script machine took longer than Lua.
  return bench::run_with_ratios(argc, argv, pairs);
}
