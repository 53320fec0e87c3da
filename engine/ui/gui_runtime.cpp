#include "ui/gui_runtime.h"

#include "base/not_built.h"

namespace ui {

void clear_popup_gui() { QAV_NOT_BUILT("ui::clear_popup_gui"); }

void update_gui_zorder() { QAV_NOT_BUILT("ui::update_gui_zorder"); }

void create_gui_bitmap(int /*gui*/) { QAV_NOT_BUILT("ui::create_gui_bitmap"); }

void destroy_gui_bitmaps() { QAV_NOT_BUILT("ui::destroy_gui_bitmaps"); }

int runtime_gui_count() {
  QAV_NOT_BUILT("ui::runtime_gui_count");
  return 0;
}

FrameGui runtime_gui(int) {
  QAV_NOT_BUILT("ui::runtime_gui");
  return FrameGui();
}

FrameControl runtime_control(int, int) {
  QAV_NOT_BUILT("ui::runtime_control");
  return FrameControl();
}

bool gui_mouse_over(int) {
  QAV_NOT_BUILT("ui::gui_mouse_over");
  return false;
}

void set_gui_on(int, int) { QAV_NOT_BUILT("ui::set_gui_on"); }
void InterfaceOn(int) { QAV_NOT_BUILT("ui::InterfaceOn"); }
void InterfaceOff(int) { QAV_NOT_BUILT("ui::InterfaceOff"); }
void set_control_activated(int, int, int) { QAV_NOT_BUILT("ui::set_control_activated"); }
void gui_mouse_down(int) { QAV_NOT_BUILT("ui::gui_mouse_down"); }
void gui_mouse_up(int) { QAV_NOT_BUILT("ui::gui_mouse_up"); }
void text_box_key(int, int, int) { QAV_NOT_BUILT("ui::text_box_key"); }

int all_guis_disabled() {
  QAV_NOT_BUILT("ui::all_guis_disabled");
  return 0;
}

int popup_gui() {
  QAV_NOT_BUILT("ui::popup_gui");
  return -1;
}

void set_popup_gui(int) { QAV_NOT_BUILT("ui::set_popup_gui"); }
void close_popup_gui(int) { QAV_NOT_BUILT("ui::close_popup_gui"); }
void update_gui_disabled_state() { QAV_NOT_BUILT("ui::update_gui_disabled_state"); }

int animating_button_count() {
  QAV_NOT_BUILT("ui::animating_button_count");
  return 0;
}

bool advance_button_animation(int) {
  QAV_NOT_BUILT("ui::advance_button_animation");
  return true;
}

void remove_button_animation(int) { QAV_NOT_BUILT("ui::remove_button_animation"); }
void process_gui_click(int, int) { QAV_NOT_BUILT("ui::process_gui_click"); }

int gui_at_point(int, int) {
  QAV_NOT_BUILT("ui::gui_at_point");
  return -1;
}

int inventory_item_in_gui_at(int, int, int) {
  QAV_NOT_BUILT("ui::inventory_item_in_gui_at");
  return -1;
}

}  // namespace ui
