// The instruction set of the script machine: one table gives each code its
// mnemonic and operand kinds. The machine, the trace, the test assembler and
// the disassembler all read it.
//
// A leading "$" in a mnemonic marks the first operand as a register, "$$"
// both. Jump distances count from the instruction that follows the jump.
#pragma once

#include <cstdint>

namespace script {

enum ScriptOpcode : int32_t {
  SCMD_NULL = 0,       // invalid
  SCMD_ADD = 1,        // $add r, n        reg[r] += n; stack check
  SCMD_SUB = 2,        // $sub r, n        reg[r] -= n
  SCMD_REGTOREG = 3,   // $$mov r1, r2     reg[r2] = reg[r1]
  SCMD_WRITELIT = 4,   // memwritelit n, v lowest n (1..4) bytes of v to [mar]
  SCMD_RET = 5,        // ret              pop the return index; 0 ends the run
  SCMD_LITTOREG = 6,   // $mov r, n        reg[r] = n
  SCMD_MEMREAD = 7,    // $memread r       reg[r] = int32 [mar]
  SCMD_MEMWRITE = 8,   // $memwrite r      int32 [mar] = reg[r]
  SCMD_MULREG = 9,     // $$mul r1, r2     reg[r1] *= reg[r2]
  SCMD_DIVREG = 10,    // $$div r1, r2     reg[r1] /= reg[r2] (0 is an error)
  SCMD_ADDREG = 11,    // $$add r1, r2
  SCMD_SUBREG = 12,    // $$sub r1, r2
  SCMD_BITAND = 13,    // $$bit_and r1, r2
  SCMD_BITOR = 14,     // $$bit_or r1, r2
  SCMD_ISEQUAL = 15,   // $$cmp r1, r2     reg[r1] = reg[r1] == reg[r2]
  SCMD_NOTEQUAL = 16,  // $$ncmp r1, r2
  SCMD_GREATER = 17,   // $$gt r1, r2      signed
  SCMD_LESSTHAN = 18,  // $$lt r1, r2
  SCMD_GTE = 19,       // $$gte r1, r2
  SCMD_LTE = 20,       // $$lte r1, r2
  SCMD_AND = 21,       // $$and r1, r2     logical
  SCMD_OR = 22,        // $$or r1, r2      logical
  SCMD_CALL = 23,      // $call r          script-internal call
  SCMD_MEMREADB = 24,  // $memread.b r     zero-extended byte
  SCMD_MEMREADW = 25,  // $memread.w r     sign-extended 16 bits
  SCMD_MEMWRITEB = 26, // $memwrite.b r
  SCMD_MEMWRITEW = 27, // $memwrite.w r
  SCMD_JZ = 28,        // jz n             if ax == 0: jump
  SCMD_PUSHREG = 29,   // $push r          [sp] = reg[r]; sp += 4; stack check
  SCMD_POPREG = 30,    // $pop r           sp -= 4; reg[r] = [sp]
  SCMD_JMP = 31,       // jmp n            backward jumps feed the hang detector
  SCMD_MUL = 32,       // $mul r, n
  SCMD_CALLEXT = 33,   // $farcall r       call the engine function reg[r]
  SCMD_PUSHREAL = 34,  // $farpush r       append reg[r] to the pending arguments
  SCMD_SUBREALSTACK = 35,  // farsubsp n   drop n pending arguments
  SCMD_LINENUM = 36,   // sourceline n
  SCMD_CALLAS = 37,    // $callscr r       call another instance's function
  SCMD_THISBASE = 38,  // thisaddr n
  SCMD_NUMFUNCARGS = 39,  // setfuncargs n
  SCMD_MODREG = 40,    // $$mod r1, r2
  SCMD_XORREG = 41,    // $$xor r1, r2
  SCMD_NOTREG = 42,    // $not r
  SCMD_SHIFTLEFT = 43,   // $$shl r1, r2   by reg[r2] mod 32
  SCMD_SHIFTRIGHT = 44,  // $$shr r1, r2   arithmetic
};

constexpr int kScriptOpcodeCount = 45;
constexpr int kScriptRegisterCount = 6;

enum ScriptRegister : int32_t { SREG_NULL = 0, SREG_SP = 1, SREG_MAR = 2, SREG_AX = 3, SREG_BX = 4, SREG_CX = 5 };

enum class OperandKind : uint8_t { None, Register, Literal, Jump };

struct OpcodeInfo {
  const char* mnemonic;
  int operands;
  OperandKind kind[2];
};

extern const OpcodeInfo kScriptOpcodes[kScriptOpcodeCount];
extern const char* const kScriptRegisterNames[kScriptRegisterCount];

inline bool script_opcode_valid(int32_t op) { return op > 0 && op < kScriptOpcodeCount; }

}  // namespace script
