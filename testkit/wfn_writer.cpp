/*
 * Draws a patterned font and packs a font into WFN bytes. The position of each record is noted as
 * it is written, the table of positions goes last, and the table's own position is then put into
 * the header.
 */
#include "testkit/wfn_writer.h"

#include "data/stream.h"

namespace testkit {

WfnSpec patterned_wfn(int width, int height) {
  WfnSpec s;
  for (int c = 0; c < 128; c++) {
    WfnGlyph& g = s.glyphs[c];
    g.width = width;
    for (int y = 0; y < height; y++) {
      std::string row;
      for (int x = 0; x < width; x++) {
        // The second test inks at least one pixel in each row, at a column that moves with the
        // character.
        const bool ink = c != ' ' && ((x * 7 + y * 3 + c) % 5 < 2 || x == (c + y) % width);
        row += ink ? '#' : '.';
      }
      g.rows.push_back(row);
    }
  }
  return s;
}

std::vector<uint8_t> build_wfn(const WfnSpec& spec) {
  data::DataWriter w;
  w.bytes("WGT Font File  ", 15);
  w.i16(0);  // table position, patched below
  int16_t offsets[128];
  for (int c = 0; c < 128; c++) {
    const WfnGlyph& g = spec.glyphs[c];
    offsets[c] = static_cast<int16_t>(w.size());
    w.i16(static_cast<int16_t>(g.width));
    w.i16(static_cast<int16_t>(g.rows.size()));
    // Rows take whole bytes: 9 pixels need 8 / 8 + 1 = 2, and pixel 8 becomes 0x80 of the second.
    const int row_bytes = (g.width - 1) / 8 + 1;
    for (const std::string& row : g.rows) {
      std::vector<uint8_t> bytes(static_cast<size_t>(row_bytes), 0);
      for (int x = 0; x < g.width && x < static_cast<int>(row.size()); x++)
        if (row[static_cast<size_t>(x)] == '#') bytes[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      w.bytes(bytes);
    }
  }
  const size_t table = w.size();
  for (int16_t o : offsets) w.i16(o);
  w.data()[15] = static_cast<uint8_t>(table & 0xff);
  w.data()[16] = static_cast<uint8_t>(table >> 8);
  return w.data();
}

}  // namespace testkit
