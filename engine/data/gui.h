// GUIs and their controls as data: the GUI record, the six control classes
// with their stored forms, the static control arrays shared by all GUIs, and
// the GUI block that the game data file and saved games carry.
// Drawing and mouse and keyboard handling of the controls come with the GUI
// runtime; here the classes hold their fields and read and write themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/stream.h"

namespace data {

struct GameDefinition;

constexpr int kMaxGuiControls = 30;
constexpr int kMaxControlsPerKind = 200;  // the arrays hold one entry more
constexpr int kControlArraySize = kMaxControlsPerKind + 1;
constexpr int kMaxListBoxItems = 200;
constexpr uint32_t kGuiBlockMagic = 0xCAFEBEEF;
constexpr int32_t kGuiBlockVersion = 105;

// Control types: the high half of a control reference.
constexpr int kGuiButton = 1;
constexpr int kGuiLabel = 2;
constexpr int kGuiInventory = 3;
constexpr int kGuiSlider = 4;
constexpr int kGuiTextBox = 5;
constexpr int kGuiListBox = 6;

// Popup styles.
constexpr int32_t kPopupNormal = 0;
constexpr int32_t kPopupMouseY = 1;
constexpr int32_t kPopupModal = 2;
constexpr int32_t kPopupPersistent = 3;

class GUIObject;

#pragma pack(push, 1)
// 388 bytes, identical in memory and in the block. Control pointers are never
// stored: `control(n)` resolves a reference into the static arrays.
struct GUIMain {
  uint8_t kind_marker[4];  // first byte 5: a text-window GUI
  char name[36];
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
  int32_t reserved_56;
  int32_t control_count;
  int32_t popup_style;
  int32_t popup_y;
  int32_t background_colour;
  int32_t background_sprite;
  int32_t foreground_colour;
  int32_t mouse_over_control;
  int32_t last_mouse_x;
  int32_t last_mouse_y;
  int32_t mouse_down_control;
  int32_t highlight_control;
  int32_t flags;  // bit 0: not clickable
  int32_t transparency;
  int32_t z_order;
  uint8_t reserved_116[28];
  int32_t on;
  uint32_t control_words[kMaxGuiControls];  // stored pointer words, ignored
  int32_t control_refs[kMaxGuiControls];    // type << 16 | index

  // Checks every reference of the first control_count controls; a bad index
  // or type ends the program.
  void rebuild_array();
  // The type of control n, -1 when n is not one of the GUI's controls.
  int get_control_type(int n) const;
  // Control n in its static array (after rebuild_array); null when n is not
  // one of the GUI's controls.
  GUIObject* control(int n) const;
  bool is_text_window() const { return kind_marker[0] == 5; }
};
#pragma pack(pop)

static_assert(sizeof(GUIMain) == 388, "GUIMain is 388 bytes");
static_assert(offsetof(GUIMain, x) == 40, "layout");
static_assert(offsetof(GUIMain, control_count) == 60, "layout");
static_assert(offsetof(GUIMain, popup_style) == 64, "layout");
static_assert(offsetof(GUIMain, mouse_over_control) == 84, "layout");
static_assert(offsetof(GUIMain, flags) == 104, "layout");
static_assert(offsetof(GUIMain, z_order) == 112, "layout");
static_assert(offsetof(GUIMain, on) == 144, "layout");
static_assert(offsetof(GUIMain, control_words) == 148, "layout");
static_assert(offsetof(GUIMain, control_refs) == 268, "layout");

class GUIObject {
 public:
  virtual ~GUIObject() = default;
  virtual void write_to_file(DataWriter& out) const;
  virtual void read_from_file(DataReader& in, int version);

  void enable() { flags &= ~4; }
  void disable() { flags |= 4; }

  int32_t flags = 0;  // 1: extra outline of a text button; 4: disabled
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t reserved = 0;
  int32_t activated = 0;
};

class GUIButton : public GUIObject {
 public:
  void write_to_file(DataWriter& out) const override;
  void read_from_file(DataReader& in, int version) override;

  char text[50] = {};
  int32_t picture = -1;
  int32_t mouse_over_picture = -1;
  int32_t pushed_picture = -1;
  int32_t current_picture = -1;
  int32_t is_pushed = 0;
  int32_t is_over = 0;
  int32_t font = 0;
  int32_t text_colour = 0;
  int32_t left_click_action = 2;  // 0 none, 1 set cursor mode, 2 run "interface_click"
  int32_t right_click_action = 0;
  int32_t left_click_data = 0;
  int32_t right_click_data = 0;
};

class GUILabel : public GUIObject {
 public:
  void write_to_file(DataWriter& out) const override;
  void read_from_file(DataReader& in, int version) override;

  char text[200] = {};
  int32_t font = 0;
  int32_t text_colour = 0;
  int32_t alignment = 0;  // 0 left, 1 right, 2 centre
};

class GUITextBox : public GUIObject {
 public:
  void write_to_file(DataWriter& out) const override;
  void read_from_file(DataReader& in, int version) override;

  char text[200] = {};
  int32_t font = 0;
  int32_t text_colour = 0;
  int32_t box_flags = 0;  // bit 0: no border
};

class GUIListBox : public GUIObject {
 public:
  void write_to_file(DataWriter& out) const override;
  // A stored item count outside 0..200 ends the program.
  void read_from_file(DataReader& in, int version) override;

  std::string items[kMaxListBoxItems];
  int32_t item_count = 0;
  int32_t selected = 0;
  int32_t top_item = 0;
  int32_t mouse_rel_x = 0;
  int32_t mouse_rel_y = 0;
  int32_t row_height = 0;
  int32_t rows_shown = 0;
  int32_t font = 0;
  int32_t text_colour = 0;
  int32_t selected_text_colour = 7;
  int32_t box_flags = 0;  // bit 0: no border and no scroll arrows
};

class GUISlider : public GUIObject {
 public:
  void write_to_file(DataWriter& out) const override;
  void read_from_file(DataReader& in, int version) override;

  int32_t min_value = 0;
  int32_t max_value = 10;
  int32_t value = 0;
  int32_t is_pressed = 0;
  int32_t handle_sprite = -1;
  int32_t handle_offset = 0;
  int32_t background_sprite = 0;
  // Kept by drawing, for hit tests.
  int32_t handle_left = 0, handle_right = 0, handle_top = 0, handle_bottom = 0;
};

class GUIInv : public GUIObject {
 public:
  int32_t is_over = 0;
};

// The static control arrays, shared by all GUIs for the whole run.
extern GUIButton gui_buttons[kControlArraySize];
extern GUILabel gui_labels[kControlArraySize];
extern GUIInv gui_inv_windows[kControlArraySize];
extern GUISlider gui_sliders[kControlArraySize];
extern GUITextBox gui_text_boxes[kControlArraySize];
extern GUIListBox gui_list_boxes[kControlArraySize];
extern int num_gui_buttons, num_gui_labels, num_gui_inv_windows, num_gui_sliders, num_gui_text_boxes,
    num_gui_list_boxes;

// The loaded game's GUIs: room for 40 records (count in the game definition).
extern GUIMain* guis;
// Set whenever a GUI's look changes; the renderer redraws and clears it.
extern int guis_changed;

// Reads a GUI block into `guis` (room for 40) and the control arrays, and
// stores the GUI count in `game`. The faults of the block's own checks end the
// program; a short read or a list box with more items than it holds is a
// DataError.
void read_gui(DataReader& in, GUIMain* guis, GameDefinition& game);
// Writes the block as version 105.
void write_gui(DataWriter& out, const GUIMain* guis, const GameDefinition& game);

}  // namespace data
