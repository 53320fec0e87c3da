// Room rendering: each game frame the renderer restores the room background
// where the last frame drew, prepares this frame's picture of every visible
// room object and character (zoom, mirroring, light, tint and walk-behind
// cut-outs), sorts them by baseline into the draw list, appends the screen
// overlays and the GUIs, and draws the list onto back_buffer, marking what it
// draws dirty. Walk-behinds are never drawn over sprites: the sprite pixels a
// walk-behind area would hide become the sprite's mask colour first.
//
// What belongs to other parts of the engine (the sprite cache, the room now
// shown, areas and regions, overlays, GUI drawing, plug-in hooks) is reached
// through RenderHost; the game installs the real one. The game state record's
// fields are reached through RenderPlayFields.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gfx/draw.h"

struct RoomDefinition;

namespace gfx {

// ---- Transparency values of list entries, objects, characters and GUIs.
constexpr int kTransparencyOpaque = 0;       // mask-colour pixels skipped
constexpr int kTransparencyInvisible = 255;  // 1..254: the opacity of a translucent draw
constexpr int kTransparencyAlpha = 20000;    // the image's own alpha channel
constexpr int kTransparencyCopy = 20001;     // opaque copy, mask colour included
constexpr int kTransparencyPluginHook = 20002;  // no bitmap: the plug-in drawing hook

// Plug-in hook events the renderer raises.
constexpr int kPluginPreSpriteCollect = 8;
constexpr int kPluginDrawHook = 64;

// Flags of room objects and characters the renderer reads.
constexpr int kObjectIgnoresWalkBehinds = 2;
constexpr int kViewFrameMirrored = 1;
// A walk-behind mask value names an area 1..15 with a baseline.
constexpr int kWalkBehindSlots = 16;
constexpr int kRoomObjectSlots = 20;
constexpr int kCharacterImageBase = kRoomObjectSlots;  // object_images[20 + character]
constexpr int kObjectImageSlots = 170;
// Characters the game state's zoom and drawn-size tables hold.
constexpr int kCharacterTableSlots = 150;
// An overlay at this x follows the character numbered by its y.
constexpr int kOverlayFollowsCharacter = 30000;

struct DrawListEntry {
  BITMAP* bitmap;  // not owned; null only for the plug-in marker
  int baseline;    // sort key (sprite list only)
  int x, y;        // top-left corner on back_buffer
  int transparency;
};

constexpr int kSpriteListSize = 40;
constexpr int kMaxSpriteListCount = 38;
constexpr int kDrawListSize = 100;
constexpr int kMaxDrawListCount = 98;
extern DrawListEntry sprite_list[kSpriteListSize];
extern int sprite_list_count;
extern DrawListEntry draw_list[kDrawListSize];
extern int draw_list_count;

// The transparency the next draw_sprite_blended uses; it resets it to 0.
extern int pending_transparency;

// This frame's prepared image of each room object (0..19) and character
// (20 + number), reused from frame to frame; hit-testing and MergeObject
// read them.
extern BITMAP* object_images[kObjectImageSlots];

// The inputs of the last prepared object image.
struct ObjectImageCache {
  BITMAP* image = nullptr;  // owned
  int sprite = -1;          // -(sprite + 1) when drawn mirrored
  int16_t tint_red = 0, tint_green = 0, tint_blue = 0, tint_level = 0, tint_luminance = 0;
};
extern ObjectImageCache object_image_cache[kRoomObjectSlots];

// The inputs and result of the last prepared character image.
struct CharacterImageCache {
  BITMAP* image = nullptr;  // owned
  int sprite = 0;           // -(sprite + 1) when mirrored
  int zoom = 0;
  int valid = 0;
  int16_t tint_red = 0, tint_green = 0, tint_blue = 0, tint_amount = 0, tint_flag = 0;
  int16_t light_level = 0, luminance = 0;
};
// One per character; the game loader allocates them.
extern std::vector<CharacterImageCache> character_image_cache;
void allocate_character_image_caches(int count);
// Leaving a room: every object and character image cache freed.
void free_object_image_caches();
void invalidate_character_image(int character);
// Frees every image the renderer holds (the lists, images and caches).
void free_render_images();

// Per column of the walk-behind mask: the first area met from the top, the
// first row holding a walk-behind pixel and one past the last.
struct WalkBehindColumn {
  int area = 0;  // 0: the column holds none
  int first_row = 0;
  int end_row = 0;
};
struct WalkBehindColumns {
  std::vector<WalkBehindColumn> columns;
  bool none = true;  // no column holds any: cutting is skipped
};
extern WalkBehindColumns walkbehind_columns;

// The room view's scroll offset in screen pixels.
extern int viewport_x, viewport_y;
// The active inventory item's picture for the GUIs, -1 without an item.
extern int active_inventory_sprite;
// The GUI layer value saved games keep; the draw pass sets it to -1.
extern int saved_gui_layer;

// ---- The game state record's fields the renderer reads and writes. They
// point into the game state record once it binds them; until then into the
// renderer's own copy.
struct RenderPlayFields {
  int16_t* char_zoom;           // kCharacterTableSlots entries
  int16_t* char_drawn_width;    // scaled sizes, 0 at zoom 100
  int16_t* char_drawn_height;
  int32_t* ambient_tint_red;
  int32_t* ambient_tint_green;
  int32_t* ambient_tint_blue;
  int32_t* ambient_tint_level;      // the ambient tint's opacity, 0 off
  int32_t* ambient_tint_luminance;  // 0..250
  int32_t* screen_tint;             // -1 off, else red | green << 8 | blue << 16
  int32_t* speech_font;
  int32_t* gui_draw_order;          // one entry per GUI
  int32_t* ground_level_areas_disabled;
  int16_t* viewport_locked;
  int32_t* disable_antialiasing;
  int32_t* shake_delay;
  int32_t* shake_amount;
  int32_t* shake_frames_left;
  int16_t* flip_mode;
  int32_t* screen_faded_out;
  int32_t* mouse_cursor_hidden;
};
void bind_render_play_fields(const RenderPlayFields& fields);
const RenderPlayFields& render_play_fields();
// Back to the renderer's own copy, with its start values (no tint, no shake).
void reset_render_play_fields();
// Points every field into the game state record (start-up does this once).
void bind_render_play_fields_to_play_state();

// A room object as the renderer sees it.
struct RenderObject {
  int x = 0, y = 0;  // bottom-left corner, game units
  int transparency = 0;
  int sprite = 0;
  int baseline = 0;  // used when above 0, else y
  int view = -1, loop = 0, frame = 0;
  int on = 0;  // drawn only when 1
  int flags = 0;
};

// A screen overlay as the renderer sees it.
struct RenderOverlay {
  BITMAP* bitmap = nullptr;
  int x = 0, y = 0;  // screen pixels; x kOverlayFollowsCharacter: y is a character
  bool complete_screen = false;
};

// What the renderer needs from the rest of the engine. Each default is what
// the engine does while the part behind it is not built: nothing to draw.
class RenderHost {
 public:
  virtual ~RenderHost() = default;

  // The sprite cache: the image of sprite n in screen pixels, null for none.
  virtual BITMAP* sprite(int n);
  // The sprite's flag byte from the game data (SPRITE_ALPHA = 0x10).
  virtual int sprite_flags(int n);

  // The room now shown.
  // The defaults read the room change's current_room and its state.
  virtual int displayed_room();
  virtual int room_width();  // game units
  virtual int room_height();
  virtual BITMAP* room_background();  // the current frame
  // The walk-behind mask at the room's screen size, 8-bit.
  virtual BITMAP* walkbehind_mask();
  // The 16 walk-behind baselines of the room's state.
  virtual const int16_t* walkbehind_baselines();
  virtual int room_object_count();
  virtual RenderObject room_object(int n);
  virtual int region_light(int region);
  virtual int32_t region_tint(int region);
  // Region and walkable area queries in game units; until the areas are
  // built, none.
  virtual int region_at(int /*x*/, int /*y*/) { return 0; }
  virtual int walkable_area_at(int /*x*/, int /*y*/) { return 0; }
  // Whether walkable area n is scaled (its minimum zoom is not 100).
  virtual bool area_scaled(int /*area*/) { return false; }
  virtual int area_zoom_at_y(int /*area*/, int /*y*/) { return 100; }
  // new_room_state of the room change (non-zero while entering a room).
  virtual int new_room_state();

  // The setup's "antialias" option, and the anti-aliased scaler.
  virtual bool antialias_option();
  // Stretches `src` to w x h at (x, y) of `dst`. Until the anti-aliased
  // scaler is built, the library's masked stretch.
  virtual void smooth_stretch_sprite(BITMAP* dst, BITMAP* src, int x, int y, int w, int h);

  // Screen overlays in their order, and the one a blocking text display is
  // waiting on (-1 none).
  virtual std::vector<RenderOverlay> overlays() { return {}; }
  virtual bool complete_screen_overlay_shown() { return false; }
  virtual int blocking_text_overlay() { return -1; }
  virtual void move_overlay_by(int /*index*/, int /*dx*/, int /*dy*/) {}

  // GUIs: shown, drawn into a bitmap at (0, 0), polled for mouse-over.
  virtual bool gui_shown(int gui);
  virtual void draw_gui(int /*gui*/, BITMAP* /*target*/) {}
  virtual void poll_gui(int /*gui*/) {}
  virtual bool interface_disabled() { return false; }
  // The game option for GUIs while the interface is disabled.
  virtual int disabled_gui_option() { return 0; }

  // Plug-in hooks; the result tells whether the plug-in handled the event.
  virtual int plugin_event(int /*event*/, int /*data*/) { return 0; }

  // Diagnostics drawn into the frame.
  // The game frame's counters.
  virtual int frames_per_second();
  virtual long loop_counter();
  // 0 none, 1 recording, 2 playing back; the replay clock in seconds.
  virtual int replay_mode() { return 0; }
  virtual int replay_seconds() { return 0; }
  virtual bool step_debugger_shown() { return false; }
  virtual void draw_step_debugger() {}

  // ---- Presenting the frame (gfx/present.h).
  // The display the frame goes to: the letterbox band when there is one.
  virtual BITMAP* display();
  virtual bool windowed() { return true; }
  virtual void wait_for_retrace();
  virtual void restore_game_palette();
  // The current mouse cursor (-1 none) and the pointer picture it shows.
  virtual int current_cursor() { return -1; }
  virtual void set_pointer_sprite(int /*sprite*/) {}
  // What lies under the mouse, in game units (0 nothing), and the hotspot
  // there (0 none).
  virtual int location_type_at_mouse() { return 0; }
  virtual int hotspot_at_mouse() { return 0; }
  // Queues the hotspot's mouse-moves-over event.
  virtual void queue_hotspot_mouse_over(int hotspot);
  virtual void play_frame_sound(int /*sound*/) {}
  virtual void clear_speech_just_finished() {}
  // The debug console: shown in the game's debug mode once its key shows
  // it (until the key handling is built, never), its last lines (text and
  // script location), oldest first.
  virtual bool debug_console_shown() { return false; }
  virtual std::vector<std::pair<std::string, std::string>> debug_console_lines();
};

// The host in use (a default RenderHost until one is installed); null puts
// the default back. The host must outlive its use.
void set_render_host(RenderHost* host);
RenderHost& render_host();

// ---- The render steps.
void collect_room_sprites();
void Draw_things();

void clamp_room_viewport();
// The room loader's step: the walk-behind mask at the room's screen size and
// its column table, and every background frame stretched to that size when
// the room was made for another resolution. A first background smaller than
// the screen ends the game.
void fit_room_to_screen(::RoomDefinition& room);
// The room loader's step before it: each background frame of the game's
// depth on a display of another depth becomes a copy in the display's depth
// (a frame that cannot be converted stays as it is: the blits convert it);
// otherwise a 16-bit frame is rewritten in the card's channel order when the
// card needs it.
void convert_room_backgrounds(::RoomDefinition& room);
void compute_walkbehind_columns(BITMAP* mask);
// The bitmap at the room's size in screen pixels: the same one when it fits,
// else a stretched copy (the original is destroyed).
BITMAP* fit_bitmap_to_room(BITMAP* bmp);
void sort_out_walk_behinds(BITMAP* sprite, int x, int y, int baseline);

void clear_sprite_list();
void add_to_sprite_list(BITMAP* bmp, int x, int y, int baseline, int transparency, int sprite_number);
void clear_draw_list();
void add_thing_to_draw(BITMAP* bmp, int x, int y, int transparency);
void sort_sprite_list();

void draw_sprite_blended(int x, int y, BITMAP* bmp);
void draw_sprite_number_blended(int sprite_number, int x, int y);
// The same bitmap when its depth and size match, else a new one (the old
// one destroyed). Null when it cannot be allocated.
BITMAP* recycle_bitmap(BITMAP* bmp, int depth, int width, int height);

void prepare_object_image(int object);
void collect_room_objects();
void collect_room_characters();

}  // namespace gfx
