/*
 * Checks ZRImport, which decodes a text file into one script record, and ZR2Export, which writes
 * another record out as chained hex text. The fixture clears both records, moves into a temporary
 * folder and fills a table of words; import() writes the given bytes to a file there and runs the
 * import on it. Tests then read the records directly, or read the exported file back and undo its
 * chain by hand. The records outlive a single call, so what one call leaves in them is what the
 * next one starts from.
 */
#include "script/stats_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qav_keys.h"
#include "testkit/archive_writer.h"
#include "testkit/stats_writer.h"
#include "testkit/tempdir.h"

namespace {

using script::ScriptString;

ScriptString str(const char* s) { return ScriptString{0x2000000, s}; }

// Gives an empty string for a file that can't be opened as well as for an empty one, so a
// comparison with "" holds whether or not the file was created.
std::string read_all(const std::string& path) {
  std::string out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<char>(c));
    std::fclose(f);
  }
  return out;
}

class Stats : public ::testing::Test {
 protected:
  void SetUp() override {
    // The records sit at fixed script addresses, not in the fixture, so without clearing them a
    // test would start with the words and name of the one before.
    std::memset(&zr(), 0, sizeof(script::ZrStats));
    std::memset(&zr2(), 0, sizeof(script::Zr2Stats));
    // Each value stays below 128 and so fits in one byte: word 2 is 74, word 3 is 111 and word 4
    // is 148 % 128 = 20.
    for (int i = 1; i <= 43; i++) words[i] = (i * 37) % 128;
    words[5] = 0x41;  // the bit that adds 256 to word 4
  }
  static script::ZrStats& zr() { return script::script_record_at<script::ZrStats>(script::kZrStatsRecordAddress); }
  static script::Zr2Stats& zr2() { return script::script_record_at<script::Zr2Stats>(script::kZr2StatsRecordAddress); }
  int import(const std::string& bytes, const char* access = qav_keys::kStatsAccess) {
    testkit::write_file("stats.txt", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return script::ZRImport(str("stats.txt"), str(access));
  }
  testkit::TempDir dir;
  // Built from dir, so it has to be declared after it. Members are destroyed in reverse order, so
  // this one goes before the folder does.
  testkit::ScopedChdir in_dir{dir.path()};
  std::array<int, 44> words{};
};

TEST_F(Stats, ImportDecodesTheWordsAndDerivesTheirValues) {
  ASSERT_EQ(import(testkit::stats_import_file("Rowena", words)), 1);
  const script::ZrStats& r = zr();
  EXPECT_EQ(r.words[0], qav_keys::kStatsChainStart);
  for (int i : {1, 3, 6, 7, 10, 20, 35, 37}) EXPECT_EQ(r.words[i], words[i]) << i;
  // 74 * 100 + 111 = 7511. Only word 2 is replaced; word 3 keeps its decoded value.
  EXPECT_EQ(r.words[2], words[2] * 100 + words[3]);
  EXPECT_EQ(r.words[4], words[4] + 256);
  // The 52 from the file gives way to a weighted mean of words 7 and 10: (3 * 3 + 114) / 4 = 30 in
  // integer division.
  EXPECT_EQ(r.words[36], (3 * words[7] + words[10]) / 4);
  EXPECT_STREQ(r.name, "Rowena");
}

TEST_F(Stats, ImportRefusals) {
  const std::string good = testkit::stats_import_file("Rowena", words);
  // Each case takes a good file or its shape and breaks one rule, so a refusal points at that rule
  // alone.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no line feed at the end", good.substr(0, good.size() - 1)},
      {"a name of 50 characters", std::string(50, 'n') + good.substr(good.find('\n'))},
      {"a second line of 101 characters", "Rowena\n" + std::string(101, '0') + "\n"},
      {"only one line", "Rowena\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(import(c.bytes), 0) << c.what;
  EXPECT_EQ(script::ZRImport(str("missing.txt"), str(qav_keys::kStatsAccess)), 0);
  // A name of 49 characters is fine.
  EXPECT_EQ(import(testkit::stats_import_file(std::string(49, 'n'), words)), 1);
  EXPECT_EQ(std::string(zr().name), std::string(49, 'n'));
}

TEST_F(Stats, ImportWithWrongChecksumsLeavesTheDecodedWords) {
  EXPECT_EQ(import(testkit::stats_import_file("Rowena", words, false)), 0);
  // Decoding comes before the checksum verdict: the call returns 0, yet word 1 is already in the
  // record and word 2 holds the plain 74, not 7511.
  EXPECT_EQ(zr().words[1], words[1]);
  EXPECT_EQ(zr().words[2], words[2]);  // nothing derived
  // Words 40 to 42 of the work record run on into the first bytes of the name.
  EXPECT_EQ(zr().name[0], static_cast<char>(words[40]));
}

TEST_F(Stats, AWrongAccessStringTouchesNothing) {
  std::strcpy(zr2().name, "Ada");
  // A value above 255 makes a stray export visible: reducing it to its low byte would turn 300
  // into 44 and the memcmp below would fail.
  zr2().words[1] = 300;
  const script::Zr2Stats before2 = zr2();
  const script::ZrStats before = zr();
  EXPECT_EQ(import(testkit::stats_import_file("Rowena", words), "wrong/key"), 0);
  EXPECT_EQ(script::ZR2Export(str("out.txt"), str("wrong/key")), 0);
  EXPECT_EQ(std::memcmp(&before, &zr(), sizeof before), 0);
  EXPECT_EQ(std::memcmp(&before2, &zr2(), sizeof before2), 0);
  EXPECT_EQ(read_all("out.txt"), "");
}

// The export read back: undoing the chain gives the low bytes of the words,
// the checksums and the fixed words.
TEST_F(Stats, ExportWritesTheChainedWords) {
  std::strcpy(zr2().name, "Ada");
  for (int i = 1; i <= 40; i++) zr2().words[i] = static_cast<int16_t>(i * 300);
  ASSERT_EQ(script::ZR2Export(str("out.txt"), str(qav_keys::kStatsAccess)), 1);
  const std::string file = read_all("out.txt");
  ASSERT_EQ(file.size(), 4 + 96 + 1u);
  EXPECT_EQ(file.substr(0, 4), "Ada\n");
  EXPECT_EQ(file.back(), '\n');
  int stored[49];
  stored[0] = qav_keys::kStatsChainStart;
  // Word i is two hex digits at offset 4 + (i - 1) * 2, after the four bytes of the name line:
  // word 1 at 4, word 48 at 98.
  for (int i = 1; i <= 48; i++) stored[i] = std::stoi(file.substr(4 + (i - 1) * 2, 2), nullptr, 16);
  int plain[49];
  // Each stored word is the plain one XORed with the stored word before it, so the same XOR takes
  // it off again. Word 1 has no predecessor in the file and uses the chain start.
  for (int i = 1; i <= 48; i++) plain[i] = stored[i] ^ stored[i - 1];
  // Odd and even words are summed apart, each sum from its own start value, and cut to a byte only
  // when compared.
  int sum1 = qav_keys::kStatsExportSums[0], sum2 = qav_keys::kStatsExportSums[1];
  for (int i = 1; i <= 40; i++) {
    EXPECT_EQ(plain[i], (i * 300) & 0xff) << i;
    (i % 2 ? sum1 : sum2) += (i * 300) & 0xff;
  }
  EXPECT_EQ(plain[43], sum1 & 0xff);
  EXPECT_EQ(plain[44], sum2 & 0xff);
  // Words 43 and 44 are left out because they carry the two sums.
  const int fixed[6] = {41, 42, 45, 46, 47, 48};
  for (int k = 0; k < 6; k++) EXPECT_EQ(plain[fixed[k]], qav_keys::kStatsExportWords[k] & 0xff);

  // The record itself is left reduced and chained, so a second export differs.
  ASSERT_EQ(script::ZR2Export(str("out2.txt"), str(qav_keys::kStatsAccess)), 1);
  EXPECT_NE(read_all("out2.txt"), file);
}

TEST_F(Stats, ExportOnlyIntoTheGamesFolder) {
  EXPECT_EQ(script::ZR2Export(str("../out.txt"), str(qav_keys::kStatsAccess)), 0);
  EXPECT_EQ(script::ZR2Export(str("sub/out.txt"), str(qav_keys::kStatsAccess)), 0);
  EXPECT_EQ(script::ZR2Export(str(""), str(qav_keys::kStatsAccess)), 0);
}

}  // namespace
