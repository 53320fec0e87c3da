// What the game frame, the waits and the event queue reach outside the
// engine core: one call for each step that another part performs, and the
// state of those parts that the frame reads. The environment also answers the
// per-frame input's questions (it is the input step's FrameInputHost): the
// event queue, pause and the room change come from the core itself; the GUI,
// overlay, inventory and cursor questions belong to their parts.
//
// Every default is the engine's own: it calls the part that performs the
// step. Tests derive a recording
// environment from it and install it with set_frame_env.
#pragma once

#include <ctime>

#include "gfx/render.h"
#include "ui/frame_input.h"

namespace core {

// Which script an instance runs.
enum class ScriptKind { kNone, kGlobal, kRoom, kOther };

class FrameEnv : public ui::FrameInputHost {
 public:
  // ---- Start-up and shutdown.
  // True once when the window's close button was pressed; clears the request.
  virtual bool take_abort_request();
  virtual void set_exited_properly();
  // The engine debug flags of the command line (0x8 "-noupdate").
  virtual int debug_flags();
  // The calendar time in seconds, for the frames-per-second count.
  virtual long calendar_seconds() { return static_cast<long>(std::time(nullptr)); }

  // ---- Room change and the world (rooms, characters, hit-testing).
  virtual int displayed_room();
  virtual int starting_room();
  // Set by the room loader: 1 entered, 2 first visit, 3 after a restore.
  virtual int new_room_state();
  virtual void set_new_room_state(int state);
  virtual int player_character();
  virtual void player_position(int* x, int* y);
  virtual int hotspot_at_point(int x, int y);
  virtual int region_at(int x, int y);
  virtual void update_objects_and_characters();
  virtual int background_count();
  virtual void set_background_frame(int frame);
  virtual void new_room(int room);
  // GetLocationName for the mouse position in game units, the text dropped:
  // keeps PlayState::location_under_mouse current.
  virtual void refresh_location_under_mouse();
  virtual bool character_index_valid(int character);
  virtual int character_room(int character);
  virtual bool character_walking(int character);

  // ---- Script runs and interactions.
  virtual int in_script_count();
  virtual int in_rep_exec_always();
  // Also frees the room scripts that were left while a run of them waited.
  virtual void notify_script_alive();
  virtual void run_rep_exec_always_all();
  // A global script function now, or queued on the running script when one
  // runs; `name` is the queued form ("!" + name when it takes the argument).
  virtual void run_script_function_int(const char* name, int value);
  virtual void run_script_function_noargs(const char* name);
  virtual void queue_script_call(const char* name, bool has_argument, int value);
  // "on_event"(event, data) on the global script (queued while one runs).
  void run_on_event(int event, int data) override;
  // The interaction event of hotspot `hotspot` / of the room itself, from
  // the current room's state.
  virtual void run_hotspot_interaction(int hotspot, int event);
  virtual void run_room_interaction(int event);
  virtual void run_region_interaction(int region, int event);
  // The thing whose interaction runs: a name pattern and a number.
  virtual const char* interaction_target_format();
  virtual int interaction_target_id();
  virtual void set_interaction_target(const char* format, int id);
  // An inventory item's interaction (-1: none).
  void set_interaction_target(int item) override;
  virtual ScriptKind script_kind(const void* instance);
  // The kind of the script now running, kNone when none runs.
  virtual ScriptKind running_script_kind();
  // Installs (true) or removes the single-step debugger's per-line hook.
  virtual void set_script_debug_hook(bool on);

  // ---- GUIs and cursors.
  virtual void update_gui_disabled_state();
  virtual int animating_button_count();
  // Advances entry i; true when its animation ended.
  virtual bool advance_button_animation(int i);
  virtual void remove_button_animation(int i);
  virtual void process_interface(int gui, int control);
  int popup_gui() override;
  virtual void set_cursor_mode(int mode);
  void set_mouse_cursor(int cursor) override;
  virtual void set_default_cursor();
  // True when the cursor on show is the current mode's own cursor.
  virtual bool showing_mode_cursor();
  int cursor_mode() override;

  // ---- Per-frame input and replays.
  virtual void handle_frame_input();
  virtual void start_replay_recording();

  // ---- Drawing and transitions.
  // The three render steps (gfx/render.h, gfx/present.h).
  virtual void collect_room_sprites();
  virtual void draw_things();
  virtual void present_frame();
  // What presenting does besides gfx's pieces (core/draw_layers.h): the
  // cursor on show (-1 none) and the picture the pointer shows, what lies
  // under the mouse (0 nothing) and the hotspot there as a location (0 none),
  // the hotspot's mouse-moves-over event queued, the sound of a view frame
  // the cursor animation shows (0 none), the speech's just-finished mark
  // cleared, whether the debug console is drawn and whether presenting waits
  // for the retrace.
  virtual int current_cursor();
  virtual void set_pointer_sprite(int sprite);
  virtual int location_type_at_mouse();
  virtual int hotspot_at_mouse();
  virtual void queue_hotspot_mouse_over(int hotspot);
  virtual void play_frame_sound(int sound);
  virtual void clear_speech_just_finished();
  virtual bool debug_console_shown();
  virtual bool vsync_wanted();
  // The mouse and its pointer, through the input layer (so that a replay
  // records or replays them): a poll, the position in screen pixels, the
  // pointer drawn into `target` (the rectangle it covers, empty when it is
  // not drawn) and removed again.
  virtual void poll_mouse();
  virtual void mouse_position(int& x, int& y);
  virtual gfx::ScreenRect draw_pointer(BITMAP* target);
  virtual void remove_pointer();
  virtual int colour_depth();
  virtual void apply_game_palette();
  virtual void fade_in_screen(int speed);
  // The box-in, dissolve and crossfade transitions in (fade effect 2 to 4).
  virtual void run_transition_in(int effect);
  int text_overlay_count() override;

  // ---- Sound.
  // Every channel whose clip is not done.
  virtual void poll_playing_clips();
  virtual void poll_sound_channels();
  virtual void update_sound_and_music();
  virtual void update_ambient_volume();
  virtual void play_new_music(int number);
  virtual void update_music_volume();

  // ---- Per-frame input's questions that the core answers.
  int event_count() final;
  void queue_event(int type, int data1, int data2, int data3) final;
  bool game_paused() final;
  void pause_game() final;
  bool room_change_pending() final;

  // ---- Per-frame input's questions of other parts (GUIs, overlays,
  // inventory, debugging).
  int complete_overlay_count() override;
  void remove_text_overlays() override;
  int gui_count() override;
  ui::FrameGui gui(int g) override;
  bool gui_mouse_over(int g) override;
  void set_gui_on(int g, int on) override;
  ui::FrameControl control(int g, int c) override;
  void set_control_activated(int g, int c, int activated) override;
  void gui_mouse_down(int g) override;
  void gui_mouse_up(int g) override;
  void text_box_key(int g, int c, int key) override;
  int all_guis_disabled() override;
  void set_popup_gui(int g) override;
  void close_popup_gui(int g) override;
  void set_inventory_click(int x, int y) override;
  int inventory_slot_under_mouse(int g, int c) override;
  void run_inventory_event(int item, int event) override;
  void set_active_inventory(int item) override;
  void run_inventory_interaction(int item, int mode) override;
  void toggle_debug_console() override;
  void show_room_information() override;
  void show_engine_information() override;
};

// The environment in use; the caller keeps ownership. Null puts back the
// engine's own.
void set_frame_env(FrameEnv* env);
FrameEnv& frame_env();

}  // namespace core
