/*
 * Translates assembly text into the image of a compiled script, and code words back into text.
 * assemble() feeds each source line to a one-use Assembler, which appends words or bytes to the
 * current section and notes in refs_ each place that depends on a label; after the last line
 * resolve() fills those places in, so labels may be used before they are defined.
 * Assembly::bytes() then serialises the image and applies the forced counts and the cut to the
 * finished bytes. disassemble() needs only the code words and makes two passes, one to find jump
 * targets and one to write lines.
 */
#include "testkit/assembler.h"

#include <cctype>
#include <cstring>
#include <set>
#include <sstream>

#include "data/stream.h"
#include "script/opcodes.h"

namespace testkit {

namespace {

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) a++;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) b--;
  return s.substr(a, b - a);
}

// Splits on commas outside quotes.
std::vector<std::string> split_operands(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); i++) {
    char c = s[i];
    if (c == '"' && (i == 0 || s[i - 1] != '\\')) quoted = !quoted;
    if (c == ',' && !quoted) {
      out.push_back(trim(cur));
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  // Text with no operands gives an empty list, while a comma at the end gives an empty last
  // operand: "a," becomes "a" and "".
  if (!trim(cur).empty() || !out.empty()) out.push_back(trim(cur));
  return out;
}

std::string strip_comment(const std::string& s) {
  bool quoted = false;
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] == '"' && (i == 0 || s[i - 1] != '\\')) quoted = !quoted;
    if (s[i] == ';' && !quoted) return s.substr(0, i);
  }
  return s;
}

bool is_ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.'; }

// Good for one source only: run() moves out_ away, and section_, refs_ and line_ carry over from
// line to line.
class Assembler {
 public:
  Assembly run(const std::string& source) {
    std::istringstream in(source);
    std::string raw;
    while (std::getline(in, raw)) {
      line_++;
      line(trim(strip_comment(raw)));
    }
    resolve();
    return std::move(out_);
  }

 private:
  // A place that holds zero until resolve(). The line is kept for messages, because line_ has
  // moved on to the last source line by then.
  struct Ref {
    enum Kind { Jump, CodeIndex, DataAddress, StringAddress, DataPointer, ExportLabel } kind;
    size_t at;  // code word index, data byte offset or export index
    std::string label;
    int32_t addend;
    int line;
  };

  [[noreturn]] void error(const std::string& what) const {
    throw AsmError("line " + std::to_string(line_) + ": " + what);
  }

  void line(const std::string& text) {
    if (text.empty()) return;
    // A label: an identifier followed by ':' at the start.
    size_t i = 0;
    while (i < text.size() && is_ident_char(text[i])) i++;
    if (i > 0 && i < text.size() && text[i] == ':') {
      define(text.substr(0, i));
      // The rest is treated as a line of its own, so "a: b: .int 5" gives both labels the same
      // offset.
      line(trim(text.substr(i + 1)));
      return;
    }
    size_t sp = text.find_first_of(" \t");
    std::string word = text.substr(0, sp);
    std::string rest = sp == std::string::npos ? "" : trim(text.substr(sp));
    if (word[0] == '.') {
      directive(word, rest);
    } else {
      if (section_ != Section::Code) error("instruction outside .code");
      instruction(word, split_operands(rest));
    }
  }

  // Labels of all three sections share one set of names. The offset counts words in code but bytes
  // in data and strings.
  void define(const std::string& name) {
    if (out_.labels.count(name)) error("label '" + name + "' defined twice");
    int32_t off = section_ == Section::Code ? static_cast<int32_t>(img().code.size())
                  : section_ == Section::Data ? static_cast<int32_t>(img().global_data.size())
                                              : static_cast<int32_t>(img().strings.size());
    out_.labels[name] = {section_, off};
  }

  ScomImage& img() { return out_.image; }

  int64_t number(const std::string& s) const {
    if (s.empty()) error("number expected");
    if (s.size() == 3 && s[0] == '\'' && s[2] == '\'') return static_cast<unsigned char>(s[1]);
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end != 0) {
      // Unsigned hex words above 0x7fffffff.
      unsigned long long u = std::strtoull(s.c_str(), &end, 0);
      if (*end != 0) error("bad number '" + s + "'");
      return static_cast<int64_t>(u);
    }
    return v;
  }

  // Keeps the low 32 bits, so 0xffffffff and -1 give the same word.
  int32_t number32(const std::string& s) const { return static_cast<int32_t>(static_cast<uint32_t>(number(s))); }

  std::string text_literal(const std::string& s) const {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') error("quoted text expected");
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); i++) {
      char c = s[i];
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      // The character after a backslash must come before the closing quote, or text ending in a
      // lone backslash would take that quote as its escape.
      if (++i + 1 > s.size() - 1) error("bad escape");
      char e = s[i];
      switch (e) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case '0': out.push_back('\0'); break;
        case '\\': out.push_back('\\'); break;
        case '"': out.push_back('"'); break;
        case 'x': {
          if (i + 2 >= s.size()) error("bad escape");
          out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
          i += 2;
          break;
        }
        default: error(std::string("unknown escape \\") + e);
      }
    }
    return out;
  }

  // "label+4" or "label-4" or "label".
  std::pair<std::string, int32_t> label_ref(const std::string& s) const {
    // The search starts at 1 so that a sign in first place stays part of the name. The sign goes
    // to number32() with its digits: tab-4 gives tab and -4, and a space between sign and digits
    // is an error.
    size_t p = s.find_first_of("+-", 1);
    if (p == std::string::npos) return {trim(s), 0};
    return {trim(s.substr(0, p)), number32(trim(s.substr(p)))};
  }

  void emit_data(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    if (section_ == Section::Data) {
      img().global_data.insert(img().global_data.end(), b, b + n);
    } else if (section_ == Section::Strings) {
      img().strings.insert(img().strings.end(), b, b + n);
    } else {
      error("data directive inside .code");
    }
  }

  // Repeated names share one slot, so two calls of the same function refer to one import; an empty
  // name gets a new slot each time.
  int import_slot(const std::string& name) {
    auto& imps = img().imports;
    for (size_t i = 0; i < imps.size(); i++) {
      if (imps[i] == name && !name.empty()) return static_cast<int>(i);
    }
    imps.push_back(name);
    return static_cast<int>(imps.size() - 1);
  }

  void directive(const std::string& d, const std::string& rest) {
    auto ops = split_operands(rest);
    if (d == ".data") {
      section_ = Section::Data;
    } else if (d == ".strings") {
      section_ = Section::Strings;
    } else if (d == ".code") {
      section_ = Section::Code;
    } else if (d == ".int") {
      for (const auto& o : ops) {
        int32_t v = number32(o);
        emit_data(&v, 4);
      }
    } else if (d == ".byte") {
      for (const auto& o : ops) {
        uint8_t v = static_cast<uint8_t>(number(o));
        emit_data(&v, 1);
      }
    } else if (d == ".zero") {
      std::vector<uint8_t> z(static_cast<size_t>(number(rest)), 0);
      emit_data(z.data(), z.size());
    } else if (d == ".ascii" || d == ".asciz") {
      std::string t = text_literal(rest);
      if (d == ".asciz") t.push_back('\0');
      emit_data(t.data(), t.size());
    } else if (d == ".ptr") {
      if (section_ != Section::Data) error(".ptr outside .data");
      auto r = label_ref(rest);
      // Taken before the bytes are added, so it is the pointer's own offset: after 8 bytes of data
      // the slot is bytes 8 to 11. It holds zero until resolve() writes the target.
      size_t at = img().global_data.size();
      refs_.push_back({Ref::DataPointer, at, r.first, r.second, line_});
      img().fixups.push_back({5, static_cast<int32_t>(at)});
      int32_t zero = 0;
      emit_data(&zero, 4);
    } else if (d == ".word") {
      if (section_ != Section::Code) error(".word outside .code");
      for (const auto& o : ops) img().code.push_back(number32(o));
    } else if (d == ".fixup") {
      if (ops.size() != 2) error(".fixup takes a type and a position");
      img().fixups.push_back({static_cast<uint8_t>(number(ops[0])), number32(ops[1])});
    } else if (d == ".import") {
      std::string name = rest;
      if (!name.empty() && name.front() == '"') name = text_literal(name);
      if (name.empty()) {
        img().imports.push_back("");
      } else {
        import_slot(name);
      }
    } else if (d == ".func") {
      if (section_ != Section::Code) error(".func outside .code");
      // The label ends at the first '$' but the export keeps the whole name: .func add$2 defines
      // add and exports add$2.
      std::string label = rest.substr(0, rest.find('$'));
      define(label);
      export_label(rest, label);
    } else if (d == ".export") {
      size_t sp = rest.find_first_of(" \t");
      if (sp == std::string::npos) error(".export takes a name and a label");
      export_label(rest.substr(0, sp), trim(rest.substr(sp)));
    } else if (d == ".var") {
      export_label(rest, rest);
    } else if (d == ".exportraw") {
      if (ops.size() != 2) error(".exportraw takes a name and a word");
      img().exports.push_back({ops[0], static_cast<uint32_t>(number(ops[1]))});
    } else if (d == ".version") {
      img().version = number32(rest);
    } else if (d == ".endmarker") {
      img().end_marker = static_cast<uint32_t>(number(rest));
    } else if (d == ".signature") {
      out_.signature = text_literal(rest);
    } else if (d == ".truncate") {
      out_.truncate = static_cast<size_t>(number(rest));
    } else if (d == ".force") {
      if (ops.size() != 1) error(".force takes a block and a count");
      size_t sp = rest.find_first_of(" \t");
      std::string what = rest.substr(0, sp);
      int32_t n = number32(trim(rest.substr(sp)));
      if (what == "fixups") {
        out_.forced_fixups = n;
      } else if (what == "imports") {
        out_.forced_imports = n;
      } else if (what == "exports") {
        out_.forced_exports = n;
      } else {
        error("unknown count '" + what + "'");
      }
    } else {
      error("unknown directive " + d);
    }
  }

  void export_label(const std::string& name, const std::string& label) {
    // The index must be read before the push below, which creates that entry; its word stays zero
    // until resolve().
    refs_.push_back({Ref::ExportLabel, img().exports.size(), label, 0, line_});
    img().exports.push_back({name, 0});
  }

  int reg(const std::string& s) const {
    for (int r = 0; r < script::kScriptRegisterCount; r++) {
      if (s == script::kScriptRegisterNames[r]) return r;
    }
    // An r with a number reaches registers that have no name: r42 gives 42 even when the table has
    // no such entry.
    if (s.size() >= 2 && s[0] == 'r' && std::isdigit(static_cast<unsigned char>(s[1]))) return number32(s.substr(1));
    error("register expected, found '" + s + "'");
  }

  void code(int32_t w) { img().code.push_back(w); }
  size_t here() const { return out_.image.code.size(); }

  // A literal operand, with the fixup it needs.
  void literal(const std::string& s) {
    // The operand's own word index, read before code() appends it; both the fixup and the later
    // patch point there.
    size_t at = here();
    if (s.rfind("@data", 0) == 0 || s.rfind("@str", 0) == 0) {
      bool data = s.rfind("@data", 0) == 0;
      auto r = label_ref(trim(s.substr(data ? 5 : 4)));
      refs_.push_back({data ? Ref::DataAddress : Ref::StringAddress, at, r.first, r.second, line_});
      img().fixups.push_back({static_cast<uint8_t>(data ? 1 : 3), static_cast<int32_t>(at)});
      code(0);
    } else if (s.rfind("@stack", 0) == 0) {
      std::string n = trim(s.substr(6));
      img().fixups.push_back({6, static_cast<int32_t>(at)});
      code(n.empty() ? 0 : number32(n));
    } else if (s.rfind("@code", 0) == 0) {
      auto r = label_ref(trim(s.substr(5)));
      refs_.push_back({Ref::CodeIndex, at, r.first, r.second, line_});
      img().fixups.push_back({2, static_cast<int32_t>(at)});
      code(0);
    } else if (s.rfind("@import", 0) == 0) {
      img().fixups.push_back({4, static_cast<int32_t>(at)});
      code(import_slot(trim(s.substr(7))));
    } else {
      code(number32(s));
    }
  }

  void jump_target(const std::string& s) {
    // A number is the finished distance and goes in unchanged; a label waits for resolve() to work
    // the distance out.
    if (!s.empty() && (std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '-')) {
      code(number32(s));
      return;
    }
    refs_.push_back({Ref::Jump, here(), s, 0, line_});
    code(0);
  }

  void op(const char* mnemonic, const std::vector<std::string>& ops) { instruction(mnemonic, ops); }

  void instruction(const std::string& m, const std::vector<std::string>& ops) {
    if (m == "farcall") {
      if (ops.empty()) error("farcall needs a function name");
      // For farcall f, a, b this emits $farpush b, $farpush a, setfuncargs 2, $mov ax with f's
      // import slot, $farcall ax and farsubsp 2. Arguments go from last to first, and ax is loaded
      // after them, overwriting what it held.
      int n = static_cast<int>(ops.size()) - 1;
      for (int k = n; k >= 1; k--) op("$farpush", {ops[static_cast<size_t>(k)]});
      op("setfuncargs", {std::to_string(n)});
      op("$mov", {"ax", "@import " + ops[0]});
      op("$farcall", {"ax"});
      op("farsubsp", {std::to_string(n)});
      return;
    }
    if (m == "call") {
      if (ops.empty() || ops.size() > 2) error("call takes a label and an optional register");
      std::string r = ops.size() == 2 ? ops[1] : "ax";
      op("$mov", {r, "@code " + ops[0]});
      op("$call", {r});
      return;
    }
    if (m == "arg") {
      if (ops.size() != 2) error("arg takes a number and a register");
      op("$$mov", {"sp", "mar"});
      // The distance is 4 * (number + 2): 8 for argument 0, 12 for argument 1. mar is overwritten
      // on the way.
      op("$sub", {"mar", std::to_string(4 * (number(ops[0]) + 2))});
      op("$memread", {ops[1]});
      return;
    }
    int code_num = -1;
    // Entry 0 is never matched, and since the search runs to the end, the highest number wins if
    // two opcodes share a mnemonic.
    for (int c = 1; c < script::kScriptOpcodeCount; c++) {
      if (m == script::kScriptOpcodes[c].mnemonic) code_num = c;
    }
    if (code_num < 0) error("unknown mnemonic '" + m + "'");
    const script::OpcodeInfo& info = script::kScriptOpcodes[code_num];
    if (static_cast<int>(ops.size()) != info.operands) {
      error(m + " takes " + std::to_string(info.operands) + " operands");
    }
    code(code_num);
    for (int k = 0; k < info.operands; k++) {
      const std::string& o = ops[static_cast<size_t>(k)];
      switch (info.kind[k]) {
        case script::OperandKind::Register: code(reg(o)); break;
        case script::OperandKind::Literal: literal(o); break;
        case script::OperandKind::Jump: jump_target(o); break;
        case script::OperandKind::None: break;
      }
    }
  }

  const AsmLabel& find(const Ref& r) const {
    auto it = out_.labels.find(r.label);
    if (it == out_.labels.end()) {
      throw AsmError("line " + std::to_string(r.line) + ": unknown label '" + r.label + "'");
    }
    return it->second;
  }

  void expect(const Ref& r, const AsmLabel& l, Section s, const char* what) const {
    if (l.section != s) throw AsmError("line " + std::to_string(r.line) + ": '" + r.label + "' is not " + what);
  }

  // Runs after the last line, when code and data have stopped growing and the set of labels is
  // complete.
  void resolve() {
    for (const Ref& r : refs_) {
      const AsmLabel& l = find(r);
      switch (r.kind) {
        case Ref::Jump:
          expect(r, l, Section::Code, "a code label");
          // Distances count from the word after the operand, so an operand at word 6 aiming at
          // word 10 gets 10 - 7 = 3, and one aiming at word 2 gets -5.
          img().code[r.at] = l.offset - static_cast<int32_t>(r.at + 1);
          break;
        case Ref::CodeIndex:
          expect(r, l, Section::Code, "a code label");
          img().code[r.at] = l.offset + r.addend;
          break;
        case Ref::DataAddress:
          expect(r, l, Section::Data, "a data label");
          img().code[r.at] = l.offset + r.addend;
          break;
        case Ref::StringAddress:
          expect(r, l, Section::Strings, "a string label");
          img().code[r.at] = l.offset + r.addend;
          break;
        case Ref::DataPointer: {
          expect(r, l, Section::Data, "a data label");
          int32_t v = l.offset + r.addend;
          // Copied bytewise because a .byte before the pointer can leave it at an offset that is
          // not a multiple of 4.
          std::memcpy(img().global_data.data() + r.at, &v, 4);
          break;
        }
        case Ref::ExportLabel: {
          if (l.section == Section::Strings) {
            throw AsmError("line " + std::to_string(r.line) + ": a string cannot be exported");
          }
          uint32_t kind = l.section == Section::Code ? 1 : 2;
          // The top byte is the kind, 1 for code and 2 for data, over a 24-bit offset: word 16 of
          // code gives 0x01000010.
          img().exports[r.at].second = kind << 24 | (static_cast<uint32_t>(l.offset) & 0xffffff);
          break;
        }
      }
    }
  }

  Assembly out_;
  Section section_ = Section::Code;
  std::vector<Ref> refs_;
  int line_ = 0;
};

void patch_i32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  if (at + 4 > b.size()) return;
  std::memcpy(b.data() + at, &v, 4);
}

}  // namespace

int32_t Assembly::label(const std::string& name) const {
  auto it = labels.find(name);
  if (it == labels.end()) throw AsmError("unknown label '" + name + "'");
  return it->second.offset;
}

std::vector<uint8_t> Assembly::bytes() const {
  std::vector<uint8_t> b = write_compiled_script(image);
  if (signature) {
    for (size_t i = 0; i < 4 && i < signature->size(); i++) b[i] = static_cast<uint8_t>((*signature)[i]);
  }
  // These positions repeat the layout of the written file, so they must change with
  // write_compiled_script(). After 20 bytes come data, code at 4 bytes a word and strings: 8 data
  // bytes, 3 words and 5 string bytes put the fixup count at 20 + 8 + 12 + 5 = 45. Two fixups of 5
  // bytes each put the import count at 45 + 4 + 10 = 59.
  size_t fixup_count_at = 20 + image.global_data.size() + 4 * image.code.size() + image.strings.size();
  size_t import_count_at = fixup_count_at + 4 + 5 * image.fixups.size();
  size_t export_count_at = import_count_at + 4;
  // Each import name takes its length plus one byte, so in that example a single import abc moves
  // the export count from 63 to 67.
  for (const auto& i : image.imports) export_count_at += i.size() + 1;
  if (forced_fixups) patch_i32(b, fixup_count_at, *forced_fixups);
  if (forced_imports) patch_i32(b, import_count_at, *forced_imports);
  if (forced_exports) patch_i32(b, export_count_at, *forced_exports);
  // Cut last, because patch_i32() would skip a count that lies past the cut; a length beyond the
  // end changes nothing.
  if (truncate && *truncate < b.size()) b.resize(*truncate);
  return b;
}

Assembly assemble(const std::string& source) { return Assembler().run(source); }

namespace {

// True when the words at i form one instruction the assembler can write back.
bool whole_instruction(const std::vector<int32_t>& code, size_t i) {
  int32_t op = code[i];
  if (!script::script_opcode_valid(op)) return false;
  int n = script::kScriptOpcodes[op].operands;
  // The last operand sits at i + n, which must be below the size: with 5 words, a two-operand
  // opcode at 3 would need word 5 and is refused.
  if (i + static_cast<size_t>(n) >= code.size()) return false;
  for (int k = 0; k < n; k++) {
    int32_t v = code[i + 1 + static_cast<size_t>(k)];
    // A negative register has no spelling that reg() reads back.
    if (script::kScriptOpcodes[op].kind[k] == script::OperandKind::Register && (v < 0 || v > 99)) return false;
  }
  return true;
}

}  // namespace

std::string disassemble(const std::vector<int32_t>& code) {
  // First pass: where each instruction starts, and the jump targets.
  std::set<int64_t> starts, jumps;
  for (size_t i = 0; i < code.size();) {
    // Words written as .word count as starts too, since they get a line of their own and can carry
    // a label.
    starts.insert(static_cast<int64_t>(i));
    int32_t op = code[i];
    if (!whole_instruction(code, i)) {
      i++;
      continue;
    }
    int n = script::kScriptOpcodes[op].operands;
    if (script::kScriptOpcodes[op].kind[0] == script::OperandKind::Jump) {
      // The reverse of resolve(): the operand is at i + 1, so the distance counts from i + 2; at i
      // = 5 a distance of 3 means word 10. The 64-bit sum keeps extreme distances from
      // overflowing.
      int64_t t = static_cast<int64_t>(i) + 2 + code[i + 1];
      jumps.insert(t);
    }
    i += 1 + static_cast<size_t>(n);
  }
  // Only a target where an instruction starts can carry a label.
  std::set<int64_t> targets;
  for (int64_t t : jumps) {
    if (starts.count(t)) targets.insert(t);
  }
  std::ostringstream out;
  out << ".code\n";
  // Must step exactly as the first pass did, or the label positions would no longer fall on line
  // starts.
  for (size_t i = 0; i < code.size();) {
    if (targets.count(static_cast<int64_t>(i))) out << "L" << i << ":\n";
    int32_t op = code[i];
    if (!whole_instruction(code, i)) {
      out << "  .word " << op << "\n";
      i++;
      continue;
    }
    const script::OpcodeInfo& info = script::kScriptOpcodes[op];
    int n = info.operands;
    out << "  " << info.mnemonic;
    for (int k = 0; k < n; k++) {
      int32_t v = code[i + 1 + static_cast<size_t>(k)];
      out << (k == 0 ? " " : ", ");
      if (info.kind[k] == script::OperandKind::Register) {
        if (v < script::kScriptRegisterCount) {
          out << script::kScriptRegisterNames[v];
        } else {
          out << "r" << v;
        }
      } else if (info.kind[k] == script::OperandKind::Jump) {
        int64_t t = static_cast<int64_t>(i) + 2 + v;
        if (targets.count(t)) {
          out << "L" << t;
        } else {
          // A target inside an instruction or outside the code, its very end included, has no
          // label, so the bare distance is written; jump_target() takes it as it is.
          out << v;
        }
      } else {
        // Literals come out as plain numbers because code words alone do not tell which had
        // fixups; assembling the text again therefore adds none.
        out << v;
      }
    }
    out << "\n";
    i += 1 + static_cast<size_t>(n);
  }
  return out.str();
}

}  // namespace testkit
