// Room rendering: each game frame the renderer is handed the room's scene
// (gfx/scene.h: the background, walk-behinds, viewport and every visible
// object and character placed in the room), restores the background where
// the last frame drew, prepares each sprite's picture (zoom, mirroring,
// light, tint and walk-behind cut-outs), sorts them by baseline into the draw
// list, appends the screen overlays and the GUIs, and draws the list onto
// back_buffer, marking what it draws dirty. Walk-behinds are never drawn over
// sprites: the sprite pixels a walk-behind area would hide become the
// sprite's mask colour first.
//
// The second step's GUI layer and debugger box are the engine's (core adds
// them between begin_draw_list and draw_draw_list); so are the cursor
// animation, the debug console and the pointer of the third (core runs
// presenting's pieces with them between). What the steps still need of the
// rest of the engine (the room shown, plug-in hooks, the transitions' and
// the video player's needs) is reached through RenderHost; the engine
// installs its own (core), tests their fakes. The game state record's fields are read and
// written in play_state itself (script/play_state.h).
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

#include "gfx/draw.h"
#include "gfx/scene.h"

namespace data {
struct RoomDefinition;
}  // namespace data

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
  uint32_t palette = 0;     // the palette an 8-bit smooth stretch used, 0 none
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
// The cached image of GUI `gui`, null when it has none.
BITMAP* gui_image(int gui);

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

// A screen overlay as the renderer sees it.
struct RenderOverlay {
  BITMAP* bitmap = nullptr;
  int x = 0, y = 0;  // screen pixels; x kOverlayFollowsCharacter: y is a character
  bool complete_screen = false;
};

// A rectangle of the screen in pixels; empty when w or h is 0.
struct ScreenRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

// The bits of the command line's engine debug flags that the render steps read.
constexpr int kRenderNoInterface = 0x1;   // "-noiface": no GUIs
constexpr int kRenderNoSpriteDraw = 0x2;  // "-nosprdisp": sprites collected, not drawn
constexpr int kRenderNoSprites = 0x4;     // "-nospr": no room sprites at all

// What the renderer and the presenter ask of the rest of the engine. The
// engine's answers live in core (core/engine_render_host.h); only the
// answers that are the drawing layer's own have a body here.
class RenderHost {
 public:
  virtual ~RenderHost() = default;

  // ---- The drawing layer's own answers.
  // The sprite cache: the image of sprite n in screen pixels, null for none.
  virtual BITMAP* sprite(int n);
  // The sprite's flag byte from the game data (SPRITE_ALPHA = 0x10).
  virtual int sprite_flags(int n);
  // The display the frame goes to: the library's display bitmap, which is
  // the letterbox band while the game screen is lower than the display.
  virtual BITMAP* display();
  // Waits for the vertical retrace (only with a graphics driver).
  virtual void wait_for_retrace();

  // ---- The room now shown: the background frame raw drawing draws on
  // (null without a room) and its height in game units (0 without one; the
  // transitions' letterbox).
  virtual BITMAP* room_background() = 0;
  virtual int room_height() = 0;

  // ---- Plug-in hooks; the result tells whether the plug-in handled the event.
  virtual int plugin_event(int event, int data) = 0;

  // ---- The game frame's counter (the screen shake's clock), and the whole
  // game palette applied to the display again (a fade's end, presenting).
  virtual long loop_counter() = 0;
  virtual void restore_game_palette() = 0;

  // ---- Transitions and fades (gfx/transitions.h).
  // Feeds every sound channel whose clip plays (each step of a transition).
  virtual void poll_sound() = 0;
  // Ends a running SkipUntilCharacterStops (the script's fades do).
  virtual void end_skip_until_character_stops() = 0;
  // The game's base height in game units, and whether the player asked for
  // letterboxing.
  virtual int game_base_height() = 0;
  virtual bool letterbox_wanted() = 0;

  // ---- The video player (gfx/video.h), through the input layer so that a
  // replay records or replays them.
  // The player's steps of each frame-timer tick besides its own: the frame's
  // sound and music step, and a quit request asked for from outside.
  virtual void video_frame_pass() = 0;
  // The next key waiting, as its engine key code, read away; 0 for none.
  virtual int video_key() = 0;
  // Whether a mouse button was clicked since the last ask (read away).
  virtual bool video_mouse_clicked() = 0;
  // Reads away every pending mouse click.
  virtual void drop_mouse_clicks() = 0;
};

// The host in use; null removes it. The engine installs its own once at
// start-up; the host must outlive its use. Rendering with none installed is a
// fatal error.
void set_render_host(RenderHost* host);
RenderHost& render_host();

// ---- The render steps.
// The first step's start, from the frame's room scene: requests the screen
// tint, takes the scene's viewport (dirtying the screen and keeping a
// blocking text display's overlay in place when it moved), restores the
// background where dirty, empties the lists and raises the pre-collect
// plug-in event. False, with the draw list empty, while a complete-screen
// overlay is shown or before a graphics mode is set: no sprites are added.
bool begin_room_frame(const RoomScene& scene);
// Each sprite of the scene in its order: its image prepared (or reused from
// its cache), cut by the walk-behinds in front of it, added to the sprite
// list. Sorting them into the draw list is sort_sprite_list.
void add_room_sprites(const RoomScene& scene);

// The second step, in the order the engine runs its parts (core adds the GUI
// layer and draws the debugger's box): the plug-in marker and the screen
// overlays appended to the sorted sprites, and the GUI layer value reset;
// then the GUIs; then every entry drawn onto draw_target (back_buffer),
// marking what it covers dirty; then the frame counters.
void begin_draw_list();
void draw_draw_list();
// The counters a frame shows: "--fps" with the frame rate and the loop
// counter, and the replay clock while recording (mode 1) or playing back
// (mode 2).
struct FrameCounters {
  bool fps_shown = false;
  int frames_per_second = 0;
  long loop = 0;
  int replay_mode = 0;
  int replay_seconds = 0;
};
void draw_frame_counters(const FrameCounters& counters);

// The GUI picture cache holds `count` GUIs (the pictures past it freed).
void keep_gui_images(int count);
// GUI `gui`'s cached picture at width x height (at least 1 x 1) in the
// screen's depth, the same bitmap when it already is; null when none could
// be made.
BITMAP* recycle_gui_image(int gui, int width, int height);

void clamp_room_viewport(int room_width, int room_height);
// The room loader's step: the walk-behind mask at the screen size of the
// room's width and height and its column table, and every background frame
// stretched to that size when the room was made for another resolution. A
// first background smaller than the screen ends the game.
void fit_room_to_screen(data::RoomDefinition& room);
// The room loader's step before it: each background frame of the game's
// depth on a display of another depth becomes a copy in the display's depth
// (a frame that cannot be converted stays as it is: the blits convert it);
// otherwise a 16-bit frame is rewritten in the card's channel order when the
// card needs it. `between_frames`, when given, runs between two frames (the
// room loader polls the sound there).
void convert_room_backgrounds(data::RoomDefinition& room, void (*between_frames)() = nullptr);
void compute_walkbehind_columns(BITMAP* mask);
// The bitmap at the screen size of a room of the given size in game units:
// the same one when it fits, else a stretched copy (the original is
// destroyed).
BITMAP* fit_bitmap_to_room(BITMAP* bmp, int room_width, int room_height);
// The sprite's pixels that walk-behind areas of `mask` with a baseline above
// `baseline` hide become its mask colour; (x, y) is its place in room pixels.
void sort_out_walk_behinds(BITMAP* mask, const int16_t* baselines, BITMAP* sprite, int x, int y, int baseline);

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

// Object `object.slot`'s image of this frame in object_images, from its
// cache when sprite, mirroring and tint are unchanged.
void prepare_object_image(const SceneSprite& object);

}  // namespace gfx
