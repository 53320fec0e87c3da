// A small assembler for the script machine, and a disassembler beside it.
// Tests write their scripts in this text form and get "SCOM" bytes.
//
//   ; a comment                         labels end in ":"; one namespace
//   .data                               global data
//   count:  .int 1, -2, 0x30            int32 words
//           .byte 1, 2                  bytes
//           .zero 16                    zero bytes
//           .ptr count+4                a data pointer (type-5 fixup)
//           .ascii "ab" / .asciz "ab"   text (the latter with its NUL)
//   .strings                            string literals
//   hello:  .asciz "hi\n"
//   .code
//   .func main$1                        a code label "main" exported as "main$1"
//           sourceline 3                every mnemonic of the opcode table
//           $mov bx, @data count+4      data address (type-1 fixup)
//           $mov bx, @str hello         string address (type 3)
//           $mov bx, @stack 8           stack address (type 6)
//           $mov bx, @code main         code index (type 2)
//           $mov ax, @import Display    import number (type 4)
//           jz done                     jumps take a label or a raw distance
//           farcall Display, ax, bx     push bx, push ax, setfuncargs 2,
//                                       $mov ax, @import, $farcall ax, farsubsp 2
//           call main [, reg]           $mov reg (ax), @code main; $call reg
//           arg 0, bx                   bx = argument 0 at function entry
//   .import Name / .import ""           an import slot in order ("" empty)
//   .export name label                  export a code (kind 1) or data label
//   .var name                           export the data label "name" (kind 2)
// Escape hatches for malformed files: registers r0..r99, ".word" raw code
// words, ".fixup type, position", ".exportraw name, word", ".version n",
// ".signature "XXXX"", ".endmarker n", ".force fixups|imports|exports n"
// (the stored count), ".truncate n" (cut the file to n bytes).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/scom_writer.h"

namespace testkit {

class AsmError : public std::runtime_error {
 public:
  explicit AsmError(const std::string& what) : std::runtime_error(what) {}
};

enum class Section { Data, Strings, Code };

struct AsmLabel {
  Section section;
  int32_t offset;  // bytes for data and strings, a word index for code
};

struct Assembly {
  ScomImage image;
  std::map<std::string, AsmLabel> labels;
  std::optional<std::string> signature;
  std::optional<size_t> truncate;
  std::optional<int32_t> forced_fixups, forced_imports, forced_exports;

  // The offset of a label (throws when there is none).
  int32_t label(const std::string& name) const;
  // The file, with the escape hatches applied.
  std::vector<uint8_t> bytes() const;
};

// Throws AsmError("line N: ...") on a mistake in the source.
Assembly assemble(const std::string& source);
inline std::vector<uint8_t> assemble_scom(const std::string& source) { return assemble(source).bytes(); }

// The code words as assembler text: labels "L<index>" at jump targets, words
// that are no instruction as ".word". Fixups are not shown.
std::string disassemble(const std::vector<int32_t>& code);

}  // namespace testkit
