/*
 * Holds the data that turns an instruction code or register number into its name and operand
 * kinds, looked up by plain indexing.
 */
#include "script/opcodes.h"

namespace script {

namespace {
constexpr OperandKind N = OperandKind::None;
constexpr OperandKind R = OperandKind::Register;
constexpr OperandKind L = OperandKind::Literal;
constexpr OperandKind J = OperandKind::Jump;
}  // namespace

// The position is the code, so the order must follow ScriptOpcode: entry 28 is "jz" with one jump
// operand, matching SCMD_JZ. Entry 0 is not a valid opcode but has to stay to keep the others in
// place. The count gives how many kinds are used; the rest are N.
const OpcodeInfo kScriptOpcodes[kScriptOpcodeCount] = {
    {"NULL", 0, {N, N}},        {"$add", 2, {R, L}},         {"$sub", 2, {R, L}},
    {"$$mov", 2, {R, R}},       {"memwritelit", 2, {L, L}},  {"ret", 0, {N, N}},
    {"$mov", 2, {R, L}},        {"$memread", 1, {R, N}},     {"$memwrite", 1, {R, N}},
    {"$$mul", 2, {R, R}},       {"$$div", 2, {R, R}},        {"$$add", 2, {R, R}},
    {"$$sub", 2, {R, R}},       {"$$bit_and", 2, {R, R}},    {"$$bit_or", 2, {R, R}},
    {"$$cmp", 2, {R, R}},       {"$$ncmp", 2, {R, R}},       {"$$gt", 2, {R, R}},
    {"$$lt", 2, {R, R}},        {"$$gte", 2, {R, R}},        {"$$lte", 2, {R, R}},
    {"$$and", 2, {R, R}},       {"$$or", 2, {R, R}},         {"$call", 1, {R, N}},
    {"$memread.b", 1, {R, N}},  {"$memread.w", 1, {R, N}},   {"$memwrite.b", 1, {R, N}},
    {"$memwrite.w", 1, {R, N}}, {"jz", 1, {J, N}},           {"$push", 1, {R, N}},
    {"$pop", 1, {R, N}},        {"jmp", 1, {J, N}},          {"$mul", 2, {R, L}},
    {"$farcall", 1, {R, N}},    {"$farpush", 1, {R, N}},     {"farsubsp", 1, {L, N}},
    {"sourceline", 1, {L, N}},  {"$callscr", 1, {R, N}},     {"thisaddr", 1, {L, N}},
    {"setfuncargs", 1, {L, N}}, {"$$mod", 2, {R, R}},        {"$$xor", 2, {R, R}},
    {"$not", 1, {R, N}},        {"$$shl", 2, {R, R}},        {"$$shr", 2, {R, R}},
};

// Indexed by ScriptRegister, so "ax" must stay at 3.
const char* const kScriptRegisterNames[kScriptRegisterCount] = {"null", "sp", "mar", "ax", "bx", "cx"};

}  // namespace script
