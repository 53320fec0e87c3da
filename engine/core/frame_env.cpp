// The engine's own answers to the game frame's environment: each calls the
// part that performs the step.
#include "core/frame_env.h"

#include <string>

#include "audio/ambient.h"
#include "audio/channels.h"
#include "audio/music.h"
#include "audio/sound_effects.h"
#include "base/diagnostics.h"
#include "core/debug_info.h"
#include "core/draw_layers.h"
#include "core/engine_env.h"
#include "core/events.h"
#include "core/game_frame.h"
#include "core/new_game.h"
#include "core/setup_file.h"
#include "core/startup.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/overlays.h"
#include "gfx/present.h"
#include "gfx/render.h"
#include "gfx/transitions.h"
#include "script/characters.h"
#include "script/interaction_events.h"
#include "script/script_runs.h"
#include "script/system_info.h"
#include "script/vm.h"
#include "ui/cursors.h"
#include "ui/gui_runtime.h"
#include "ui/input.h"
#include "ui/inventory_window.h"
#include "ui/mouse.h"
#include "ui/text_display.h"
#include "world/areas.h"
#include "world/backgrounds.h"
#include "world/characters_update.h"
#include "world/hit_test.h"
#include "world/inventory.h"
#include "world/room.h"
#include "world/room_scene.h"

namespace core {

namespace {

// Connects the game frame to scripts, world, drawing, GUIs and sound through one replaceable
// object. Core code asks frame_env() for the environment in use and calls its methods, which pass
// the call on to the part concerned or read and write that part's variables. Where a method does
// more, it guards an index or a null pointer, supplies a fallback value or adapts the arguments.
// What is kept here is the installed pointer, the engine's default environment and one copied
// string; the game's own state stays in the other parts.
FrameEnv* g_env = nullptr;

// The null test comes first because the character table may not exist yet. With a character_count
// of 3, the numbers 0 to 2 pass and -1 and 3 fail. The character queries below go through this
// test before they index the table.
bool valid_character(int n) { return script::characters && n >= 0 && n < data::game_definition.character_count; }

// Adapts the debugger's line handler to the hook signature of the script machine and drops calls
// that come without an instance.
void debug_line_hook(script::ScriptInstance* instance, int32_t line) {
  if (instance) script_debug_line_hook(instance, line);
}

}  // namespace

// Only the pointer is stored, so the object must stay alive until another environment, or null, is
// installed.
void set_frame_env(FrameEnv* env) { g_env = env; }

// The default environment is built on the first call and lasts until the program ends. The choice
// is made anew on each call, so code that holds a reference from an earlier call keeps using that
// environment after a switch.
FrameEnv& frame_env() {
  static FrameEnv engine;
  return g_env ? *g_env : engine;
}

// ---- Start-up and shutdown.

bool FrameEnv::take_abort_request() { return abort_requested.exchange(0) != 0; }
// game_frame calls this just before the shutdown that follows a close request, so the flag is
// already set when the shutdown begins.
void FrameEnv::set_exited_properly() { exited_properly = 1; }
// The core:: prefix is needed: inside the class the bare name means this method, not the variable.
// starting_room below needs it for the same reason.
int FrameEnv::debug_flags() { return core::debug_flags; }

// ---- Room change and the world.

int FrameEnv::displayed_room() { return world::displayed_room; }
int FrameEnv::starting_room() { return core::starting_room; }
int FrameEnv::new_room_state() { return world::new_room_state; }
// game_frame and run_room_entry_event write 0 here for a while to mark the room entry as taken
// care of; see there before adding another writer.
void FrameEnv::set_new_room_state(int state) { world::new_room_state = state; }
int FrameEnv::player_character() { return data::game_definition.player_character; }

// Without a player character the answer is 0,0, so both outputs are set either way and
// ground_level_events looks up that point.
void FrameEnv::player_position(int* x, int* y) {
  *x = script::player_character ? script::player_character->x : 0;
  *y = script::player_character ? script::player_character->y : 0;
}

int FrameEnv::hotspot_at_point(int x, int y) { return world::hotspot_at(x, y); }
int FrameEnv::region_at(int x, int y) { return world::region_at(x, y); }
void FrameEnv::update_objects_and_characters() { world::update_objects_and_characters(); }
int FrameEnv::background_count() { return data::current_room.frame_count; }
void FrameEnv::set_background_frame(int frame) { world::show_background_frame(frame); }
void FrameEnv::new_room(int room) { world::NewRoom(room); }

// game_cycle_with_wait calls this after the frame and then compares the refreshed location with
// the one the cursor was changed for.
void FrameEnv::refresh_location_under_mouse() {
  int x = 0, y = 0;
  mouse_in_game_units(&x, &y);
  world::update_location_under(x, y);
}

bool FrameEnv::character_index_valid(int n) { return valid_character(n); }
// An invalid number gives room -1 instead of a read outside the table.
int FrameEnv::character_room(int n) { return valid_character(n) ? script::characters[n].room : -1; }
// The stored value is reduced to yes or no; an invalid number counts as not walking.
bool FrameEnv::character_walking(int n) { return valid_character(n) && script::characters[n].walking != 0; }

// ---- Script runs and interactions.

int FrameEnv::in_script_count() { return script::in_script_count; }
int FrameEnv::in_rep_exec_always() { return script::in_rep_exec_always; }

// Runs near the start of each frame, before that frame's own script runs. The release of retired
// room scripts is tied to it, so an environment that overrides this method must do both steps or
// call this one.
void FrameEnv::notify_script_alive() {
  script::notify_script_alive();
  world::release_retired_room_scripts();
}

void FrameEnv::run_rep_exec_always_all() { script::run_rep_exec_always_all(); }

void FrameEnv::run_script_function_int(const char* name, int value) {
  script::run_script_function_int(script::global_script_instance, name, value);
}

void FrameEnv::run_script_function_noargs(const char* name) {
  script::run_script_function_noargs(script::global_script_instance, name);
}

// The flag is ignored because the name already tells whether the function takes the argument. The
// value is passed on in both cases, followed by 0 for the second argument.
void FrameEnv::queue_script_call(const char* name, bool, int value) {
  script::request_record().queue_script_call(name, value, 0);
}

void FrameEnv::run_on_event(int event, int data) { script::dispatch_on_event(event, data); }
void FrameEnv::run_hotspot_interaction(int hotspot, int event) { world::run_hotspot_event(hotspot, event); }
void FrameEnv::run_room_interaction(int event) { world::run_room_event(event); }
// ground_level_events passes event 0 for standing on the region, 1 for walking onto it and 2 for
// walking off it.
void FrameEnv::run_region_interaction(int region, int event) { world::run_region_event(region, event); }
// A copy that stays as it was while the dispatcher's own target changes, so
// that a caller can put back what it read.
const char* FrameEnv::interaction_target_format() {
  // The string is static so that the returned pointer is still good after the return. The next
  // call overwrites it, so a caller that needs two targets side by side must copy the first.
  static std::string copy;
  copy = script::interaction_target_format();
  return copy.c_str();
}
int FrameEnv::interaction_target_id() { return script::interaction_target_id(); }
void FrameEnv::set_interaction_target(const char* format, int id) { script::set_interaction_target(format, id); }

// Item 5 gives the pattern "inventory%d" with the number 5, and item 0 counts as an item too. A
// negative item sets the number to 0.
void FrameEnv::set_interaction_target(int item) {
  if (item >= 0)
    set_interaction_target("inventory%d", item);
  else
    set_interaction_target("", 0);
}

ScriptKind FrameEnv::script_kind(const void* instance) { return script_kind_of(instance); }
// Classifies the current instance by the same function as script_kind, so both methods agree on
// what counts as global, room or other.
ScriptKind FrameEnv::running_script_kind() { return script_kind_of(script::current_script_instance); }
// Switching off installs a null hook, so the script machine has no line handler of ours to call.
void FrameEnv::set_script_debug_hook(bool on) { script::set_script_debug_hook(on ? debug_line_hook : nullptr); }

// ---- GUIs and cursors.

void FrameEnv::update_gui_disabled_state() { ui::update_gui_disabled_state(); }
int FrameEnv::animating_button_count() { return ui::animating_button_count(); }
bool FrameEnv::advance_button_animation(int i) { return ui::advance_button_animation(i); }
void FrameEnv::remove_button_animation(int i) { ui::remove_button_animation(i); }
void FrameEnv::process_interface(int gui, int control) { ui::process_gui_click(gui, control); }
int FrameEnv::popup_gui() { return ui::popup_gui(); }
void FrameEnv::set_cursor_mode(int mode) { ui::set_cursor_mode(mode); }
void FrameEnv::set_mouse_cursor(int cursor) { ui::set_mouse_cursor(cursor); }
void FrameEnv::set_default_cursor() { ui::set_default_cursor(); }
bool FrameEnv::showing_mode_cursor() { return ui::showing_mode_cursor(); }
int FrameEnv::cursor_mode() { return ui::cursor_mode(); }

// ---- Per-frame input and replays.

void FrameEnv::handle_frame_input() { ui::handle_frame_input(*this); }
void FrameEnv::start_replay_recording() { ui::start_replay_recording(); }

// ---- Drawing and transitions.

void FrameEnv::collect_room_sprites() { world::collect_room_sprites(core::debug_flags); }
void FrameEnv::draw_things() { core::draw_things(); }
void FrameEnv::present_frame() { core::present_frame(*this); }

int FrameEnv::current_cursor() { return ui::current_cursor(); }
void FrameEnv::set_pointer_sprite(int sprite) { ui::set_pointer_sprite(sprite); }

int FrameEnv::location_type_at_mouse() {
  int x = 0, y = 0;
  mouse_in_game_units(&x, &y);
  return world::location_type_at(x, y);
}

// The hotspot the mouse is over as a location: none under a GUI, and none
// where a character or object stands in front of it.
int FrameEnv::hotspot_at_mouse() {
  int x = 0, y = 0;
  mouse_in_game_units(&x, &y);
  return world::get_location_type_at(x, y, false) == world::kLocationHotspot ? world::location_id : 0;
}

void FrameEnv::queue_hotspot_mouse_over(int hotspot) {
  constexpr int kHotspotMouseOver = 6;  // the hotspot interaction event
  core::queue_event(kEventInteraction, kBlockHotspot, hotspot, kHotspotMouseOver);
}

void FrameEnv::play_frame_sound(int sound) {
  if (sound > 0) audio::play_sound_on_free_channel(sound, audio::kFrameSoundPriority);
}

void FrameEnv::clear_speech_just_finished() { ui::clear_speech_just_finished(); }
bool FrameEnv::debug_console_shown() { return script::play_state.debug_mode != 0 && base::debug_console_shown(); }
bool FrameEnv::vsync_wanted() { return script::system_info.vsync > 0 && setup_config.window_mode == 0; }

void FrameEnv::poll_mouse() { ui::input_mouse_update(ui::kInputMousePoll); }

void FrameEnv::mouse_position(int& x, int& y) {
  x = ui::mouse_x;
  y = ui::mouse_y;
}

gfx::ScreenRect FrameEnv::draw_pointer(BITMAP* target) {
  ui::mouse_set_draw_target(target);
  // Showing the pointer polls the mouse; a replay records or replays it.
  ui::input_mouse_update(ui::kMouseShow);
  gfx::ScreenRect r;
  if (!ui::mouse_drawn_rect(r.x, r.y, r.w, r.h)) return gfx::ScreenRect();
  return r;
}

void FrameEnv::remove_pointer() { ui::input_mouse_update(ui::kMouseHide); }
int FrameEnv::colour_depth() { return gfx::display_depth > 0 ? gfx::display_depth : 8; }
void FrameEnv::apply_game_palette() { gfx::apply_game_palette(); }
void FrameEnv::fade_in_screen(int speed) { gfx::fade_in_screen(speed); }
void FrameEnv::run_transition_in(int effect) { gfx::run_transition_in(effect); }
int FrameEnv::text_overlay_count() { return gfx::text_overlay_count(); }

// ---- Sound.

void FrameEnv::poll_playing_clips() { audio::poll_playing_clips(); }
void FrameEnv::poll_sound_channels() { audio::poll_sound_channels(); }
void FrameEnv::update_sound_and_music() { audio::update_sound_and_music(); }
void FrameEnv::update_ambient_volume() { audio::update_ambient_volume(); }
void FrameEnv::play_new_music(int number) { audio::play_new_music(number); }
void FrameEnv::update_music_volume() { audio::update_music_volume(); }

// ---- Per-frame input's questions that the core answers.

int FrameEnv::event_count() { return event_queue_count; }
// Without core:: this would call itself without end instead of reaching the queue.
void FrameEnv::queue_event(int type, int data1, int data2, int data3) { core::queue_event(type, data1, data2, data3); }
// The same test as in game_frame, which updates the world only while the level is 0 or less.
bool FrameEnv::game_paused() { return pause_level > 0; }
void FrameEnv::pause_game() { script_PauseGame(); }
// Both values are needed. game_frame moves the room state into frame_new_room_state and zeroes the
// original before it runs the queue, so the original alone would miss an entry in progress. The
// copy keeps its value until the next frame assigns it, so input in the frame after an entry still
// sees a change pending.
bool FrameEnv::room_change_pending() { return new_room_state() != 0 || frame_new_room_state != 0; }

// ---- Per-frame input's questions of other parts.

int FrameEnv::complete_overlay_count() { return gfx::complete_screen_overlay_shown() ? 1 : 0; }
void FrameEnv::remove_text_overlays() { gfx::remove_text_overlays(); }
int FrameEnv::gui_count() { return ui::runtime_gui_count(); }
ui::FrameGui FrameEnv::gui(int g) { return ui::runtime_gui(g); }
bool FrameEnv::gui_mouse_over(int g) { return ui::gui_mouse_over(g); }
void FrameEnv::set_gui_on(int g, int on) { ui::set_gui_on(g, on); }
ui::FrameControl FrameEnv::control(int g, int c) { return ui::runtime_control(g, c); }
void FrameEnv::set_control_activated(int g, int c, int activated) { ui::set_control_activated(g, c, activated); }
void FrameEnv::gui_mouse_down(int g) { ui::gui_mouse_down(g); }
void FrameEnv::gui_mouse_up(int g) { ui::gui_mouse_up(g); }
void FrameEnv::text_box_key(int g, int c, int key) { ui::text_box_key(g, c, key); }
int FrameEnv::all_guis_disabled() { return ui::all_guis_disabled(); }
void FrameEnv::set_popup_gui(int g) { ui::set_popup_gui(g); }
void FrameEnv::close_popup_gui(int g) { ui::close_popup_gui(g); }
void FrameEnv::set_inventory_click(int x, int y) { ui::set_inventory_click(x, y); }
int FrameEnv::inventory_slot_under_mouse(int g, int c) { return ui::inventory_slot_under_mouse(g, c); }
void FrameEnv::run_inventory_event(int item, int event) { ui::run_inventory_event_on_screen(item, event); }
void FrameEnv::set_active_inventory(int item) { world::set_active_inventory(item); }
void FrameEnv::run_inventory_interaction(int item, int mode) { world::run_inventory_interaction(item, mode); }
void FrameEnv::toggle_debug_console() { core::toggle_debug_console(); }
void FrameEnv::show_room_information() { core::show_room_information(); }
void FrameEnv::show_engine_information() { core::show_engine_information(); }

}  // namespace core
