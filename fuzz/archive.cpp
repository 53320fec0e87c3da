// open_archive on fuzzed bytes, then lookups and opens of its members. The
// first two bytes split the input into the archive and a second container.
#include <allegro.h>

#include "data/archive.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_dir.h"
#include "testkit/archive_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t split = (static_cast<size_t>(data[0]) | (static_cast<size_t>(data[1]) << 8));
  data += 2;
  size -= 2;
  if (split > size) split = size;
  const std::string& dir = fuzz_scratch_dir();
  fuzz_write_file(dir + "/a.qav", data, split);
  fuzz_write_file(dir + "/c1.dat", data + split, size - split);
  data::open_archive(nullptr);
  if (data::open_archive((dir + "/a.qav").c_str()) != 0) return 0;
  const data::ArchiveDirectory& d = data::archive_directory();
  char buf[512];
  // The cap bounds the work when a fuzzed directory claims a huge number of members.
  for (int i = 0; i < d.member_count && i < 8; i++) {
    const char* name = d.member_names[i];
    data::archive_file_size(name);
    data::archive_container_path(name);
    if (FILE* f = data::archive_open_member(name, "rb")) {
      (void)!fread(buf, 1, sizeof buf, f);
      fclose(f);
    }
    if (PACKFILE* pf = data::archive_pack_fopen(name, "r")) {
      while (pack_fread(buf, sizeof buf, pf) > 0) {
      }
      pack_fclose(pf);
    }
  }
  // Looks up in upper case a name that the seeds store in lower case.
  data::archive_find_file("MW2GAME.DTA");
  data::open_archive(nullptr);
  return 0;
}

// Writes the size header that the fuzz entry decodes: 300 bytes become 0x2C, 0x01. The archive has
// to stay below 65536 bytes for its size to fit.
static std::vector<uint8_t> with_split(const std::vector<uint8_t>& archive, const std::vector<uint8_t>& other) {
  std::vector<uint8_t> out{static_cast<uint8_t>(archive.size() & 0xff), static_cast<uint8_t>(archive.size() >> 8)};
  out.insert(out.end(), archive.begin(), archive.end());
  out.insert(out.end(), other.begin(), other.end());
  return out;
}

void qav_fuzz_seeds(SeedSink& sink) {
  // One seed for each of three format versions, so mutation starts from every one of these
  // layouts.
  for (int version : {6, 10, 11}) {
    testkit::ArchiveSpec s;
    s.version = version;
    s.add("mw2game.dta", std::string("game data"));
    s.add("ROOM1.zol", std::string("room"));
    sink.add(with_split(testkit::build_archive(s), {}));
  }
  testkit::ArchiveSpec s;
  // These match the file names written by the fuzz entry, so the member in container 1 can be
  // found on disk.
  s.containers = {"a.qav", "c1.dat"};
  s.add("inside.bin", std::string("first"), 1);
  s.add("home.bin", std::string("home"), 0);
  sink.add(with_split(testkit::build_archive(s), testkit::build_container(s, 1)));
  // The same archive behind 40 filler bytes, for the case where it does not start at offset 0.
  sink.add(with_split(testkit::append_archive(std::vector<uint8_t>(40, 0x90), testkit::build_archive(s)),
                      testkit::build_container(s, 1)));
}
