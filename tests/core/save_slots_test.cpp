// Save slot files: names from slot numbers only, the description as it is
// kept, saved bitmaps, a write that fails part of the way leaving the old
// file intact, and DeleteSaveSlot's renumbering.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/saved_games.h"
#include "data/save_file.h"
#include "testkit/tempdir.h"

namespace {

// Runs the test in a fresh folder: slot files live in the current one.
class SaveSlotFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    // The old folder has to be known before the chdir, since TearDown goes back to it. A failed
    // ASSERT here ends the set-up before the folder changes.
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    previous = here;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
  }
  void TearDown() override {
    // The chunk writer is a global hook. Resetting it here also covers a test that stops at a
    // failed ASSERT while full_disk_writer is installed, so later tests write normally again.
    data::set_save_chunk_writer(nullptr);
    // The process leaves the temporary folder before dir is destroyed, because the fixture's
    // members live until after TearDown.
    EXPECT_EQ(chdir(previous.c_str()), 0);
  }
  // The result of read_whole_file is dropped, so a missing file and an empty one both come back as
  // an empty vector. The tests use that to check that a file is gone.
  static std::vector<uint8_t> read(const std::string& name) {
    std::vector<uint8_t> b;
    data::read_whole_file(name, b);
    return b;
  }
  static void write(const std::string& name, const std::string& text) {
    FILE* f = std::fopen(name.c_str(), "wb");
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  testkit::TempDir dir;
  std::string previous;
};

// The number is padded with zeros to three places, and the minus sign takes one of them, so -3
// becomes -03. Longer numbers are not cut.
TEST(SaveSlotNames, ComeFromTheNumberOnly) {
  EXPECT_EQ(data::save_slot_file_name(5), "qavsave.005");
  EXPECT_EQ(data::save_slot_file_name(999), "qavsave.999");
  EXPECT_EQ(data::save_slot_file_name(1234), "qavsave.1234");
  EXPECT_EQ(data::save_slot_file_name(-3), "qavsave.-03");
}

TEST(SaveDescriptions, AreCutAtFiftyCharactersOrTheFirstHighByte) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {std::string(60, 'a'), std::string(50, 'a')},
      {"abcdefghij\xe9klm", "abcdefghij"},
      {"restart game position", "restart game position"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(data::trim_save_description(c.in), c.out) << c.in;
  data::DataWriter out;
  data::write_save_header(out, std::string(60, 'x'));
  // The 60 characters are cut to 50 on writing, so the header takes 32 + 50 + 1 = 83 bytes and the
  // description reads back already shortened.
  EXPECT_EQ(out.size(), 32u + 50u + 1u);
  std::string back;
  data::DataReader in(out.data().data(), out.size());
  ASSERT_TRUE(data::read_save_header(in, back));
  EXPECT_EQ(back, std::string(50, 'x'));
  std::vector<uint8_t> wrong = out.data();
  // One flipped bit in the first 32 bytes is enough for the header to be refused.
  wrong[3] ^= 1;
  data::DataReader bad(wrong.data(), wrong.size());
  EXPECT_FALSE(data::read_save_header(bad, back));
}

TEST(SavedBitmaps, RoundTripAndRefuseBadSizes) {
  data::SavedBitmap b;
  b.width = 3;
  b.height = 2;
  // Depth 15 is rounded up to whole bytes: 3 * 2 pixels at two bytes give 12 bytes, after 12 bytes
  // for width, height and depth.
  b.depth = 15;  // two bytes a pixel
  b.pixels.assign(12, 7);
  data::DataWriter out;
  data::write_saved_bitmap(out, b);
  EXPECT_EQ(out.size(), 12u + 12u);
  data::DataReader in(out.data().data(), out.size());
  EXPECT_EQ(data::read_saved_bitmap(in), b);

  // The first four rows have a width, height or depth that is not accepted. The last has a valid
  // shape but needs 3 * 4 = 12 pixel bytes, and just six follow the three ints.
  struct Case {
    int32_t w, h, depth;
  } bad[] = {{0, 2, 8}, {3, -1, 8}, {9000, 2, 8}, {3, 2, 12}, {3, 4, 8}};
  for (const Case& c : bad) {
    data::DataWriter w;
    w.i32(c.w);
    w.i32(c.h);
    w.i32(c.depth);
    w.zeros(6);
    data::DataReader r(w.data().data(), w.size());
    EXPECT_THROW(data::read_saved_bitmap(r), data::DataError) << c.w << "x" << c.h << "x" << c.depth;
  }
}

TEST(SaveErrorTexts, NameEveryCode) {
  EXPECT_STREQ(data::save_error_text(0), "No error");
  EXPECT_STREQ(data::save_error_text(-1), "File not found");
  EXPECT_STREQ(data::save_error_text(-2), "Not an QAV save game");
  EXPECT_STREQ(data::save_error_text(-7), "Colour depth mismatch");
  EXPECT_STREQ(data::save_error_text(-40), "Unknown error");
}

size_t written_so_far = 0;
// A disk that fills up after 100 bytes.
size_t full_disk_writer(const void* data, size_t size, FILE* file) {
  // Like fwrite, the function reports a full disk through a short count. A single 300-byte chunk
  // would write 100 bytes and return 100, and a further call would return 0. The counter runs
  // across calls, so it has to be set to 0 before the writer is installed.
  const size_t room = written_so_far < 100 ? 100 - written_so_far : 0;
  const size_t n = std::fwrite(data, 1, std::min(size, room), file);
  written_so_far += n;
  return n;
}

TEST_F(SaveSlotFiles, AWriteThatFailsHalfWayKeepsTheOldFile) {
  std::string error;
  // The old file is longer than the new one (500 bytes against 300), so the last comparison would
  // also catch old bytes left behind the new contents.
  const std::vector<uint8_t> old(500, 1);
  ASSERT_TRUE(data::replace_file_safely("qavsave.001", old, error)) << error;
  written_so_far = 0;
  data::set_save_chunk_writer(full_disk_writer);
  const std::vector<uint8_t> fresh(300, 2);
  EXPECT_FALSE(data::replace_file_safely("qavsave.001", fresh, error));
  EXPECT_NE(error.find("qavsave.001"), std::string::npos) << error;
  EXPECT_EQ(read("qavsave.001"), old);
  EXPECT_TRUE(read("qavsave.001.tmp").empty());  // no temporary file is left
  // The same call succeeds once the normal writer is back, so the failed attempt left nothing that
  // blocks a retry.
  data::set_save_chunk_writer(nullptr);
  EXPECT_TRUE(data::replace_file_safely("qavsave.001", fresh, error)) << error;
  EXPECT_EQ(read("qavsave.001"), fresh);
}

TEST_F(SaveSlotFiles, DeletingASlotMovesTheHighestSlotIntoTheGap) {
  for (int s = 1; s <= 7; s++) write(data::save_slot_file_name(s), "slot " + std::to_string(s));
  write("qavsave.030", "slot 30");
  // Slot 7 is the highest of the slots up to 20, so its file becomes slot 3 and number 7 is free.
  // Slot 30 lies outside that range and is not taken for the gap.
  core::DeleteSaveSlot(3);
  const std::string expect[] = {"slot 1", "slot 2", "slot 7", "slot 4", "slot 5", "slot 6"};
  for (int s = 1; s <= 6; s++) {
    const std::vector<uint8_t> b = read(data::save_slot_file_name(s));
    EXPECT_EQ(std::string(b.begin(), b.end()), expect[s - 1]) << s;
  }
  EXPECT_TRUE(read("qavsave.007").empty());
  core::DeleteSaveSlot(30);  // beyond 20: nothing moves
  EXPECT_TRUE(read("qavsave.030").empty());
  // Slot 6 is now the highest low slot. It would be gone if deleting slot 30 had also filled its
  // gap.
  EXPECT_FALSE(read("qavsave.006").empty());
}

TEST_F(SaveSlotFiles, MissingAndForeignSlotsAreRefusedWithTheirCodes) {
  EXPECT_EQ(core::open_save_slot(4), data::kSaveFileNotFound);
  // The text is 39 bytes long and so fills the 32 bytes that come before a description. It is
  // refused for what it says, not for being too short.
  write("qavsave.004", "Not a saved game at all, just some text");
  EXPECT_EQ(core::open_save_slot(4), data::kSaveBadSignature);
  std::string description;
  EXPECT_FALSE(data::read_save_slot_description(4, description));
}

}  // namespace
