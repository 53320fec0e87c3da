/*
 * Runs short assembler programs on the script machine and checks the result code, the ax register
 * and the error text. A test links source into an instance, calls one of its functions and reads
 * the outcome from the instance and from the global error text. The VmTest cases run once for each
 * dispatch loop; the ScriptTest and CallscrTest cases cover calls from the engine and between
 * scripts. Native functions hand their observations back through globals, and a test registers
 * them before it links the script that imports them.
 */
#include <climits>
#include <fstream>
#include <sstream>

#include "script/opcodes.h"
#include "script_fixture.h"
#include "testkit/tempdir.h"

namespace {

// The opcode tests run on both builds of the dispatch loop.
class VmTest : public ScriptTest, public ::testing::WithParamInterface<script::VmDispatch> {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // Has to follow the base SetUp, which prepares the machine this choice applies to.
    set_vm_dispatch(GetParam());
  }
  // Runs `body` as the function f$0 of a script with 16 bytes of data "d"
  // (0xAAAAAAAA, 0x0000FFFF, 0x000000FF, 0) and returns its result code.
  int run(const std::string& body, script::ScriptInstance** out = nullptr) {
    // The appended ret ends bodies that simply run out, and gives a label at the very end of a
    // body an instruction to stand on. In memory order the data bytes are AA AA AA AA, FF FF 00
    // 00, FF 00 00 00 and four zeros, which is what the unaligned cases rely on.
    script::ScriptInstance* inst = link(".data\nd: .int 0xAAAAAAAA, 0xFFFF, 0xFF, 0\n.code\n.func f$0\n" + body + "\n  ret\n");
    if (out) *out = inst;
    // -100 stands for a failed link; it differs from the codes the tests expect of call, which are
    // 0, 100 and -1 to -6.
    return inst ? call(inst, "f") : -100;
  }
  int32_t result_of(const std::string& body) {
    script::ScriptInstance* inst = nullptr;
    int r = run(body, &inst);
    // A failed link is reported here too, as -100 isn't 0, so the 0 returned below for a null
    // instance can't pass unnoticed.
    EXPECT_EQ(r, 0) << data::script_error_text;
    return inst ? ax(inst) : 0;
  }
};

struct OpCase {
  const char* what;
  const char* body;
  // Expected value of ax once the body has finished with result 0.
  int32_t ax;
};

// Operands read left to right, but $$mov copies its first register into its second. Memory is
// little-endian: reading at d+2 takes AA AA FF FF and gives 0xFFFFAAAA. Arithmetic wraps to 32
// bits, so 0x10001 squared, 0x100020001, leaves 0x20001. Shift counts use their low five bits, so
// 33 shifts by 1. The last cases put a compare right before a jz, and one jumps to the compare
// itself, past the move: 2 > 1 gives 1, the jz falls through and 1 + 10 = 11.
const OpCase kOpCases[] = {
    {"add wraps", "$mov ax, 0x7fffffff\n$add ax, 1", INT_MIN},
    {"sub wraps", "$mov ax, 0x80000000\n$sub ax, 1", INT_MAX},
    {"$$mov copies the first into the second", "$mov ax, 7\n$mov bx, 9\n$$mov ax, bx\n$mov ax, 0\n$$add ax, bx", 7},
    {"memwritelit 2 writes the low bytes", "$mov mar, @data d\nmemwritelit 2, 0x11223344\n$memread ax", int32_t(0xAAAA3344)},
    {"memwritelit 4", "$mov mar, @data d+1\nmemwritelit 4, -1\n$mov mar, @data d\n$memread ax", int32_t(0xFFFFFFAA)},
    {"memread unaligned", "$mov mar, @data d+2\n$memread ax", int32_t(0xFFFFAAAA)},
    {"memwrite", "$mov bx, 1234567\n$mov mar, @data d+12\n$memwrite bx\n$memread ax", 1234567},
    {"$$mul wraps", "$mov ax, 0x10001\n$mov bx, 0x10001\n$$mul ax, bx", 0x20001},
    {"$$div truncates toward zero", "$mov ax, -7\n$mov bx, 2\n$$div ax, bx", -3},
    {"INT_MIN / -1 is INT_MIN", "$mov ax, 0x80000000\n$mov bx, -1\n$$div ax, bx", INT_MIN},
    {"$$mod takes the dividend's sign", "$mov ax, -7\n$mov bx, 3\n$$mod ax, bx", -1},
    {"$$mod by a negative", "$mov ax, 7\n$mov bx, -3\n$$mod ax, bx", 1},
    {"INT_MIN % -1 is 0", "$mov ax, 0x80000000\n$mov bx, -1\n$$mod ax, bx", 0},
    {"$$add wraps", "$mov ax, 0x7fffffff\n$mov bx, 2\n$$add ax, bx", INT_MIN + 1},
    {"$$sub wraps", "$mov ax, 0x80000000\n$mov bx, 1\n$$sub ax, bx", INT_MAX},
    {"bit_and", "$mov ax, 0xF0F0\n$mov bx, 0xFF00\n$$bit_and ax, bx", 0xF000},
    {"bit_or", "$mov ax, 0xF0F0\n$mov bx, 0x0F00\n$$bit_or ax, bx", 0xFFF0},
    {"xor", "$mov ax, 0xF0F0\n$mov bx, 0xFF00\n$$xor ax, bx", 0x0FF0},
    {"cmp equal", "$mov ax, -5\n$mov bx, -5\n$$cmp ax, bx", 1},
    {"cmp differ", "$mov ax, -5\n$mov bx, 5\n$$cmp ax, bx", 0},
    {"ncmp", "$mov ax, -5\n$mov bx, 5\n$$ncmp ax, bx", 1},
    {"gt is signed", "$mov ax, -1\n$mov bx, 1\n$$gt ax, bx", 0},
    {"lt is signed", "$mov ax, 0x80000000\n$mov bx, 0x7fffffff\n$$lt ax, bx", 1},
    {"gte on equal", "$mov ax, 3\n$mov bx, 3\n$$gte ax, bx", 1},
    {"lte on greater", "$mov ax, 4\n$mov bx, 3\n$$lte ax, bx", 0},
    {"and", "$mov ax, 2\n$mov bx, -3\n$$and ax, bx", 1},
    {"and with zero", "$mov ax, 2\n$mov bx, 0\n$$and ax, bx", 0},
    {"or", "$mov ax, 0\n$mov bx, -9\n$$or ax, bx", 1},
    {"or of zeros", "$mov ax, 0\n$mov bx, 0\n$$or ax, bx", 0},
    {"memread.b zero-extends", "$mov mar, @data d+8\n$memread.b ax", 255},
    {"memread.w sign-extends", "$mov mar, @data d+4\n$memread.w ax", -1},
    {"memwrite.b keeps 8 bits", "$mov bx, 0x1FE\n$mov mar, @data d\n$memwrite.b bx\n$memread ax", int32_t(0xAAAAAAFE)},
    {"memwrite.w keeps 16 bits", "$mov bx, 0x12345\n$mov mar, @data d\n$memwrite.w bx\n$memread ax", int32_t(0xAAAA2345)},
    {"jz taken", "$mov ax, 0\njz skip\n$mov ax, 5\nskip:", 0},
    {"jz not taken", "$mov ax, 1\njz skip\n$mov ax, 5\nskip:", 5},
    {"jz 0 is a no-op", "$mov ax, 0\njz 0\n$add ax, 4", 4},
    {"jmp forward", "$mov ax, 1\njmp skip\n$mov ax, 5\nskip:", 1},
    {"push and pop", "$mov bx, 42\n$push bx\n$mov bx, 0\n$pop ax", 42},
    {"$mul wraps", "$mov ax, 0x40000000\n$mul ax, 4", 0},
    {"not of 0", "$mov ax, 0\n$not ax", 1},
    {"not of 5", "$mov ax, 5\n$not ax", 0},
    {"shl by 33 shifts by 1", "$mov ax, 1\n$mov bx, 33\n$$shl ax, bx", 2},
    {"shl into the sign bit", "$mov ax, 3\n$mov bx, 31\n$$shl ax, bx", INT_MIN},
    {"shr is arithmetic", "$mov ax, -8\n$mov bx, 1\n$$shr ax, bx", -4},
    {"shr by 33", "$mov ax, 64\n$mov bx, 33\n$$shr ax, bx", 32},
    {"the null register holds values", "$mov null, 6\n$$mov null, ax", 6},
    {"compare then jz, not taken", "$mov bx, 3\n$mov cx, 5\n$$mov bx, ax\n$$lt ax, cx\njz skip\n$mov ax, 9\nskip:", 9},
    {"compare then jz, taken", "$mov bx, 7\n$mov cx, 5\n$$mov bx, ax\n$$lt ax, cx\njz skip\n$mov ax, 9\nskip:", 0},
    {"compare of ax with itself after a move", "$mov bx, 7\n$$mov bx, ax\n$$gte ax, ax\njz skip\n$add ax, 4\nskip:", 5},
    {"a jump into the middle of a compare and jz",
     "$mov ax, 2\n$mov cx, 1\njmp mid\n$$mov bx, ax\nmid: $$gt ax, cx\njz skip\n$add ax, 10\nskip:", 11},
};

}  // namespace

// The name function labels each run Threaded or Switch, so a failure shows which loop it came
// from.
INSTANTIATE_TEST_SUITE_P(Dispatch, VmTest, ::testing::Values(script::VmDispatch::Threaded, script::VmDispatch::Switch),
                         [](const auto& info) { return info.param == script::VmDispatch::Threaded ? "Threaded" : "Switch"; });

TEST_P(VmTest, EachOpcode) {
  for (const OpCase& c : kOpCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(result_of(c.body), c.ax);
  }
}

TEST_P(VmTest, JmpMinusTwoJumpsToItself) {
  // Jumps count from the word after the instruction. jmp takes two words, so -2 leads back to its
  // own start. With a limit of 5 the error comes at the sixth jump, hence the 6 in the text.
  script::set_hung_loop_limit(5);
  EXPECT_EQ(run("jmp -2"), -6);
  EXPECT_STREQ(data::script_error_text, "Runtime error: Script appears to be hung (6 while loop iterations without an update)");
}

TEST_P(VmTest, SourcelineSetsTheLine) {
  script::ScriptInstance* inst = nullptr;
  EXPECT_EQ(run("sourceline 17", &inst), 0);
  EXPECT_EQ(data::current_script_line, 17);
  EXPECT_EQ(inst->line, 17);
}

// Internal calls: the return index, the call level and thisaddr relocation.
TEST_P(VmTest, CallAndReturn) {
  // 1 is doubled twice. The jmp out is needed because the function's code follows the calls
  // directly and would otherwise be run into once more.
  EXPECT_EQ(result_of("$mov ax, 1\ncall twice, bx\ncall twice, bx\njmp out\n"
                      "twice: $$add ax, ax\nret\nout:"),
            4);
  // thisaddr 1000 declares where the function thinks it lies: a call to
  // 1000 + k reaches word k of the function.
  EXPECT_EQ(result_of("call g, bx\njmp out\n"
                      "g: thisaddr 1000\n$mov bx, 1008\n$call bx\nret\n"
                      "$mov ax, 77\nret\nout:"),
            77);
}

struct ErrorCase {
  const char* what;
  const char* body;
  // The text after the "Runtime error: " prefix. None of the bodies sets a source line, so that
  // prefix is the same for the whole table.
  const char* message;
};

TEST_P(VmTest, FaultsAreScriptErrors) {
  // Offsets in the messages are the computed targets: jmp 1000 at word 0 gives 0 + 2 + 1000 =
  // 1002, and jz -100 after a three-word move gives 5 - 100 = -95. Addresses are those of the
  // failed access: a pop with sp at 0x10000 reads at 65532. Counts are the values pending before
  // the refused step, so the 21st push reports 20. In the last case the count is refused although
  // the far call's address, 0, is no function either.
  const ErrorCase cases[] = {
      {"register 7", ".word 6, 7, 1", "invalid register number 7 in the code stream"},
      {"negative register", ".word 29, -1", "invalid register number -1 in the code stream"},
      {"opcode 0", ".word 0", "invalid instruction 0 found in code stream"},
      {"opcode 45", ".word 45", "invalid instruction 45 found in code stream"},
      {"jmp outside", "jmp 1000", "code offset 1002 is outside the code"},
      {"jz outside", "$mov ax, 0\njz -100", "code offset -95 is outside the code"},
      {"call outside", "$mov bx, 5000\n$call bx", "code offset 5000 is outside the code"},
      {"ret to a bad index", "call g, bx\ng: $pop cx\n$mov cx, 5000\n$push cx\nret",
       "code offset 5000 is outside the code"},
      {"ret without a call", "$mov ax, 3\n$push ax\nret", "return without a matching call"},
      {"mar in the null guard", "$mov mar, 100\n$memread ax", "address 100 is outside script memory"},
      {"mar at the end of memory", "$mov mar, 0x3FFFFFFD\n$memread ax", "address 1073741821 is outside script memory"},
      {"mar byte past the end", "$mov mar, 0x40000000\n$memwrite.b ax", "address 1073741824 is outside script memory"},
      {"sp outside memory", "$mov sp, 0\n$push ax", "address 0 is outside script memory"},
      {"pop below memory", "$mov sp, 0x10000\n$pop ax", "address 65532 is outside script memory"},
      {"stack overflow", "top: $push ax\njmp top", "stack overflow"},
      {"$add checks the stack", "$add sp, 4000", "stack overflow"},
      {"memwritelit 5", "$mov mar, @data d\nmemwritelit 5, 1", "memwritelit of 5 bytes (1 to 4 allowed)"},
      {"memwritelit 0", "memwritelit 0, 1", "memwritelit of 0 bytes (1 to 4 allowed)"},
      {"divide by zero", "$mov ax, 1\n$mov bx, 0\n$$div ax, bx", "Integer divide by zero"},
      {"mod by zero", "$mov ax, 1\n$mov bx, 0\n$$mod ax, bx", "Integer divide by zero"},
      {"21 pending arguments", "top: $farpush ax\njmp top", "pending arguments out of range (20)"},
      {"farsubsp below 0", "$farpush ax\nfarsubsp 2", "pending arguments out of range (1)"},
      {"far call to a non-function", "$mov bx, 12345\n$farcall bx", "far call to 12345, which is not an engine function"},
      {"callscr to a non-function", "$mov bx, 12345\n$callscr bx", "script function address 12345 is not in any script's code"},
      {"setfuncargs beyond the pending", "$farpush ax\nsetfuncargs 2\n$mov bx, 0\n$farcall bx",
       "setfuncargs 2 is more than the 1 pending arguments"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run(c.body), -6);
    EXPECT_EQ(std::string(data::script_error_text), std::string("Runtime error: ") + c.message);
  }
}

TEST_P(VmTest, LastValidAddressesWork) {
  // Four bytes from 0x3FFFFFFC end exactly at 0x40000000, the end of script memory; one address
  // higher is refused in the fault table.
  EXPECT_EQ(result_of("$mov mar, 0x3FFFFFFC\nmemwritelit 4, 9\n$memread ax"), 9);
  // 0x10000 is the lowest address a script may use, so a write of a single byte there has to pass.
  EXPECT_EQ(result_of("$mov mar, 0x10000\nmemwritelit 1, 3\n$memread.b ax"), 3);
}

TEST_P(VmTest, RunningOffTheEndAndErrorsCarryTheLine) {
  // Linked directly because run() would add a ret, and the code has to end without one.
  script::ScriptInstance* inst = link(".func f$0\nsourceline 9\n$mov ax, 1");
  EXPECT_EQ(call(inst, "f"), -6);
  EXPECT_STREQ(data::script_error_text, "Error (line 9): execution ran past the end of the code");
  // pc is back at 0 after a failure too; a nonzero pc would make the next call refuse the instance
  // as already running.
  EXPECT_EQ(inst->pc, 0);
  // Opcode 6 takes two operands, but the code ends after the first. With no sourceline in this
  // script the message falls back to the plain prefix.
  inst = link(".func f$0\n.word 6, 3");
  EXPECT_EQ(call(inst, "f"), -6);
  EXPECT_STREQ(data::script_error_text, "Runtime error: instruction runs past the end of the code");
}

TEST_P(VmTest, CallLevelsAreBounded) {
  // 29 nested calls are fine; the 30th is refused.
  auto nest = [](int n) {
    // Makes exactly n calls, each one inside the last. down lowers cx and copies it to ax, since
    // jz tests ax, and calls itself until that is 0: with n = 2 the first call leaves 1 and calls
    // again, the second leaves 0 and returns.
    return "$mov cx, " + std::to_string(n) + "\ncall down, bx\njmp out\n"
           "down: $sub cx, 1\n$$mov cx, ax\njz back\ncall down, bx\nback: ret\nout:";
  };
  EXPECT_EQ(run(nest(29)), 0) << data::script_error_text;
  EXPECT_EQ(run(nest(30)), -6);
  EXPECT_STREQ(data::script_error_text, "Runtime error: function calls nested too deeply");
}

// Far calls --------------------------------------------------------------

namespace {

// Arguments of the latest recorded call; they are copied, so a test can compare them after the run
// has ended.
std::vector<int32_t> g_args;
int g_calls = 0;
script::ScriptInstance* g_abort_target = nullptr;

// Returns the argument count times 100, which lets a test read from ax how many arguments arrived.
int32_t record_args(const int32_t* args, int32_t argc) {
  g_args.assign(args, args + argc);
  g_calls++;
  return argc * 100;
}
// The error raised here is what fails the run; the 0 returned doesn't make the call a success.
int32_t fail_call(const int32_t*, int32_t) {
  data::script_error("engine says no");
  return 0;
}
// Aborts whichever instance the test has put in g_abort_target, which need not be the one making
// the call. The 5 shows whether the return value still reaches ax.
int32_t abort_caller(const int32_t*, int32_t) {
  abort_script_instance(g_abort_target);
  return 5;
}
int32_t keep_alive(const int32_t*, int32_t) {
  script::notify_script_alive();
  return 0;
}

std::string push_values(int n) {
  std::string s;
  // Pushes from n down to 1, as the last value pushed becomes the first argument: for n = 2 it
  // pushes 2, then 1, and the function receives 1, 2.
  for (int k = n; k >= 1; k--) s += "$mov ax, " + std::to_string(k) + "\n$farpush ax\n";
  return s;
}

}  // namespace

TEST_P(VmTest, FarCallsWithZeroToNineArguments) {
  script::register_native_function("Record", record_args);
  for (int n = 0; n <= 9; n++) {
    SCOPED_TRACE(n);
    g_args.clear();
    // farsubsp takes the n values off the pending list again, as the call itself leaves them
    // there.
    std::string body = push_values(n) + "setfuncargs " + std::to_string(n) +
                       "\n$mov bx, @import Record\n$farcall bx\nfarsubsp " + std::to_string(n);
    EXPECT_EQ(result_of(body), 100 * n);
    std::vector<int32_t> want;
    for (int k = 1; k <= n; k++) want.push_back(k);  // the last pushed is the first argument
    EXPECT_EQ(g_args, want);
  }
  // Nine arguments is the most a native call takes. Ten values may be pending, so it is the call
  // that fails here and not the pushes.
  EXPECT_EQ(run(push_values(10) + "setfuncargs 10\n$mov bx, @import Record\n$farcall bx\nfarsubsp 10"), -6);
  EXPECT_STREQ(data::script_error_text, "Runtime error: too many arguments in call to function");
}

TEST_P(VmTest, SetfuncargsLeavesEarlierValuesPending) {
  script::register_native_function("Record", record_args);
  std::string body =
      "$mov ax, 1\n$farpush ax\n$mov ax, 2\n$farpush ax\n$mov ax, 3\n$farpush ax\n"
      "setfuncargs 2\n$mov bx, @import Record\n$farcall bx\n";
  // 1, 2 and 3 are pending and setfuncargs 2 passes only the last two, newest first. The 200 in ax
  // confirms a count of two.
  EXPECT_EQ(result_of(body + "farsubsp 2"), 200);
  EXPECT_EQ(g_args, (std::vector<int32_t>{3, 2}));
  // Without setfuncargs the next call takes everything still pending.
  EXPECT_EQ(result_of(body + "$mov bx, @import Record\n$farcall bx\nfarsubsp 3"), 300);
  EXPECT_EQ(g_args, (std::vector<int32_t>{3, 2, 1}));
  // farsubsp 2 leaves the first value pending for the next call.
  EXPECT_EQ(result_of(body + "farsubsp 2\n$mov bx, @import Record\n$farcall bx\nfarsubsp 1"), 100);
  EXPECT_EQ(g_args, (std::vector<int32_t>{1}));
}

TEST_P(VmTest, FarcallMacroPassesRegistersInOrder) {
  script::register_native_function("Record", record_args);
  // The macro has to push its registers from the last to the first for bx to arrive as the first
  // argument.
  EXPECT_EQ(result_of("$mov bx, 10\n$mov cx, 20\nfarcall Record, bx, cx"), 200);
  EXPECT_EQ(g_args, (std::vector<int32_t>{10, 20}));
}

TEST_P(VmTest, EngineErrorFailsTheRun) {
  script::register_native_function("Fail", fail_call);
  script::ScriptInstance* inst = nullptr;
  // The engine's message gets the script line that was current at the call, and the run ends with
  // the same -6 as a fault of the machine itself.
  EXPECT_EQ(run("sourceline 4\nfarcall Fail\n$mov ax, 9", &inst), -6);
  EXPECT_STREQ(data::script_error_text, "Error (line 4): engine says no");
  EXPECT_EQ(inst->pc, 0);
}

TEST_P(VmTest, AbortDuringAFarCall) {
  script::register_native_function("Abort", abort_caller);
  script::ScriptInstance* inst = link(".func f$0\nfarcall Abort\n$mov ax, 9\nret\n");
  // Has to be set after linking and before the call, since abort_caller reads it while the script
  // runs.
  g_abort_target = inst;
  EXPECT_EQ(call(inst, "f"), 100);
  // The return value is stored before the abort takes effect, and the move of 9 that follows is
  // not reached.
  EXPECT_EQ(ax(inst), 5);  // the run stopped right after the call
  EXPECT_EQ(inst->pc, 0);
  EXPECT_EQ(inst->flags & script::kInstanceAbort, 0);
  EXPECT_EQ(call(inst, "f"), 100);  // the bit was cleared and set again
}

// Hang detector -------------------------------------------------------------

TEST_P(VmTest, HangDetectorFiresOnePastTheLimit) {
  // bx = n + 1 makes exactly n backward jumps.
  auto loop = [](int jumps) {
    // ax is loaded from bx in each round because jz tests ax. With jumps = 2, bx starts at 3 and
    // goes to 2, 1 and 0; the first two rounds jump back and the third leaves the loop.
    return "$mov bx, " + std::to_string(jumps + 1) + "\ntop: $sub bx, 1\n$$mov bx, ax\njz out\njmp top\nout:";
  };
  script::set_hung_loop_limit(1000);
  EXPECT_EQ(run(loop(1000)), 0) << data::script_error_text;
  EXPECT_EQ(run(loop(1001)), -6);
  EXPECT_STREQ(data::script_error_text, "Runtime error: Script appears to be hung (1001 while loop iterations without an update)");
  // A limit of 0 turns the detector off, so even 100000 jumps pass.
  script::set_hung_loop_limit(0);
  EXPECT_EQ(run(loop(100000)), 0);
}

TEST_P(VmTest, AliveNoticeResetsTheCount) {
  script::register_native_function("Alive", keep_alive);
  // bx counts down from 100, which makes 99 backward jumps against a limit of 10. A notice comes
  // whenever bx % 5 is 0, so at most 5 jumps lie between two of them. The null register holds the
  // 5 as a spare register, and bx is pushed around the far call to keep the counter intact.
  script::set_hung_loop_limit(10);
  // Every 5th iteration the engine says the game is alive.
  std::string body =
      "$mov bx, 100\ntop: $sub bx, 1\n$$mov bx, ax\njz out\n$$mov bx, cx\n$mov null, 5\n$$mod cx, null\n"
      "$$mov cx, ax\njz alive\njmp top\nalive: $push bx\nfarcall Alive\n$pop bx\njmp top\nout:";
  EXPECT_EQ(run(body), 0) << data::script_error_text;
}

// Trace ------------------------------------------------------------------

TEST_P(VmTest, TraceWritesOneLinePerInstruction) {
  // The trace goes to script.log in the current folder, so the test moves into a temporary one
  // first.
  testkit::TempDir dir;
  testkit::ScopedChdir cd(dir.path());
  script::ScriptInstance* inst =
      link(".func f$0\nsourceline 3\n$add sp, 4\n$sub sp, 4\n$$mov bx, ax\n$$cmp ax, bx\njz 0\nret\n");
  data::script_set_option(data::kScriptOptionTrace, 1);
  EXPECT_EQ(call(inst, "f"), 0);
  // The option is global and would slow down and log the tests that follow if it stayed on.
  data::script_set_option(data::kScriptOptionTrace, 0);
  std::ifstream in(dir.file("script.log"));
  std::stringstream got;
  got << in.rdbuf();
  // On entry the stack already holds one word, the return index, so sp starts 4 above the base.
  // Each line shows sp before its instruction runs, which is why the 4 added by the first one
  // appears only on the second. IP counts code words, starting at 2 because sourceline takes two
  // and gets no line of its own.
  int32_t sp = static_cast<int32_t>(inst->stack) + 4;
  char want[400];
  std::snprintf(want, sizeof want,
                "Line   3, IP:       2 (SP:%8d) add sp, 4\n"
                "Line   3, IP:       5 (SP:%8d) sub sp, 4\n"
                "Line   3, IP:       8 (SP:%8d) mov bx, ax\n"
                "Line   3, IP:      11 (SP:%8d) cmp ax, bx\n"
                "Line   3, IP:      14 (SP:%8d) jz 0\n"
                "Line   3, IP:      16 (SP:%8d) ret\n",
                sp, sp + 4, sp, sp, sp, sp);
  EXPECT_EQ(got.str(), want);
}

// The slow step runs every instruction on its own, the fused compare-and-jump
// steps included: each opcode case gives the same result traced, and the
// instance record around the registers stays as it was.
TEST_P(VmTest, EachOpcodeGivesTheSameResultTraced) {
  testkit::TempDir dir;
  testkit::ScopedChdir cd(dir.path());
  data::script_set_option(data::kScriptOptionTrace, 1);
  for (const OpCase& c : kOpCases) {
    SCOPED_TRACE(c.what);
    script::ScriptInstance* inst = nullptr;
    EXPECT_EQ(run(c.body, &inst), 0) << data::script_error_text;
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(ax(inst), c.ax);
    // These fields lie around the registers in the instance; a register write that missed its
    // place would change them.
    EXPECT_NE(inst->script, nullptr);
    EXPECT_EQ(inst->pool, script::ScriptPool::General);
    EXPECT_FALSE(inst->busy);
  }
  data::script_set_option(data::kScriptOptionTrace, 0);
}

// The debug hook sees every line and the end of the call.
namespace {
std::vector<std::pair<script::ScriptInstance*, int32_t>> g_hook_calls;
void hook(script::ScriptInstance* inst, int32_t line) { g_hook_calls.push_back({inst, line}); }
}  // namespace

TEST_P(VmTest, DebugHook) {
  g_hook_calls.clear();
  script::ScriptInstance* inst = link(".func f$0\nsourceline 1\nsourceline 2\nret\n");
  set_script_debug_hook(hook);
  EXPECT_EQ(call(inst, "f"), 0);
  script::set_script_debug_hook(nullptr);
  using P = std::pair<script::ScriptInstance*, int32_t>;
  EXPECT_EQ(g_hook_calls, (std::vector<P>{{inst, 1}, {inst, 2}, {nullptr, 0}}));
}

// call_script_function -------------------------------------------------------

TEST_F(ScriptTest, CallScriptFunctionResults) {
  // The name's suffix fixes the argument count: two$2 takes exactly two, while plain has none and
  // accepts three. leaky lifts the return index off the stack, slips an extra word under it and
  // returns, so it comes back correctly but leaves sp one word too high.
  script::ScriptInstance* inst = link(
      ".data\nv: .int 0\n.code\n"
      ".func two$2\narg 0, ax\narg 1, bx\n$$sub ax, bx\nret\n"
      ".export two two\n"
      ".func plain\n$mov ax, 1\nret\n"
      ".func leaky$0\n$pop bx\n$push ax\n$push bx\nret\n"
      ".var v\n");
  EXPECT_EQ(call(inst, "two", {10, 3}), 0);
  EXPECT_EQ(ax(inst), 7);
  // Register 1 is back at the base of the stack, so the arguments and the return index have been
  // removed.
  EXPECT_EQ(inst->registers[1], static_cast<int32_t>(inst->stack));
  // The suffix decides first, although the later plain export would match.
  EXPECT_EQ(call(inst, "two", {1}), -1);
  EXPECT_STREQ(data::script_error_text, "Runtime error: wrong number of parameters to exported function 'two'");
  EXPECT_EQ(call(inst, "plain", {1, 2, 3}), 0);
  EXPECT_EQ(call(inst, "v"), -1);
  EXPECT_STREQ(data::script_error_text, "Runtime error: symbol is not a function");
  EXPECT_EQ(call(inst, "nothing"), -2);
  EXPECT_STREQ(data::script_error_text, "Runtime error: function 'nothing' not found");
  std::vector<int32_t> twenty(20, 1);
  // 19 arguments are the most a call from the engine may pass; the check below confirms that 19
  // still works.
  EXPECT_EQ(call(inst, "plain", twenty), -3);
  EXPECT_STREQ(data::script_error_text, "Runtime error: too many arguments to function");
  EXPECT_EQ(call(inst, "plain", std::vector<int32_t>(19, 1)), 0);
  EXPECT_EQ(call(inst, "leaky"), -5);
  EXPECT_STREQ(data::script_error_text, "Runtime error: stack pointer was not zero at completion of script");
  // A nonzero pc marks the instance as running. It is set by hand to imitate a call made from
  // within a call.
  inst->pc = 3;
  EXPECT_EQ(call(inst, "plain"), -4);
  EXPECT_STREQ(data::script_error_text, "Runtime error: instance already being executed");
  inst->pc = 0;
}

TEST_F(ScriptTest, RunScriptCodeChecksTheStart) {
  script::ScriptInstance* inst = link(".func f$0\nret\n");
  // The code is a single ret, so offset 5 lies outside it. The last of the three calls gives a
  // start 8 above the base it passes, which is outside as well.
  EXPECT_EQ(run_script_code(inst, 5, 0), -1);
  EXPECT_STREQ(data::script_error_text, "Runtime error: specified code offset is not valid");
  EXPECT_EQ(run_script_code(inst, -1, 0), -1);
  EXPECT_EQ(run_script_code(inst, static_cast<int32_t>(inst->code_address + 8), inst->code_address), -1);
}

TEST_F(ScriptTest, StepBudgetStopsEndlessLoops) {
  // The budget counts steps of whatever kind, so it also ends a loop made of a single jz that
  // jumps to itself. It is a global setting and goes back to 0 at the end.
  script::set_script_step_budget(1000);
  script::ScriptInstance* inst = link(".func f$0\n$mov ax, 0\ntop: jz top\nret\n");
  EXPECT_EQ(call(inst, "f"), -6);
  EXPECT_STREQ(data::script_error_text, "Runtime error: script step budget used up");
  script::set_script_step_budget(0);
}

// Calls into other scripts ($callscr) ------------------------------------------

class CallscrTest : public ScriptTest {
 protected:
  // A global script that exports sub$2 (arg0 - arg1), leak$0 (leaves a word
  // on the stack) and outer$1, which calls the global script "lib" in turn.
  void SetUp() override {
    ScriptTest::SetUp();
    // Publishing must be on while the two scripts are linked, so that later scripts can import
    // their functions. It goes off again so that the scripts linked by the tests stay private.
    data::script_set_option(data::kScriptOptionPublishExports, 1);
    // Comes before the second script, whose import of sub$2 needs this export to exist.
    lib = link(".func sub$2\narg 0, ax\narg 1, bx\n$$sub ax, bx\nret\n.func leak$0\n$pop bx\n$push ax\n$push bx\nret\n");
    ASSERT_NE(lib, nullptr);
    global = link(".func outer$1\narg 0, bx\n$mov cx, 100\nfarcall sub$2, cx, bx\n$add ax, 1\nret\n");
    ASSERT_NE(global, nullptr) << data::script_error_text;
    data::script_set_option(data::kScriptOptionPublishExports, 0);
  }
  script::ScriptInstance* lib = nullptr;
  script::ScriptInstance* global = nullptr;
};

TEST_F(CallscrTest, RoomCallsGlobalWithArguments) {
  script::ScriptInstance* room = link(".func f$0\n$mov bx, 50\n$mov cx, 8\nfarcall sub, bx, cx\nret\n", script::ScriptPool::RoomScript);
  ASSERT_NE(room, nullptr) << data::script_error_text;
  // The import became a script call.
  int32_t callscr_at = -1;
  for (size_t i = 0; i + 1 < room->code.size(); i++) {
    // Looks for a script call through ax in the linked code, which shows that linking chose a call
    // between scripts over a far call to the engine.
    if (room->code[i] == script::SCMD_CALLAS && room->code[i + 1] == script::SREG_AX) callscr_at = static_cast<int32_t>(i);
  }
  EXPECT_GT(callscr_at, 0);
  EXPECT_EQ(call(room, "f"), 0) << data::script_error_text;
  // 50 - 8 = 42, so the arguments arrive in order and the result comes back in the caller's ax.
  // The import names plain sub and still finds sub$2.
  EXPECT_EQ(ax(room), 42);
  EXPECT_EQ(room->registers[1], static_cast<int32_t>(room->stack));
}

TEST_F(CallscrTest, NestedCallscr) {
  script::ScriptInstance* room = link(".func f$0\n$mov bx, 30\nfarcall outer, bx\nret\n");
  EXPECT_EQ(call(room, "f"), 0) << data::script_error_text;
  EXPECT_EQ(ax(room), 71);  // (100 - 30) + 1
}

TEST_F(CallscrTest, StackCorruptAfterFunctionCall) {
  script::ScriptInstance* room = link(".func f$0\nsourceline 2\nfarcall leak\nret\n");
  // The extra word is noticed when the called function returns, and the error bears the caller's
  // line. Called straight from the engine, a function like this gives -5 instead.
  EXPECT_EQ(call(room, "f"), -6);
  EXPECT_STREQ(data::script_error_text, "Error (line 2): stack corrupt after function call");
}

TEST_F(CallscrTest, AbortInsideACalledFunctionIsAnAbort) {
  script::register_native_function("Abort", abort_caller);
  data::script_set_option(data::kScriptOptionPublishExports, 1);
  link(".func stop$0\nfarcall Abort\nret\n");
  data::script_set_option(data::kScriptOptionPublishExports, 0);
  script::ScriptInstance* room = link(".func f$0\nfarcall stop\n$mov ax, 1\nret\n");
  // The abort is aimed at the outer script while the inner one makes the native call, so it has to
  // carry through the return into the room's script.
  g_abort_target = room;
  EXPECT_EQ(call(room, "f"), 100);
  EXPECT_EQ(room->pc, 0);
}

namespace {
// rec can't name its own address in its source, so a native function returns this value, which the
// test fills in after linking.
uint32_t g_rec_address = 0;
int32_t rec_address(const int32_t*, int32_t) { return static_cast<int32_t>(g_rec_address); }
}  // namespace

TEST_F(CallscrTest, EndlessRecursionIsStopped) {
  script::register_native_function("RecAddress", rec_address);
  script::ScriptInstance* inst = link(".func rec$0\nfarcall RecAddress\n$$mov ax, bx\n$callscr bx\nret\n");
  g_rec_address = instance_export_address(inst, "rec");
  // rec is the first function in the script, so its address is the start of the code.
  EXPECT_EQ(g_rec_address, inst->code_address);
  EXPECT_EQ(call(inst, "rec"), -6);
  EXPECT_STREQ(data::script_error_text, "Runtime error: script function calls nested too deeply");
  EXPECT_EQ(inst->pc, 0);
}
