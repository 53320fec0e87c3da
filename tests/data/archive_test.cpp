/*
 * Small archives are written into a temporary directory, opened with data::open_archive, and
 * compared with what the writer put in. The current archive is state shared by the whole process:
 * opening replaces it, opening null closes it, and the lookup and open functions answer from it. A
 * typical test therefore writes a file, opens it, and then asks for sizes, offsets or text. The
 * length of an opened member comes back through the global data::archive_file_length, so it has to
 * be used before another open changes it. Error paths are checked by return code, by null streams,
 * and by what stays current afterwards.
 */
#include "data/archive.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>

#include "data/stream.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

using testkit::ArchiveSpec;
using testkit::TempDir;

namespace {

// len must not be negative, since the cast would turn -1 into a huge size. A short read shortens
// the string, so comparing it with the expected text also catches missing bytes.
std::string read_all(FILE* f, int32_t len) {
  std::string s(static_cast<size_t>(len), '\0');
  size_t got = fread(s.data(), 1, s.size(), f);
  s.resize(got);
  return s;
}

std::string read_pack(PACKFILE* pf) {
  std::string s;
  // The 16 bytes of "OggS-music-three" arrive as 7, 7 and 2; the next read gives 0 and ends the
  // loop. An error result below zero ends it too, so text that comes out too short can mean
  // either.
  char buf[7];  // odd size to cross read boundaries
  long n;
  while ((n = pack_fread(buf, sizeof buf, pf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

// The whole of member `name` of the open archive, read through
// archive_fopen; "(cannot open)" when it does not open.
std::string member_text(const char* name) {
  FILE* f = data::archive_fopen(name, "rb");
  if (!f) return "(cannot open)";
  // The length was left in the global by the archive_fopen just above; another open in between
  // would make this read the wrong number of bytes.
  std::string s = read_all(f, data::archive_file_length);
  fclose(f);
  return s;
}

// The same through a packed file, from archive_pack_fopen.
std::string packed_member_text(const char* name) {
  PACKFILE* pf = data::archive_pack_fopen(name, "r");
  if (!pf) return "(cannot open)";
  std::string s = read_pack(pf);
  pack_fclose(pf);
  return s;
}

// Tests rely on these details: room1.zol has index 1, each member is 8 bytes long, so the data
// adds up to 24, and one name has mixed case for the lookups.
ArchiveSpec sample_spec(int version) {
  ArchiveSpec s;
  s.version = version;
  s.add("mw2game.dta", std::string("GAMEDATA"));
  s.add("room1.zol", std::string("ROOM-ONE"));
  s.add("Sound1.WAV", std::string("RIFF...."));
  return s;
}

// Each test gets its own directory and starts and ends with no current archive, so no test sees
// the directory of the one before it. TearDown runs before the member dir is destroyed, so the
// archive is closed while its directory object still exists.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data::open_archive(nullptr);
    data::set_archive_data_dir(dir.path());
  }
  void TearDown() override { data::open_archive(nullptr); }
  TempDir dir;
};

}  // namespace

TEST_F(ArchiveTest, OpensEachVersion) {
  // The same three members go through each format version, so differences in layout must not show
  // in the directory or in the text read back.
  for (int version : {6, 10, 11}) {
    SCOPED_TRACE(version);
    std::string name = "v" + std::to_string(version) + ".qav";
    testkit::write_archive(dir.path(), name, sample_spec(version));
    ASSERT_EQ(data::open_archive(dir.file(name).c_str()), 0);
    const data::ArchiveDirectory& d = data::archive_directory();
    EXPECT_EQ(d.member_count, 3);
    EXPECT_EQ(d.container_count, 1);
    // Container 0 is the archive itself and answers to the file name it was opened by.
    EXPECT_STREQ(d.container_names[0], name.c_str());
    EXPECT_STREQ(data::current_archive_name(), name.c_str());
    EXPECT_STREQ(data::archive_base_dir(), dir.path().c_str());
    EXPECT_STREQ(d.member_names[1], "room1.zol");
    EXPECT_EQ(data::archive_file_size("room1.zol"), 8);
    FILE* f = data::archive_fopen("room1.zol", "rb");
    ASSERT_NE(f, nullptr);
    // The open sets the length, and the stream already stands at the member's first byte. The
    // stream covers the container, so the reader has to stop by length and not at the end of the
    // file.
    EXPECT_EQ(data::archive_file_length, 8);
    EXPECT_EQ(read_all(f, 8), "ROOM-ONE");
    fclose(f);
  }
}

// The directory keeps 20 bytes of container 0's name; members must still
// open from an archive whose own name is longer than that.
TEST_F(ArchiveTest, MembersOpenUnderAnArchiveNameLongerThanItsSlot) {
  for (int version : {6, 10, 11}) {
    SCOPED_TRACE(version);
    std::string name = "the_lighthouse_adventure_v" + std::to_string(version) + ".qav";
    // The version 6 name has 26 + 1 + 4 = 31 characters, well beyond the 20-byte slot. The guard
    // keeps the test meaningful if someone shortens the name.
    ASSERT_GE(name.size(), 28u);
    testkit::write_archive(dir.path(), name, sample_spec(version));
    ASSERT_EQ(data::open_archive(dir.file(name).c_str()), 0);
    EXPECT_STREQ(data::current_archive_name(), name.c_str());
    // The path has to carry the full name; one built from the cut slot would point at a file that
    // does not exist, and the opens below would fail.
    EXPECT_EQ(data::archive_container_path("room1.zol"), dir.file(name));
    FILE* f = data::archive_open_member("room1.zol", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f, 8), "ROOM-ONE");
    fclose(f);
    EXPECT_EQ(member_text("mw2game.dta"), "GAMEDATA");
    EXPECT_EQ(packed_member_text("Sound1.WAV"), "RIFF....");
  }
}

// The file is laid out by hand so that the reader is checked against the format itself and not
// against the test writer.
TEST_F(ArchiveTest, Version6SubtractsItsKeyAndLaysMembersBackToBack) {
  data::DataWriter w;
  w.bytes("PAKF", 4);
  w.u8(0x55);  // not checked
  w.u8(6);
  w.u8(3);     // K
  w.u8(0);
  w.i16(2);
  w.zeros(13);
  const char* names[] = {"a.txt", "bb.txt"};
  for (const char* n : names) {
    uint8_t slot[13] = {0};
    // Only the characters of the name carry the key: with K = 3, 'a' is stored as 'd'. The rest of
    // the slot stays raw zero, and the lookups below pass only if such a zero still ends the name.
    for (size_t i = 0; i < std::strlen(n); i++) slot[i] = static_cast<uint8_t>(n[i] + 3);
    w.bytes(slot, 13);
  }
  // Lengths are stored but no offsets, so the reader has to add up the lengths to find each
  // member.
  w.i32(3);
  w.i32(2);
  w.zeros(4);
  // Taken before the data is written, this is the offset of the first member: 8 header bytes, 2
  // for the count, 13 zeros, 2 * 13 for names, 2 * 4 for lengths and 4 more zeros give 61.
  size_t data_at = w.size();
  w.bytes("xyzPQ", 5);
  w.save(dir.file("old.qav"));
  ASSERT_EQ(data::open_archive(dir.file("old.qav").c_str()), 0);
  EXPECT_EQ(data::archive_file_offset("a.txt"), static_cast<int32_t>(data_at));
  // The first member is 3 bytes long, so the second starts at 61 + 3 = 64. The capitals show that
  // the lookup ignores case in this version too.
  EXPECT_EQ(data::archive_file_offset("BB.TXT"), static_cast<int32_t>(data_at + 3));
  EXPECT_EQ(member_text("bb.txt"), "PQ");
}

// An archive may sit at the end of another file. Offsets in the directory count from the start of
// the whole file, so each one grows by the 1234 bytes of the host in front.
TEST_F(ArchiveTest, AppendedArchiveGivesTheSameDirectoryShiftedByItsStart) {
  auto spec = sample_spec(11);
  auto plain = testkit::build_archive(spec);
  testkit::write_file(dir.file("plain.qav"), plain);
  std::vector<uint8_t> host(1234, 0x90);
  testkit::write_file(dir.file("engine.exe"), testkit::append_archive(host, plain));

  ASSERT_EQ(data::open_archive(dir.file("plain.qav").c_str()), 0);
  // This must be a copy: archive_directory gives a reference to the current directory, and the
  // next open replaces what it refers to.
  data::ArchiveDirectory a = data::archive_directory();
  ASSERT_EQ(data::open_archive(dir.file("engine.exe").c_str()), 0);
  const data::ArchiveDirectory& b = data::archive_directory();
  ASSERT_EQ(a.member_count, b.member_count);
  for (int i = 0; i < a.member_count; i++) {
    EXPECT_STREQ(a.member_names[i], b.member_names[i]);
    EXPECT_EQ(a.member_offsets[i] + 1234, b.member_offsets[i]);
    EXPECT_EQ(a.member_lengths[i], b.member_lengths[i]);
  }
  // Reading a member proves that the shifted offset really lands on its data, which comparing the
  // two directories alone would not.
  EXPECT_EQ(member_text("mw2game.dta"), "GAMEDATA");
}

// Each malformed archive, made from a good one, and the code it gets.
TEST_F(ArchiveTest, ReturnCodes) {
  // Each case changes one thing in this valid archive, so the code returned belongs to that one
  // change.
  auto good = testkit::build_archive(sample_spec(10));
  // Offsets into a version 10 archive: 6 header, 1 zero, 4 container count,
  // 20 name, 4 member count.
  const size_t kZero = 6, kContainers = 7, kMembers = 31;
  // Patches a fresh copy in place and never extends it, so the bytes must fit behind the offset.
  // Offset 5 is the version byte, after the four signature bytes and one more.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    auto v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<long>(at));
    return v;
  };
  auto i32 = [](int32_t x) {
    data::DataWriter w;
    w.i32(x);
    return w.data();
  };
  // The codes follow the order of the header: -2 for the signature, -3 for the version, -4 for the
  // byte after it, -5 for counts and directory. The five-byte case ends just before the version at
  // offset 5. The cut directory ends at 40, five bytes into the first name slot, which starts at
  // 35.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int expected;
  } cases[] = {
      {"empty file", {}, -2},
      {"no signature", testkit::to_bytes("Hello there, not an archive at all"), -2},
      {"version 9", with(5, {9}), -3},
      {"no version byte", {'P', 'A', 'K', 'F', 0}, -3},
      {"byte after version", with(kZero, {1}), -4},
      {"3001 members", with(kMembers, i32(3001)), -5},
      {"negative members", with(kMembers, i32(-1)), -5},
      {"26 containers", with(kContainers, i32(26)), -5},
      {"no containers", with(kContainers, i32(0)), -5},
      {"cut directory", std::vector<uint8_t>(good.begin(), good.begin() + 40), -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testkit::write_file(dir.file("bad.qav"), c.bytes);
    EXPECT_EQ(data::open_archive(dir.file("bad.qav").c_str()), c.expected);
  }
  EXPECT_EQ(data::open_archive(dir.file("missing.qav").c_str()), -1);
}

TEST_F(ArchiveTest, Version6WithTooManyMembers) {
  data::DataWriter w;
  w.bytes("PAKF", 4);
  w.u8(0);
  w.u8(6);
  w.u8(0);
  w.u8(0);
  // Version 6 keeps a 16-bit count at offset 8, right behind eight header bytes. A bad count gives
  // -4 here, while version 10 gives -5.
  w.i16(3001);
  w.zeros(64);
  w.save(dir.file("v6.qav"));
  EXPECT_EQ(data::open_archive(dir.file("v6.qav").c_str()), -4);
  w.patch_i32(8, -2);  // int16 -2 plus two zero bytes
  w.save(dir.file("v6.qav"));
  EXPECT_EQ(data::open_archive(dir.file("v6.qav").c_str()), -4);
}

TEST_F(ArchiveTest, BadContainerReferencesAreRefused) {
  auto spec = sample_spec(10);
  // A container name with a path in it would lead out of the archive's directory, so the open
  // refuses it even though the member's index 1 is in range.
  spec.containers = {"archive", "../outside.dat"};
  spec.members[1].container = 1;
  testkit::write_file(dir.file("escape.qav"), testkit::build_archive(spec));
  EXPECT_EQ(data::open_archive(dir.file("escape.qav").c_str()), -5);

  spec.containers = {"archive"};
  auto bytes = testkit::build_archive(sample_spec(10));
  // The last 24 bytes are the data, three members of 8 bytes, so the byte before them ends the
  // directory. With one container the valid index is 0, and 1 must be refused.
  bytes[bytes.size() - 24 - 1] = 1;  // the last member's container index
  testkit::write_file(dir.file("index.qav"), bytes);
  EXPECT_EQ(data::open_archive(dir.file("index.qav").c_str()), -5);
}

TEST_F(ArchiveTest, AFailedOpenKeepsTheCurrentArchive) {
  testkit::write_archive(dir.path(), "good.qav", sample_spec(11));
  ASSERT_EQ(data::open_archive(dir.file("good.qav").c_str()), 0);
  // The final 1 stands where a zero is required, so this open fails after the signature and
  // version were accepted. The good archive must survive such a late failure.
  testkit::write_file(dir.file("bad.qav"), {'P', 'A', 'K', 'F', 0, 11, 1});
  EXPECT_EQ(data::open_archive(dir.file("bad.qav").c_str()), -4);
  EXPECT_STREQ(data::current_archive_name(), "good.qav");
  EXPECT_EQ(data::archive_directory().member_count, 3);
  EXPECT_GE(data::archive_find_file("room1.zol"), 0);
}

TEST_F(ArchiveTest, LookupIgnoresCaseAndTheFirstOfEqualNamesWins) {
  ArchiveSpec s;
  s.add("music.ogg", std::string("first"));
  s.add("MUSIC.OGG", std::string("second"));
  testkit::write_archive(dir.path(), "a.qav", s);
  ASSERT_EQ(data::open_archive(dir.file("a.qav").c_str()), 0);
  // Both entries match each spelling, and index 0 means the search stops at the first. No match
  // gives -1, or an empty path, as the checks below show.
  EXPECT_EQ(data::archive_find_file("Music.Ogg"), 0);
  EXPECT_EQ(data::archive_find_file("MUSIC.OGG"), 0);
  EXPECT_EQ(data::archive_find_file("music.mp3"), -1);
  EXPECT_EQ(data::archive_file_size("nothing"), -1);
  EXPECT_EQ(data::archive_file_offset("nothing"), -1);
  EXPECT_TRUE(data::archive_container_path("nothing").empty());
  EXPECT_EQ(data::archive_container_path("MUSIC.ogg"), dir.file("a.qav"));
}

TEST_F(ArchiveTest, NamesWithoutANulAreTerminated) {
  ArchiveSpec s;
  s.version = 10;
  s.add("x", std::string("1"));
  // The whole 25-byte name slot at 35 gets filled, leaving no terminator in the file; the reader
  // has to supply one.
  auto bytes = testkit::build_archive(s);
  // The name slot starts after the header (6), zero (1), count (4), container
  // name (20) and member count (4).
  std::memset(bytes.data() + 35, 'n', 25);
  testkit::write_file(dir.file("a.qav"), bytes);
  ASSERT_EQ(data::open_archive(dir.file("a.qav").c_str()), 0);
  // Of the 25 characters stored, 24 remain because the last byte of the slot becomes the NUL.
  // Without it, strlen would run on past the name.
  EXPECT_EQ(std::strlen(data::archive_directory().member_names[0]), 24u);
}

TEST_F(ArchiveTest, ScrambledNamesUnscrambleWithinTheirSlot) {
  uint8_t slot[25];
  testkit::scramble_archive_name("Room12.zol", slot);
  // Unscrambling works in place, so it is given a copy of the slot.
  char name[25];
  std::memcpy(name, slot, 25);
  data::unscramble_archive_name(name, 25);
  EXPECT_STREQ(name, "Room12.zol");
  // A slot that never unscrambles to a NUL is cut at its end.
  std::memset(name, 0x7f, 25);
  data::unscramble_archive_name(name, 25);
  EXPECT_EQ(name[24], 0);
}

TEST_F(ArchiveTest, AFileOnDiskShadowsTheMemberAndWritesBypassTheArchive) {
  testkit::write_archive(dir.path(), "g.qav", sample_spec(11));
  ASSERT_EQ(data::open_archive(dir.file("g.qav").c_str()), 0);
  // Plain disk names are looked up in the working directory, so the test has to move into its own.
  // The local cd goes out of scope before the fixture's directory is destroyed.
  testkit::ScopedChdir cd(dir.path());
  testkit::write_file("ROOM1.ZOL", testkit::to_bytes("disk!"));
  FILE* f = data::archive_fopen("room1.zol", "rb");
  ASSERT_NE(f, nullptr);
  // The length tells the two sources apart: 5 bytes for the file on disk, 8 for the member. The
  // file is found although its name is in capitals.
  EXPECT_EQ(data::archive_file_length, 5);
  EXPECT_EQ(read_all(f, 5), "disk!");
  fclose(f);

  f = data::archive_fopen("mw2game.dta", "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(data::archive_file_length, 0);  // a new empty file on disk
  // The empty file just created now shadows the 8-byte member, so reading gives length 0 and not
  // GAMEDATA.
  f = data::archive_fopen("mw2game.dta", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(data::archive_file_length, 0);
  fclose(f);
}

TEST_F(ArchiveTest, WithNoArchiveEveryOpenGoesToTheDisk) {
  ASSERT_EQ(data::open_archive(nullptr), 0);
  // With nothing open the name is a single space, not an empty string or null, so code testing for
  // "no archive" must expect that.
  EXPECT_STREQ(data::current_archive_name(), " ");
  EXPECT_EQ(data::archive_find_file("anything"), -1);
  testkit::ScopedChdir cd(dir.path());
  EXPECT_EQ(data::archive_fopen("anything", "rb"), nullptr);
  // A failed open sets the length to -1, which must not be passed on as a size.
  EXPECT_EQ(data::archive_file_length, -1);
  testkit::write_file("anything", testkit::to_bytes("abc"));
  FILE* f = data::archive_fopen("anything", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(data::archive_file_length, 3);
  fclose(f);
}

TEST_F(ArchiveTest, MembersInFurtherContainersIncludingOffsetZero) {
  ArchiveSpec s;
  // Entry 0 is the archive itself; the second entry is a separate file, whose first member starts
  // at its very beginning.
  s.containers = {"main", "data2.001"};
  s.add("first2.bin", std::string("AT-ZERO"), 1);
  s.add("second2.bin", std::string("NEXT"), 1);
  s.add("home.bin", std::string("HOME"), 0);
  testkit::write_archive(dir.path(), "m.qav", s);
  ASSERT_EQ(data::open_archive(dir.file("m.qav").c_str()), 0);
  // Offset 0 is a valid position here, so only -1 may be taken to mean "not found".
  EXPECT_EQ(data::archive_file_offset("first2.bin"), 0);
  EXPECT_EQ(data::archive_container_path("first2.bin"), dir.file("data2.001"));
  EXPECT_EQ(member_text("first2.bin"), "AT-ZERO");
  EXPECT_EQ(packed_member_text("first2.bin"), "AT-ZERO");
  EXPECT_EQ(packed_member_text("second2.bin"), "NEXT");
}

TEST_F(ArchiveTest, AMemberOutsideItsContainerDoesNotOpen) {
  ArchiveSpec s;
  s.containers = {"main", "short.001"};
  s.add("long.bin", std::string("0123456789"), 1);
  testkit::write_archive(dir.path(), "m.qav", s);
  // The container now holds 4 bytes while the directory still promises 10. Opening the archive
  // succeeds all the same: the extent is checked when the member is opened.
  testkit::write_file(dir.file("short.001"), testkit::to_bytes("0123"));
  ASSERT_EQ(data::open_archive(dir.file("m.qav").c_str()), 0);
  EXPECT_EQ(data::archive_open_member("long.bin", "rb"), nullptr);
  EXPECT_EQ(data::archive_pack_fopen("long.bin", "r"), nullptr);
}

TEST_F(ArchiveTest, PackedReadsStopAtTheMemberEnd) {
  testkit::write_archive(dir.path(), "g.qav", sample_spec(11));
  ASSERT_EQ(data::open_archive(dir.file("g.qav").c_str()), 0);
  PACKFILE* pf = data::archive_pack_fopen("room1.zol", "r");
  ASSERT_NE(pf, nullptr);
  EXPECT_EQ(pack_getc(pf), 'R');
  // pack_fseek moves forward from the current position: one byte is already read, so skipping 4
  // leaves position 5, where "ONE" begins.
  EXPECT_EQ(pack_fseek(pf, 4), 0);
  EXPECT_EQ(read_pack(pf), "ONE");
  EXPECT_TRUE(pack_feof(pf));
  // A further read must still give EOF, even though the archive holds more than this member.
  EXPECT_EQ(pack_getc(pf), EOF);
  pack_fclose(pf);
  EXPECT_EQ(data::archive_pack_fopen("not-there", "r"), nullptr);
}

TEST_F(ArchiveTest, BorrowedOpenOfAnotherArchive) {
  testkit::write_archive(dir.path(), "game.qav", sample_spec(11));
  ArchiveSpec music;
  music.add("music3.ogg", std::string("OggS-music-three"));
  testkit::write_archive(dir.path(), "music.vox", music);
  ASSERT_EQ(data::open_archive(dir.file("game.qav").c_str()), 0);
  data::set_main_archive_path(dir.file("game.qav"));

  for (int round = 0; round < 2; round++) {  // the second round uses the cache
    // The form is ~archive~member. The other archive is current only while the member is being
    // opened, so the text must still read correctly after the main archive is back.
    EXPECT_EQ(packed_member_text("~music.vox~MUSIC3.OGG"), "OggS-music-three");
    EXPECT_STREQ(data::current_archive_name(), "game.qav");
    EXPECT_GE(data::archive_find_file("room1.zol"), 0);
  }
  // A missing member, a missing archive, a bad or unsafe archive name: no
  // file, and the main archive is current again.
  for (const char* name : {"~music.vox~nothing.ogg", "~none.vox~music3.ogg", "~music.vox",
                           "~a-name-of-twenty-chars~x", "~../music.vox~music3.ogg", "~~x"}) {
    // The last three names lack a second tilde's worth of valid archive name: one is too long, one
    // climbs out of the directory, one is empty.
    SCOPED_TRACE(name);
    EXPECT_EQ(data::archive_pack_fopen(name, "r"), nullptr);
    EXPECT_STREQ(data::current_archive_name(), "game.qav");
    EXPECT_STREQ(data::archive_base_dir(), dir.path().c_str());
  }
}

TEST_F(ArchiveTest, ArchiveChangedOnDiskIsReadAgain) {
  testkit::write_archive(dir.path(), "g.qav", sample_spec(11));
  ASSERT_EQ(data::open_archive(dir.file("g.qav").c_str()), 0);
  ArchiveSpec other;
  other.add("only.txt", std::string("1"));
  other.add("two.txt", std::string("22"));
  testkit::write_archive(dir.path(), "g.qav", other);  // new size, so a new key
  ASSERT_EQ(data::open_archive(dir.file("g.qav").c_str()), 0);
  // Two members instead of three show that the directory was read anew and not taken from the
  // cache under the same path.
  EXPECT_EQ(data::archive_directory().member_count, 2);
  EXPECT_GE(data::archive_find_file("two.txt"), 0);
}

// A slash goes between the parts unless the directory already ends in '/', ':' or '#', and
// backslashes become slashes. A null directory gives the bare file name, while a null file still
// leaves the slash, as in "dir/".
TEST(MakeDataFilePath, Joins) {
  struct Case {
    const char* dir;
    const char* file;
    const char* expected;
  } cases[] = {
      {".", "music.vox", "./music.vox"},
      {"data/", "music.vox", "data/music.vox"},
      {"c:", "a.b", "c:a.b"},
      {"x#", "a.b", "x#a.b"},
      {"data\\sub", "m.vox", "data/sub/m.vox"},
      {nullptr, "m.vox", "m.vox"},
      {"dir", nullptr, "dir/"},
  };
  for (const auto& c : cases) EXPECT_EQ(data::make_data_file_path(c.dir, c.file), c.expected);
  EXPECT_EQ(data::make_data_file_path(nullptr, nullptr), "");
}
