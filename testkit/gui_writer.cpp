/*
 * Writes the GUI block: the GUI records, then one counted array per control type, in a fixed
 * order. Every control starts with the words of write_base, followed by the fields of its own
 * type. The spec's version decides which later arrays exist, and controls of a type the version
 * lacks are silently left out. make_gui and add_control prepare the GUI records that
 * write_gui_block stores as raw memory.
 */
#include "testkit/gui_writer.h"

#include <cstring>

namespace testkit {

namespace {

// Seven words, 28 bytes, in exactly this order.
void write_base(const ControlSpec& c, data::DataWriter& out) {
  for (int32_t v : {c.flags, c.x, c.y, c.width, c.height, c.reserved, c.activated}) out.i32(v);
}

}  // namespace

data::GUIMain make_gui(const std::string& name, int32_t x, int32_t y, int32_t width, int32_t height, int32_t popup_style) {
  data::GUIMain g;
  // Clears padding and the control arrays, and leaves a closing zero after a name that strncpy
  // cuts.
  std::memset(&g, 0, sizeof g);
  std::strncpy(g.name, name.c_str(), sizeof g.name - 1);
  g.x = x;
  g.y = y;
  g.width = width;
  g.height = height;
  g.popup_style = popup_style;
  g.mouse_over_control = -1;
  g.mouse_down_control = -1;
  g.highlight_control = -1;
  g.last_mouse_x = -1;
  g.last_mouse_y = -1;
  g.on = 1;
  return g;
}

void add_control(data::GUIMain& gui, int type, int index) {
  // Type in the upper half, index in the lower: type 3 with index 2 gives 0x00030002. The index
  // must fit 16 bits, and the GUI must have room for one more control, as neither is checked.
  gui.control_refs[gui.control_count] = type << 16 | index;
  gui.control_words[gui.control_count] = 0xdeadbeef;  // a stale pointer word: ignored
  gui.control_count++;
}

void write_gui_block(const GuiBlockSpec& s, data::DataWriter& out) {
  out.u32(s.magic);
  // Below 100 the version is not stored, so the GUI count directly follows the magic.
  if (s.version >= 100) out.i32(s.version);
  out.i32(static_cast<int32_t>(s.guis.size()));
  out.bytes(s.guis.data(), s.guis.size() * sizeof(data::GUIMain));
  out.i32(static_cast<int32_t>(s.buttons.size()));
  for (const ButtonSpec& b : s.buttons) {
    write_base(b, out);
    for (int32_t v : {b.picture, b.mouse_over_picture, b.pushed_picture, b.current_picture, b.is_pushed, b.is_over,
                      b.font, b.text_colour, b.left_click_action, b.right_click_action, b.left_click_data,
                      b.right_click_data}) {
      out.i32(v);
    }
    out.fixed_string(b.text.c_str(), 50);
  }
  out.i32(static_cast<int32_t>(s.labels.size()));
  for (const LabelSpec& l : s.labels) {
    write_base(l, out);
    out.fixed_string(l.text.c_str(), 200);
    for (int32_t v : {l.font, l.text_colour, l.alignment}) out.i32(v);
  }
  out.i32(static_cast<int32_t>(s.inventory_windows.size()));
  for (const ControlSpec& c : s.inventory_windows) write_base(c, out);
  if (s.version >= 100) {
    out.i32(static_cast<int32_t>(s.sliders.size()));
    for (const SliderSpec& sl : s.sliders) {
      write_base(sl, out);
      for (int32_t v : {sl.min_value, sl.max_value, sl.value, sl.is_pressed}) out.i32(v);
      // These three words lengthen each slider record from 44 to 56 bytes.
      if (s.version >= 104) {
        for (int32_t v : {sl.handle_sprite, sl.handle_offset, sl.background_sprite}) out.i32(v);
      }
    }
  }
  if (s.version >= 101) {
    out.i32(static_cast<int32_t>(s.text_boxes.size()));
    for (const TextBoxSpec& t : s.text_boxes) {
      write_base(t, out);
      out.fixed_string(t.text.c_str(), 200);
      for (int32_t v : {t.font, t.text_colour, t.box_flags}) out.i32(v);
    }
  }
  if (s.version >= 102) {
    out.i32(static_cast<int32_t>(s.list_boxes.size()));
    for (const ListBoxSpec& lb : s.list_boxes) {
      write_base(lb, out);
      // The override changes the stored count only; the loop below still writes every item.
      int32_t count = lb.stored_item_count != -1 ? lb.stored_item_count : static_cast<int32_t>(lb.items.size());
      for (int32_t v : {count, lb.selected, lb.top_item, lb.mouse_rel_x, lb.mouse_rel_y, lb.row_height,
                        lb.rows_shown, lb.font, lb.text_colour, lb.selected_text_colour, lb.box_flags}) {
        out.i32(v);
      }
      // Items follow their own list box record, not the whole array. Each ends in a zero byte, so
      // a zero inside an item would split it for a reader.
      for (const std::string& item : lb.items) {
        out.bytes(item.data(), item.size());
        out.u8(0);
      }
    }
  }
}

// For tests that need the block alone, outside a game file.
std::vector<uint8_t> gui_block_bytes(const GuiBlockSpec& spec) {
  data::DataWriter w;
  write_gui_block(spec, w);
  return w.data();
}

}  // namespace testkit
