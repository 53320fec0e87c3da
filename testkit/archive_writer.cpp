/*
 * Builds archive bytes in memory and writes them to disk. build_archive() lays out the header, the
 * directory and the data of container 0, while build_container() gathers the members of one other
 * container. Both take members in the order of the spec, which the stored offsets rely on.
 */
#include "testkit/archive_writer.h"

#include <cstring>
#include <stdexcept>

#include "data/stream.h"
#include "qav_keys.h"

namespace testkit {

void scramble_archive_name(const std::string& name, uint8_t slot[25]) {
  std::memset(slot, 0, 25);
  size_t n = name.size() < 24 ? name.size() : 24;
  // Running to i <= n scrambles the closing zero as well. n is at most 24, the slot's last index;
  // bytes after the closing zero stay plain zero.
  for (size_t i = 0; i <= n; i++) {
    uint8_t c = i < n ? static_cast<uint8_t>(name[i]) : 0;
    slot[i] = static_cast<uint8_t>(c + static_cast<uint8_t>(qav_keys::kArchiveNameKey[i % 11]));
  }
}

std::vector<uint8_t> build_container(const ArchiveSpec& spec, int index) {
  data::DataWriter w;
  for (const auto& m : spec.members) {
    if (m.container == index) w.bytes(m.data);
  }
  return w.data();
}

std::vector<uint8_t> build_archive(const ArchiveSpec& spec) {
  data::DataWriter w;
  const size_t n = spec.members.size();
  w.bytes("PAKF", 4);
  w.u8(0);
  w.u8(static_cast<uint8_t>(spec.version));
  if (spec.version == 6) {
    w.u8(spec.v6_key);
    w.u8(0);
    w.i16(static_cast<int16_t>(n));
    w.zeros(13);
    for (const auto& m : spec.members) {
      uint8_t slot[13] = {0};
      for (size_t i = 0; i < m.name.size() && i < 12; i++) {
        slot[i] = static_cast<uint8_t>(static_cast<uint8_t>(m.name[i]) + spec.v6_key);
      }
      w.bytes(slot, 13);
    }
    for (const auto& m : spec.members) w.i32(static_cast<int32_t>(m.data.size()));
    w.zeros(2 * n);
    // Version 6 stores sizes but no offsets, so the data must follow in directory order; the
    // container field is ignored.
    for (const auto& m : spec.members) w.bytes(m.data);
    return w.data();
  }
  w.u8(0);
  w.i32(static_cast<int32_t>(spec.containers.size()));
  for (const auto& c : spec.containers) w.fixed_string(c.c_str(), 20);
  w.i32(static_cast<int32_t>(n));
  for (const auto& m : spec.members) {
    uint8_t slot[25] = {0};
    if (spec.version >= 11) {
      scramble_archive_name(m.name, slot);
    } else {
      std::memcpy(slot, m.name.c_str(), m.name.size() < 24 ? m.name.size() : 24);
    }
    w.bytes(slot, 25);
  }
  // Container 0's data follows the directory; the others start at 0.
  size_t dir_end = w.size() + n * 9;
  // Holds where the following member of each container starts. The directory still lacks 9 bytes
  // per member here (offset 4, size 4, container 1), hence dir_end. Members of 5 and 7 bytes in
  // container 0 get dir_end and dir_end + 5.
  std::vector<int64_t> next(spec.containers.size(), 0);
  next[0] = static_cast<int64_t>(dir_end);
  std::vector<int32_t> offsets;
  for (const auto& m : spec.members) {
    if (m.container < 0 || static_cast<size_t>(m.container) >= spec.containers.size()) {
      throw std::invalid_argument("member in an unknown container");
    }
    offsets.push_back(static_cast<int32_t>(next[m.container]));
    next[m.container] += static_cast<int64_t>(m.data.size());
  }
  for (int32_t o : offsets) w.i32(o);
  for (const auto& m : spec.members) w.i32(static_cast<int32_t>(m.data.size()));
  for (const auto& m : spec.members) w.u8(static_cast<uint8_t>(m.container));
  for (const auto& m : spec.members) {
    if (m.container == 0) w.bytes(m.data);
  }
  return w.data();
}

std::vector<uint8_t> append_archive(const std::vector<uint8_t>& host, const std::vector<uint8_t>& archive) {
  data::DataWriter w;
  w.bytes(host);
  int32_t start = static_cast<int32_t>(host.size());
  w.bytes(archive);
  w.i32(start);
  // The tail is 16 bytes: the start offset, then these 12, a length that leaves out the literal's
  // closing zero.
  w.bytes("PAKF\x01\x02\x03\x04SIGE", 12);
  return w.data();
}

void write_file(const std::string& path, const std::vector<uint8_t>& data) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  // An empty file is written as such: fwrite is never given a null buffer.
  const bool written = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose comes first so that the file is closed even after a short write; its result counts
  // because buffered data may fail only then.
  if (fclose(f) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

void write_archive(const std::string& dir, const std::string& file_name, const ArchiveSpec& spec) {
  write_file(dir + "/" + file_name, build_archive(spec));
  for (size_t i = 1; i < spec.containers.size(); i++) {
    write_file(dir + "/" + spec.containers[i], build_container(spec, static_cast<int>(i)));
  }
}

std::vector<uint8_t> to_bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace testkit
