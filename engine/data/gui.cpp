/*
 * Reads and writes the GUI block: a magic number, a version, the GUI records as raw images, then a
 * counted list for each kind of control. The controls live in one global array per kind, and a GUI
 * refers to them through packed words that control() turns back into pointers. read_gui fills the
 * arrays and has rebuild_array reject bad references. write_gui stores the same sequence under the
 * current version, so a change to the fields on one side needs the same change on the other.
 */
#include "data/gui.h"

#include <cstdio>
#include <cstring>

#include "base/fatal.h"
#include "data/game_records.h"

namespace data {

GUIButton gui_buttons[kControlArraySize];
GUILabel gui_labels[kControlArraySize];
GUIInv gui_inv_windows[kControlArraySize];
GUISlider gui_sliders[kControlArraySize];
GUITextBox gui_text_boxes[kControlArraySize];
GUIListBox gui_list_boxes[kControlArraySize];
int num_gui_buttons = 0, num_gui_labels = 0, num_gui_inv_windows = 0, num_gui_sliders = 0,
    num_gui_text_boxes = 0, num_gui_list_boxes = 0;

GUIMain* guis = nullptr;
int guis_changed = 0;

namespace {

// A text colour of 0 is drawn as colour 16.
int32_t visible_colour(int32_t c) { return c == 0 ? 16 : c; }

}  // namespace

// Checks the references and stores nothing, so it can be run again on the same GUI.
void GUIMain::rebuild_array() {
  if (control_count < 0 || control_count > kMaxGuiControls) {
    base::shutdown_with_message("GUIMain: rebuild array failed (invalid control count)");
  }
  for (int i = 0; i < control_count; i++) {
    // A reference packs the kind into the upper 16 bits and the array index into the lower 16:
    // 0x00020005 is kind 2, index 5.
    int type = control_refs[i] >> 16;
    int index = control_refs[i] & 0xffff;
    // Index 200 still passes, since the arrays have 201 entries.
    if (index > kMaxControlsPerKind) base::shutdown_with_message("GUIMain: rebuild array failed (invalid object index)");
    if (type < kGuiButton || type > kGuiListBox) base::shutdown_with_message("guimain: unknown control type found on gui");
  }
}

int GUIMain::get_control_type(int n) const {
  // The fixed limit is tested as well as the count, so a wrong control_count cannot lead past the
  // end of control_refs.
  if (n < 0 || n >= control_count || n >= kMaxGuiControls) return -1;
  return control_refs[n] >> 16;
}

// Gives null for a slot, kind or index that does not resolve, where rebuild_array would end the
// program.
GUIObject* GUIMain::control(int n) const {
  int type = get_control_type(n);
  if (type < 0) return nullptr;
  int index = control_refs[n] & 0xffff;
  if (index > kMaxControlsPerKind) return nullptr;
  switch (type) {
    case kGuiButton: return &gui_buttons[index];
    case kGuiLabel: return &gui_labels[index];
    case kGuiInventory: return &gui_inv_windows[index];
    case kGuiSlider: return &gui_sliders[index];
    case kGuiTextBox: return &gui_text_boxes[index];
    case kGuiListBox: return &gui_list_boxes[index];
    default: return nullptr;
  }
}

void GUIObject::write_to_file(DataWriter& out) const {
  // These seven words, 28 bytes, open the record of a control. read_from_file must list the same
  // fields in the same order.
  for (int32_t v : {flags, x, y, width, height, reserved, activated}) out.i32(v);
}

// The shared words are read the same way for all block versions, so the version parameter has no
// name.
void GUIObject::read_from_file(DataReader& in, int) {
  for (int32_t* v : {&flags, &x, &y, &width, &height, &reserved, &activated}) *v = in.i32();
}

void GUIButton::write_to_file(DataWriter& out) const {
  GUIObject::write_to_file(out);
  for (int32_t v : {picture, mouse_over_picture, pushed_picture, current_picture, is_pushed, is_over, font,
                    text_colour, left_click_action, right_click_action, left_click_data, right_click_data}) {
    out.i32(v);
  }
  out.fixed_string(text, sizeof text);
}

void GUIButton::read_from_file(DataReader& in, int version) {
  GUIObject::read_from_file(in, version);
  for (int32_t* v : {&picture, &mouse_over_picture, &pushed_picture, &current_picture, &is_pushed, &is_over, &font,
                     &text_colour, &left_click_action, &right_click_action, &left_click_data, &right_click_data}) {
    *v = in.i32();
  }
  in.fixed_string(text, sizeof text);
  // The replacement happens on reading, so a stored 0 is written back as 16.
  text_colour = visible_colour(text_colour);
}

namespace {

// Labels and text boxes store the same shape: the text, the font, the
// colour and one more word (alignment or box flags).
void write_text_control(const GUIObject& base, const char (&text)[200], int32_t font, int32_t colour, int32_t last,
                        DataWriter& out) {
  // The qualified name keeps this on the shared fields. A call dispatched to the label's or text
  // box's own method would come straight back here without end.
  base.GUIObject::write_to_file(out);
  out.fixed_string(text, sizeof text);
  for (int32_t v : {font, colour, last}) out.i32(v);
}

void read_text_control(GUIObject& base, char (&text)[200], int32_t& font, int32_t& colour, int32_t& last,
                       DataReader& in, int version) {
  base.GUIObject::read_from_file(in, version);
  in.fixed_string(text, sizeof text);
  for (int32_t* v : {&font, &colour, &last}) *v = in.i32();
  colour = visible_colour(colour);
}

}  // namespace

void GUILabel::write_to_file(DataWriter& out) const {
  write_text_control(*this, text, font, text_colour, alignment, out);
}

void GUILabel::read_from_file(DataReader& in, int version) {
  read_text_control(*this, text, font, text_colour, alignment, in, version);
}

void GUITextBox::write_to_file(DataWriter& out) const {
  write_text_control(*this, text, font, text_colour, box_flags, out);
}

void GUITextBox::read_from_file(DataReader& in, int version) {
  read_text_control(*this, text, font, text_colour, box_flags, in, version);
}

void GUIListBox::write_to_file(DataWriter& out) const {
  GUIObject::write_to_file(out);
  for (int32_t v : {item_count, selected, top_item, mouse_rel_x, mouse_rel_y, row_height, rows_shown, font,
                    text_colour, selected_text_colour, box_flags}) {
    out.i32(v);
  }
  // Items are stored as their characters and a NUL, which is how read_from_file finds where one
  // ends.
  for (int i = 0; i < item_count && i < kMaxListBoxItems; i++) {
    out.bytes(items[i].data(), items[i].size());
    out.u8(0);
  }
}

void GUIListBox::read_from_file(DataReader& in, int version) {
  GUIObject::read_from_file(in, version);
  for (int32_t* v : {&item_count, &selected, &top_item, &mouse_rel_x, &mouse_rel_y, &row_height, &rows_shown,
                     &font, &text_colour, &selected_text_colour, &box_flags}) {
    *v = in.i32();
  }
  // The count is set to 0 before the bad value is reported, so a list box left behind by the error
  // does not claim items it never read.
  if (!DataReader::count_ok(item_count, kMaxListBoxItems)) {
    int32_t bad = item_count;
    item_count = 0;
    in.check_count(bad, kMaxListBoxItems, "list box item");
  }
  // Texts from an earlier read would otherwise remain in the entries behind the new count.
  for (auto& s : items) s.clear();
  for (int i = 0; i < item_count; i++) items[i] = in.cstring();
  // selected_text_colour is not mapped and keeps a stored 0.
  text_colour = visible_colour(text_colour);
}

void GUISlider::write_to_file(DataWriter& out) const {
  GUIObject::write_to_file(out);
  for (int32_t v : {min_value, max_value, value, is_pressed, handle_sprite, handle_offset, background_sprite}) {
    out.i32(v);
  }
}

void GUISlider::read_from_file(DataReader& in, int version) {
  GUIObject::read_from_file(in, version);
  for (int32_t* v : {&min_value, &max_value, &value, &is_pressed}) *v = in.i32();
  // These three words take 12 bytes per slider. Reading them from an older block would swallow the
  // start of the next control.
  if (version >= 104) {
    for (int32_t* v : {&handle_sprite, &handle_offset, &background_sprite}) *v = in.i32();
  } else {
    // Older blocks store no handle or background pictures.
    handle_sprite = -1;
    handle_offset = 0;
    background_sprite = 0;
  }
}

namespace {

// Reads one kind's count and its controls. Every kind is limited to the
// 200 controls the editor can make (the arrays hold 201).
template <typename T>
void read_controls(DataReader& in, int version, T* array, int& count) {
  int32_t n = in.i32();
  if (!DataReader::count_ok(n, kMaxControlsPerKind)) base::shutdown_with_message("read_gui: Too many controls, old version?");
  // The caller's count changes only once n is known to fit the array. It is already set while the
  // controls are being read.
  count = n;
  for (int i = 0; i < n; i++) array[i].read_from_file(in, version);
}

template <typename T>
void write_controls(DataWriter& out, const T* array, int count) {
  out.i32(count);
  for (int i = 0; i < count; i++) array[i].write_to_file(out);
}

}  // namespace

void read_gui(DataReader& in, GUIMain* gui_array, GameDefinition& game) {
  if (in.u32() != kGuiBlockMagic) base::shutdown_with_message("read_gui: file is corrupt");
  int32_t version = in.i32();
  int32_t count;
  // The word after the magic is either a version or a count: 12 means version 0 with 12 GUIs,
  // while 104 means version 104 with the count in the next word.
  if (version < 100) {
    // Version-0 blocks start with the GUI count.
    count = version;
    version = 0;
  } else {
    if (version > kGuiBlockVersion) base::shutdown_with_message("read_gui: this game requires a newer version of QAV");
    count = in.i32();
  }
  if (count < 0) base::shutdown_with_message("read_gui: file is corrupt");
  game.gui_count = count;
  if (count > kMaxGuis) {
    // With the count back at 0, code that runs during the shutdown finds no GUIs to walk through.
    game.gui_count = 0;
    base::shutdown_with_message("read_gui: too many GUIs, possibly newer version");
  }
  in.read(gui_array, static_cast<size_t>(count) * sizeof(GUIMain));
  for (int i = 0; i < count; i++) {
    GUIMain& g = gui_array[i];
    g.name[sizeof g.name - 1] = 0;
    if (g.height <= 1) g.height = 2;
    // Blocks up to version 102 get generated names, numbered from 0, so the third GUI is "GUI2".
    if (version <= 102) std::snprintf(g.name, sizeof g.name, "GUI%d", i);
    // The array position becomes the z-order, which gives the GUIs of older blocks distinct
    // values.
    if (version <= 104) g.z_order = i;
    if (g.popup_style < kPopupNormal || g.popup_style > kPopupPersistent)
      base::shutdown_with_message("read_gui: unknown GUI popup style");
    // This can run before the controls are read, because it tests the kind and range of a
    // reference and not whether that control was loaded.
    g.rebuild_array();
  }
  read_controls(in, version, gui_buttons, num_gui_buttons);
  read_controls(in, version, gui_labels, num_gui_labels);
  read_controls(in, version, gui_inv_windows, num_gui_inv_windows);
  // Sliders came with version 100, text boxes with 101, list boxes with 102;
  // an older block has none (a block read before, of another game, leaves
  // nothing behind).
  num_gui_sliders = num_gui_text_boxes = num_gui_list_boxes = 0;
  if (version >= 100) read_controls(in, version, gui_sliders, num_gui_sliders);
  if (version >= 101) read_controls(in, version, gui_text_boxes, num_gui_text_boxes);
  if (version >= 102) read_controls(in, version, gui_list_boxes, num_gui_list_boxes);
  guis_changed = 1;
}

// All six lists are written, even empty ones, whatever version the block had when it was read,
// because the version word written is the current one.
void write_gui(DataWriter& out, const GUIMain* gui_array, const GameDefinition& game) {
  out.u32(kGuiBlockMagic);
  out.i32(kGuiBlockVersion);
  out.i32(game.gui_count);
  out.bytes(gui_array, static_cast<size_t>(game.gui_count) * sizeof(GUIMain));
  write_controls(out, gui_buttons, num_gui_buttons);
  write_controls(out, gui_labels, num_gui_labels);
  write_controls(out, gui_inv_windows, num_gui_inv_windows);
  write_controls(out, gui_sliders, num_gui_sliders);
  write_controls(out, gui_text_boxes, num_gui_text_boxes);
  write_controls(out, gui_list_boxes, num_gui_list_boxes);
}

}  // namespace data
