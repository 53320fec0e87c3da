// Writes GUI blocks of every version (0 and 100 to 105) from plain records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/stream.h"
#include "data/gui.h"

namespace testkit {

struct ControlSpec {
  int32_t flags = 0, x = 0, y = 0, width = 10, height = 10, reserved = 0, activated = 0;
};

struct ButtonSpec : ControlSpec {
  int32_t picture = -1, mouse_over_picture = -1, pushed_picture = -1, current_picture = -1;
  int32_t is_pushed = 0, is_over = 0, font = 0, text_colour = 0;
  int32_t left_click_action = 2, right_click_action = 0, left_click_data = 0, right_click_data = 0;
  std::string text;
};

struct LabelSpec : ControlSpec {
  std::string text;
  int32_t font = 0, text_colour = 0, alignment = 0;
};

struct TextBoxSpec : ControlSpec {
  std::string text;
  int32_t font = 0, text_colour = 0, box_flags = 0;
};

struct ListBoxSpec : ControlSpec {
  std::vector<std::string> items;
  int32_t stored_item_count = -1;  // -1 writes the number of items
  int32_t selected = 0, top_item = 0, mouse_rel_x = 0, mouse_rel_y = 0, row_height = 0, rows_shown = 0;
  int32_t font = 0, text_colour = 0, selected_text_colour = 7, box_flags = 0;
};

struct SliderSpec : ControlSpec {
  int32_t min_value = 0, max_value = 10, value = 0, is_pressed = 0;
  int32_t handle_sprite = -1, handle_offset = 0, background_sprite = 0;  // written from version 104
};

struct GuiBlockSpec {
  int32_t version = 105;  // 0 writes the old form: the GUI count right after the magic
  uint32_t magic = 0xCAFEBEEF;
  std::vector<data::GUIMain> guis;
  std::vector<ButtonSpec> buttons;
  std::vector<LabelSpec> labels;
  std::vector<ControlSpec> inventory_windows;
  std::vector<SliderSpec> sliders;      // version 100 and later
  std::vector<TextBoxSpec> text_boxes;  // version 101 and later
  std::vector<ListBoxSpec> list_boxes;  // version 102 and later
};

// A GUI record with the given place and popup style and no controls.
data::GUIMain make_gui(const std::string& name, int32_t x, int32_t y, int32_t width, int32_t height,
                 int32_t popup_style = 0);
// Adds control (type, index) to a GUI record.
void add_control(data::GUIMain& gui, int type, int index);

void write_gui_block(const GuiBlockSpec& spec, data::DataWriter& out);
std::vector<uint8_t> gui_block_bytes(const GuiBlockSpec& spec);

}  // namespace testkit
