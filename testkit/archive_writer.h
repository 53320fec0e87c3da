// Writes resource archives of versions 6, 10 and 11, as files of their own or
// appended to another file, with members spread over container files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

struct ArchiveMember {
  std::string name;
  std::vector<uint8_t> data;
  int container = 0;  // index into ArchiveSpec::containers
};

struct ArchiveSpec {
  int version = 11;
  // Container names; entry 0 is the archive itself (its stored name is
  // replaced by the reader). Version 6 has only container 0.
  std::vector<std::string> containers{"archive"};
  std::vector<ArchiveMember> members;
  uint8_t v6_key = 0x17;  // subtracted by the reader from version 6 names

  ArchiveSpec& add(const std::string& name, std::vector<uint8_t> data, int container = 0) {
    members.push_back({name, std::move(data), container});
    return *this;
  }
  ArchiveSpec& add(const std::string& name, const std::string& text, int container = 0) {
    return add(name, std::vector<uint8_t>(text.begin(), text.end()), container);
  }
};

// The bytes of the archive file (container 0). Offsets of container 0 count
// from the archive's start, so the same bytes can be appended to a program.
std::vector<uint8_t> build_archive(const ArchiveSpec& spec);
// The bytes of container file `index` (index >= 1): its members back to back.
std::vector<uint8_t> build_container(const ArchiveSpec& spec, int index);
// `host` followed by the archive and the tail (start offset and signature).
std::vector<uint8_t> append_archive(const std::vector<uint8_t>& host, const std::vector<uint8_t>& archive);
// Writes the archive as dir/file_name and every further container beside it.
void write_archive(const std::string& dir, const std::string& file_name, const ArchiveSpec& spec);

// Scrambles a version 11 member name into its 25-byte slot.
void scramble_archive_name(const std::string& name, uint8_t slot[25]);

void write_file(const std::string& path, const std::vector<uint8_t>& data);
std::vector<uint8_t> to_bytes(const std::string& s);

}  // namespace testkit
