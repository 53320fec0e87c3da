#include "script/stats_export.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "platform/files.h"
#include "qav_keys.h"

namespace script {

namespace {

constexpr int kImportWords = 43;      // words 1..43 of the work record
constexpr int kImportNameMax = 49;    // characters of line 1
constexpr int kImportLineMax = 100;   // characters of line 2
constexpr int kExportWords = 48;      // words 1..48 written

// One line up to its line feed: false when the file ends first or the line
// has more than `max` characters.
bool read_line(FILE* f, std::string& line, size_t max) {
  line.clear();
  for (;;) {
    const int c = std::fgetc(f);
    if (c == EOF) return false;
    if (c == '\n') return true;
    if (line.size() == max) return false;
    line.push_back(static_cast<char>(c));
  }
}

// A digit of line 2: a blank counts as 0, any other character but a decimal
// digit as its code less 87 ("a" to "f" give 10 to 15). A line cut short
// reads as blanks.
int hex_digit(const std::string& line, size_t at) {
  if (at >= line.size()) return 0;
  const unsigned char c = static_cast<unsigned char>(line[at]);
  if (c == ' ') return 0;
  if (c >= '0' && c <= '9') return c - '0';
  return c - 87;
}

bool access_granted(const ScriptString& access) { return std::strcmp(access.text, qav_keys::kStatsAccess) == 0; }

}  // namespace

int32_t ZRImport(ScriptString file_name, ScriptString access) {
  if (!access_granted(access)) return 0;
  std::string path = file_name.text;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.empty() || (path.size() >= 2 && path[1] == ':')) return 0;
  FILE* f = platform::open_ci(path, "rb");
  if (f == nullptr) return 0;
  std::string name, digits;
  const bool read = read_line(f, name, kImportNameMax) && read_line(f, digits, kImportLineMax);
  std::fclose(f);
  if (!read) return 0;

  int w[kImportWords + 1];
  w[0] = qav_keys::kStatsChainStart;
  for (int i = 1; i <= kImportWords; i++) {
    const size_t at = static_cast<size_t>(i - 1) * 2;
    w[i] = hex_digit(digits, at) * 16 + hex_digit(digits, at + 1);
  }
  for (int i = kImportWords; i >= 1; i--) w[i] ^= w[i - 1] & 0x7f;
  int sum1 = qav_keys::kStatsImportSums[0], sum2 = qav_keys::kStatsImportSums[1];
  for (int i = 1; i <= 35; i += 2) sum1 += (w[i] &= 0x7f);
  for (int i = 2; i <= 34; i += 2) sum2 += (w[i] &= 0x7f);
  sum1 &= 0x7f;
  sum2 &= 0x7f;

  // Words 0..42 fill the record's 40 words and run on into the first bytes
  // of the name, which the name then covers.
  ZrStats& zr = script_record_at<ZrStats>(kZrStatsRecordAddress);
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&zr);
  for (int i = 0; i < kImportWords; i++) {
    const int16_t v = static_cast<int16_t>(w[i]);
    std::memcpy(bytes + i * 2, &v, 2);
  }
  if (zr.words[38] != sum1 || zr.words[39] != sum2) return 0;
  zr.words[36] = static_cast<int16_t>((3 * zr.words[7] + zr.words[10]) / 4);
  zr.words[2] = static_cast<int16_t>(zr.words[2] * 100 + zr.words[3]);
  if (zr.words[5] & 0x40) zr.words[4] = static_cast<int16_t>(zr.words[4] + 256);
  std::memset(zr.name, 0, sizeof zr.name);
  std::memcpy(zr.name, name.data(), name.size());
  return 1;
}

int32_t ZR2Export(ScriptString file_name, ScriptString access) {
  if (!access_granted(access)) return 0;
  // The export is written into the game's folder only.
  if (!platform::is_plain_name(file_name.text)) {
    base::debug_warning("ZR2Export: '%s' is not a file name in the game's folder", file_name.text);
    return 0;
  }
  Zr2Stats& zr = script_record_at<Zr2Stats>(kZr2StatsRecordAddress);
  int16_t* w = zr.words;
  w[0] = static_cast<int16_t>(qav_keys::kStatsChainStart);
  const int fixed[6] = {41, 42, 45, 46, 47, 48};
  for (int k = 0; k < 6; k++) w[fixed[k]] = static_cast<int16_t>(qav_keys::kStatsExportWords[k]);
  FILE* f = platform::open_ci(file_name.text, "wb");
  if (f == nullptr) return 0;
  std::fwrite(zr.name, 1, strnlen(zr.name, sizeof zr.name), f);
  std::fputc('\n', f);
  int sum1 = qav_keys::kStatsExportSums[0], sum2 = qav_keys::kStatsExportSums[1];
  for (int i = 1; i <= 39; i += 2) sum1 += (w[i] = static_cast<int16_t>(w[i] & 0xff));
  for (int i = 2; i <= 40; i += 2) sum2 += (w[i] = static_cast<int16_t>(w[i] & 0xff));
  w[43] = static_cast<int16_t>(sum1 & 0xff);
  w[44] = static_cast<int16_t>(sum2 & 0xff);
  for (int i = 1; i <= kExportWords; i++) w[i] = static_cast<int16_t>((w[i] & 0xff) ^ w[i - 1]);
  for (int i = 1; i <= kExportWords; i++) std::fprintf(f, "%2x", static_cast<unsigned>(static_cast<uint16_t>(w[i])));
  std::fputc('\n', f);
  const bool ok = std::fclose(f) == 0;
  return ok ? 1 : 0;
}

}  // namespace script
