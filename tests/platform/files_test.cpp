/*
 * Exercises the file helpers on real files: lookup without regard to case, DOS-style masks,
 * directory listing, and the splitting and checking of names. Tests that create files do so in a
 * TempDir of their own, and ScopedChdir lets relative names resolve there until the test ends.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "data/stream.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

using testkit::TempDir;

TEST(Files, FindsNamesWithoutRegardToCase) {
  TempDir d;
  mkdir(d.file("Data").c_str(), 0755);
  testkit::write_file(d.file("Data/Room1.ZOL"), testkit::to_bytes("x"));
  // Directories are matched as well as the file name, and the answer has the spelling found on
  // disk; a missing file gives an empty string.
  EXPECT_EQ(platform::find_ci(d.file("data/room1.zol")), d.file("Data/Room1.ZOL"));
  EXPECT_EQ(platform::find_ci(d.file("Data/Room1.ZOL")), d.file("Data/Room1.ZOL"));
  EXPECT_EQ(platform::find_ci(d.file("data/room2.zol")), "");
  testkit::ScopedChdir cd(d.path());
  // A relative name stays relative in the answer.
  EXPECT_EQ(platform::find_ci("DATA/room1.zol"), "Data/Room1.ZOL");
  FILE* f = platform::open_ci("data/ROOM1.zol", "rb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(platform::open_ci("nothing", "rb"), nullptr);
  // A write reuses the existing file of another case.
  f = platform::open_ci("data/room1.zol", "ab");
  ASSERT_NE(f, nullptr);
  fputc('y', f);
  fclose(f);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(data::read_whole_file("Data/Room1.ZOL", bytes));
  // Read back under the exact name: x and the appended y make two bytes, so the append created no
  // second file in another case.
  EXPECT_EQ(bytes.size(), 2u);
  EXPECT_TRUE(platform::remove_ci("DATA/ROOM1.ZOL"));
  EXPECT_FALSE(platform::exists_ci("Data/Room1.ZOL"));
}

TEST(Files, DosMasks) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},        {"*.*", "a.b", true},
      {"~mw*.tmp", "~MW123.TMP", true}, {"~mw*.tmp", "~mw.tmp", true},
      {"~mw*.tmp", "mw1.tmp", false},  {"qavsave.???", "qavsave.001", true},
      {"qavsave.???", "qavsave.1", false}, {"*.sav", "x.sav.bak", false},
      {"a*b*c", "aXXbYYc", true},     {"a*b*c", "aXXbYY", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::mask_matches(c.mask, c.name), c.match) << c.mask << " " << c.name;
  }
}

TEST(Files, FindFilesListsMatchingPlainFiles) {
  TempDir d;
  for (const char* n : {"~mw1.tmp", "~MW2.TMP", "keep.txt"}) testkit::write_file(d.file(n), {});
  // This directory fits the mask, yet only plain files may be listed.
  mkdir(d.file("~mwdir.tmp").c_str(), 0755);
  auto found = platform::find_files(d.path(), "~mw*.tmp");
  // Bare names come back in case-sensitive order, capital M before small m.
  EXPECT_EQ(found, (std::vector<std::string>{"~MW2.TMP", "~mw1.tmp"}));
}

TEST(Files, PathsAndTheMachine) {
  EXPECT_EQ(platform::dir_of("a/b/c.txt"), "a/b");
  EXPECT_EQ(platform::dir_of("c.txt"), "");
  EXPECT_EQ(platform::dir_of("d:\\games\\x.exe"), "d:\\games");
  EXPECT_EQ(platform::base_of("a\\b/c.txt"), "c.txt");
  EXPECT_GT(platform::free_disk_space("."), 0);
  EXPECT_FALSE(platform::program_path().empty());
  // A plain name cannot leave its directory: separators of either kind, a drive colon, ".." and
  // the empty name are all refused.
  for (const char* bad : {"", "../x", "a/b", "a\\b", "c:x", ".."}) EXPECT_FALSE(platform::is_plain_name(bad)) << bad;
  EXPECT_TRUE(platform::is_plain_name("save.dat"));
}
