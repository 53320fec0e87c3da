// What the game frame, the waits and the event queue reach outside the
// engine core: one call for each step that another part performs, and the
// state of those parts that the frame reads. The environment also answers the
// per-frame input's questions (it is the input step's FrameInputHost): the
// event queue, pause, the debug console and the plug-in answers come from
// the core itself; the GUI, overlay, inventory and room questions belong to
// their parts.
//
// Every default stands in for a part that is built elsewhere, as its comment
// says, and does nothing (or answers "none"). The engine installs an
// environment of its own (set_frame_env) that forwards to those parts once
// they exist; tests install recording fakes.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "ui/frame_input.h"

namespace core {

// The fields of the game state record that the frame, the waits, the event
// queue and the cutscenes use. They point into the game state record once
// it is bound (bind_frame_play_fields); until then into this part's own copy,
// which holds the values of a game's start.
struct FramePlayFields {
  int32_t* disabled_user_interface;
  int32_t* debug_mode;
  int32_t* no_hicolour_fade_in;
  int32_t* cutscene_skip_mode;
  int32_t* skipping_cutscene;
  int32_t* bg_frame_speed;
  int32_t* region_under_player;
  int32_t* screen_faded_out;
  int32_t* bg_frame;
  int32_t* bg_frame_delay;
  int16_t* wait_counter;
  int32_t* fade_effect;
  int32_t* bg_frame_locked;
  int32_t* screen_tint;
  int32_t* room_changes;
  int32_t* shake_frames_left;
  int32_t* music_after_skip;
  int32_t* skip_until_char_stops;
  int32_t* location_under_mouse;
  int32_t* cursor_location;
  int32_t* restore_cursor_mode;
  int32_t* restore_cursor_image;
  int32_t* ground_level_areas_disabled;
};
// Binds the fields to the game state record. The per-frame input's fields
// (ui::bind_frame_input_fields) must be bound to the same record.
void bind_frame_play_fields(const FramePlayFields& fields);
const FramePlayFields& frame_play_fields();
// Back to this part's own copy, reset to a game's start; the per-frame
// input's fields are bound to the same copy.
void reset_frame_play_fields();

// Which script an instance runs.
enum class ScriptKind { kNone, kGlobal, kRoom, kOther };

class FrameEnv : public ui::FrameInputHost {
 public:
  // ---- Start-up and shutdown (these defaults are start-up's own state).
  // True once when the window's close button was pressed; clears the request.
  virtual bool take_abort_request();
  virtual void set_exited_properly();
  // The engine debug flags of the command line (0x8 "-noupdate").
  virtual int debug_flags();
  // The calendar time in seconds, for the frames-per-second count.
  virtual long calendar_seconds() { return static_cast<long>(std::time(nullptr)); }

  // ---- Room change and the world (rooms, characters, hit-testing).
  virtual int displayed_room() { return -1; }
  virtual int starting_room() { return 0; }
  // Set by the room loader: 1 entered, 2 first visit, 3 after a restore.
  virtual int new_room_state() { return 0; }
  virtual void set_new_room_state(int) {}
  virtual int player_character() { return 0; }
  void player_position(int* x, int* y) override { *x = *y = 0; }
  virtual int hotspot_at_point(int, int) { return 0; }
  virtual int region_at(int, int) { return 0; }
  virtual void update_objects_and_characters() {}
  virtual int background_count() { return 1; }
  virtual void set_background_frame(int) {}
  virtual void new_room(int) {}
  // GetLocationName for the mouse position in game units, the text dropped:
  // keeps PlayState::location_under_mouse current.
  virtual void refresh_location_under_mouse() {}
  virtual bool character_index_valid(int) { return false; }
  virtual int character_room(int) { return -1; }
  virtual bool character_walking(int) { return false; }

  // ---- Script runs and interactions.
  int in_script_count() override { return 0; }
  virtual int in_rep_exec_always() { return 0; }
  virtual void notify_script_alive() {}
  virtual void run_rep_exec_always_all() {}
  // A global script function now, or queued on the running script when one
  // runs; `name` is the queued form ("!" + name when it takes the argument).
  virtual void run_script_function_int(const char*, int) {}
  virtual void run_script_function_noargs(const char*) {}
  virtual void queue_script_call(const char*, bool /*has_argument*/, int) {}
  virtual void dispatch_on_event(int, int) {}
  // The interaction event of hotspot `hotspot` / of the room itself, from
  // the current room's state.
  virtual void run_hotspot_interaction(int, int) {}
  virtual void run_room_interaction(int) {}
  virtual void run_region_interaction(int, int) {}
  // The thing whose interaction runs: a name pattern and a number.
  virtual const char* interaction_target_format() { return ""; }
  virtual int interaction_target_id() { return 0; }
  virtual void set_interaction_target(const char*, int) {}
  virtual ScriptKind script_kind(const void* /*instance*/) { return ScriptKind::kNone; }
  // The kind of the script now running, kNone when none runs.
  virtual ScriptKind running_script_kind() { return ScriptKind::kNone; }
  // Installs (true) or removes the single-step debugger's per-line hook.
  virtual void set_script_debug_hook(bool) {}

  // ---- GUIs and cursors.
  virtual void update_gui_disabled_state() {}
  virtual int animating_button_count() { return 0; }
  // Advances entry i; true when its animation ended.
  virtual bool advance_button_animation(int) { return false; }
  virtual void remove_button_animation(int) {}
  virtual void process_interface(int, int) {}
  void set_guis_changed() override {}
  int popup_gui() override { return -1; }
  virtual void set_cursor_mode(int) {}
  void set_mouse_cursor(int) override {}
  virtual void set_default_cursor() {}
  // True when the cursor on show is the current mode's own cursor.
  virtual bool showing_mode_cursor() { return true; }

  // ---- Per-frame input and replays. The default runs the input step.
  virtual void handle_frame_input() { ui::handle_frame_input(*this); }
  virtual void start_replay_recording() {}

  // ---- Drawing and transitions.
  virtual void collect_room_sprites() {}
  virtual void draw_things() {}
  virtual void present_frame() {}
  virtual int colour_depth() { return 8; }
  virtual void apply_game_palette() {}
  virtual void fade_in_screen(int /*speed*/) {}
  // The box-in, dissolve and crossfade transitions in (fade effect 2 to 4).
  virtual void run_transition_in(int) {}
  int text_overlay_count() override { return 0; }

  // ---- Sound.
  // Every channel whose clip is not done.
  virtual void poll_playing_clips() {}
  virtual void poll_sound_channels() {}
  virtual void update_sound_and_music() {}
  virtual void update_ambient_volume() {}
  virtual void play_new_music(int) {}
  virtual void update_music_volume() {}

  // ---- Per-frame input's questions that the core answers.
  int event_count() final;
  void queue_event(int type, int data1, int data2, int data3) final;
  bool interface_enabled() final;
  bool game_paused() final;
  void pause_game() final;
  bool room_change_pending() final;
  bool plugin_handles(int event, int data) final;
  void debug_message(const std::string& text) final;

  // ---- Per-frame input's questions of other parts (GUIs, overlays,
  // inventory, the room, debugging).
  int game_option(int) override { return 0; }
  int cursor_mode() override { return 0; }
  void run_on_event(int event, int data) override { dispatch_on_event(event, data); }
  int complete_overlay_count() override { return 0; }
  void remove_text_overlays() override {}
  int gui_count() override { return 0; }
  ui::FrameGui gui(int) override { return ui::FrameGui(); }
  bool gui_mouse_over(int) override { return false; }
  void set_gui_on(int, int) override {}
  ui::FrameControl control(int, int) override { return ui::FrameControl(); }
  void set_control_activated(int, int, int) override {}
  void gui_mouse_down(int) override {}
  void gui_mouse_up(int) override {}
  void text_box_key(int, int, int) override {}
  int all_guis_disabled() override { return 0; }
  void set_popup_gui(int) override {}
  void close_popup_gui(int) override {}
  void set_inventory_click(int, int) override {}
  int inventory_slot_under_mouse(int, int) override { return -1; }
  void set_interaction_target(int) override {}
  void run_inventory_event(int, int) override {}
  void set_active_inventory(int) override {}
  void run_inventory_interaction(int, int) override {}
  void room_edges(int* left, int* right, int* top, int* bottom) override {
    *left = *top = -1000;
    *right = *bottom = 100000;
  }
  void toggle_debug_console() override {}
  void show_room_information() override {}
  void show_engine_information() override {}
};

// The environment in use; the caller keeps ownership. Null puts back the
// defaults.
void set_frame_env(FrameEnv* env);
FrameEnv& frame_env();

}  // namespace core
