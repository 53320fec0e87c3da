// A displayed room for the tests of objects, areas and backgrounds: a room
// state with objects, views of known sprites, 8-bit masks of the room's size,
// a room host that records blocking waits and palette applications, and a
// renderer host that shows a few sprites.
#pragma once

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/character.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/render_test_host.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/fatal_capture.h"
#include "testkit/game_writer.h"
#include "world/move_list.h"
#include "world/room.h"
#include "world/room_state.h"

namespace world_test {

class WorldRoomHost : public world::RoomHost {
 public:
  // Holds one entry per blocking wait in call order, pushed before any frame runs, so a wait
  // started from inside `frame` lands after the outer one.
  std::vector<int> wait_kinds;
  int palettes_applied = 0;
  // Set by a test to choose what in_enters_screen() answers.
  bool entering = false;
  // Run as the frames of a blocking wait: until it returns false.
  std::function<bool()> frame;
  void begin_room_load() override {}
  void end_skip_until_character_stops() override {}
  // An empty `frame` makes the wait return at once. Otherwise the loop stops at the first false: a
  // callback that gives true, true, false is called three times. The cap of 1000 calls keeps a
  // callback that stays true from hanging the test.
  void run_cycles_until(int kind, const void*) override {
    wait_kinds.push_back(kind);
    for (int i = 0; frame && i < 1000 && frame(); i++) {
    }
  }
  int loop_counter() override { return 0; }
  bool in_enters_screen() override { return entering; }
  void queue_event(int, int, int, int) override {}
  void clear_event_queue() override {}
  bool no_script_option() override { return false; }
  void save_game_slot(int, const char*) override {}
  void restore_game_palette() override { palettes_applied++; }
  bool letterbox_wanted() override { return false; }
  bool inventory_window_open() override { return false; }
  void inventory_window_new_room(int) override {}
  void reset_mouse_bounds() override {}
  void screen_size_changed() override {}
  void set_cursor_mode_enabled(int, bool) override {}
  void flush_input() override {}
};

class ObjectRenderHost : public QuietRenderHost {
 public:
  // Bitmaps put here belong to the fixture: TearDown destroys each entry, so the same bitmap must
  // not be entered under two numbers or destroyed by the test.
  std::map<int, BITMAP*> sprites;
  // Looks up with find() because operator[] would insert a null entry for every unknown number.
  BITMAP* sprite(int n) override {
    auto it = sprites.find(n);
    return it == sprites.end() ? nullptr : it->second;
  }
  int sprite_flags(int) override { return 0; }
  int room_height() override { return data::current_room.height; }
};

constexpr int kObjects = 4;
constexpr int kRoomW = 320, kRoomH = 200;

class WorldTest : public ::testing::Test {
 protected:
  WorldRoomHost host;
  ObjectRenderHost render;
  // Points into the world module's own state for room 1; the fixture fills it in but doesn't free
  // it.
  world::RoomState* state = nullptr;
  data::Character chars[3] = {};

  // Globals outlive each test's fixture object, so what a test may have changed is set again here
  // by hand. Allegro has to be started before the masks are created further down.
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    world::set_room_host(&host);
    gfx::set_render_host(&render);
    world::allocate_room_states();
    state = &world::room_state_for(1);
    std::memset(state->objects, 0, sizeof state->objects);
    state->object_count = kObjects;
    std::memset(state->region_enabled, 1, sizeof state->region_enabled);
    std::memset(state->hotspot_enabled, 1, sizeof state->hotspot_enabled);
    // Objects stand in a row at x = 10, 40, 70 and 100. The view is -1 because the zero left by
    // memset would be the index of the first view; a test assigns a view itself.
    for (int i = 0; i < kObjects; i++) {
      state->objects[i].view = -1;
      state->objects[i].on = 1;
      state->objects[i].x = 10 + 30 * i;
      state->objects[i].y = 100;
    }
    world::current_room_state = state;
    world::current_room_objects = state->objects;
    world::displayed_room = 1;
    script::play_state.debug_mode = 0;
    script::play_state.no_multiloop_rewind = 0;
    script::play_state.bg_frame = 0;
    script::play_state.bg_frame_locked = 0;
    script::play_state.viewport_locked = 0;
    script::play_state.flip_mode = 0;
    script::play_state.ground_level_areas_disabled = 0;
    std::memset(script::play_state.walkable_area_enabled, 1, sizeof script::play_state.walkable_area_enabled);
    std::memset(world::move_lists, 0, sizeof world::move_lists);
    // View 1: loop 0 shows sprites 10, 11, 12; loop 1 sprites 13, 14.
    // View 2, a run-on chain: loop 0 shows 20, 21 and goes on to loop 1
    // (22, 23), whose end goes on nowhere.
    data::views.clear();
    data::View plain = testkit::make_view(2, 3, 10);
    plain.frame_counts[1] = 2;
    // Loop 0 keeps its count of 3, with sprite -1 in the last frame as the run-on mark. Loop 1 is
    // cut to 2 frames and has no mark, so the chain stops there. Loop 2 does end in a mark, but no
    // loop follows it.
    data::View chain = testkit::make_view(3, 3, 20);
    chain.frames[0][2].sprite = -1;
    chain.frames[1][0].sprite = 22;
    chain.frames[1][1].sprite = 23;
    chain.frame_counts[1] = 2;
    chain.frames[2][0].sprite = 24;
    chain.frames[2][1].sprite = -1;
    chain.frame_counts[2] = 2;
    data::views = {plain, chain};
    for (data::View& v : data::views)
      for (auto& loop : v.frames)
        for (data::ViewFrame& f : loop) f.delay = 0;
    data::game_definition.view_count = 2;
    data::game_definition.color_depth = 1;
    std::memset(chars, 0, sizeof chars);
    // Following is -1 since 0 would mean an index, that of chars[0]. All three share the displayed
    // room.
    for (data::Character& c : chars) {
      c.room = 1;
      c.following = -1;
      c.view = 0;
      c.flags = data::kCharacterNotSolid;
    }
    script::characters = chars;
    script::player_character = &chars[0];
    data::game_definition.character_count = 3;
    for (int i = 0; i < 3; i++) script::play_state.pending_x[i] = world::kNoPendingPosition;
    data::RoomDefinition& r = data::current_room;
    r.width = kRoomW, r.height = kRoomH;
    r.left = 0, r.right = 317, r.top = 40, r.bottom = 199;
    // Each mask is its own bitmap, so drawing in one leaves the others alone. TearDown destroys
    // whatever the pointer holds at the end; a test that swaps a mask must destroy the old one.
    r.walkable_mask = blank_mask();
    r.region_mask = blank_mask();
    r.frame_count = 1;
    std::memset(r.region_light, 0, sizeof r.region_light);
    std::memset(r.region_tint, 0, sizeof r.region_tint);
    std::memset(r.area_zoom, 0, sizeof r.area_zoom);
    for (int i = 0; i < data::kMaxWalkableAreas; i++) {
      r.area_bottom_zoom[i] = data::kNoContinuousScaling;
      r.area_top[i] = r.area_bottom[i] = -1;
    }
    world::walkable_mask_saved = blank_mask();
    world::route_scratch_mask = blank_mask();
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
  }

  void TearDown() override {
    data::RoomDefinition& r = data::current_room;
    // Goes through the addresses of the pointers so that the globals themselves become null, not
    // just copies of them.
    for (BITMAP** b : {&r.walkable_mask, &r.region_mask, &world::walkable_mask_saved, &world::route_scratch_mask})
      if (*b) destroy_bitmap(*b), *b = nullptr;
    for (auto& s : render.sprites) destroy_bitmap(s.second);
    gfx::free_object_image_caches();
    for (int i = 0; i < gfx::kRoomObjectSlots; i++)
      if (gfx::object_images[i]) destroy_bitmap(gfx::object_images[i]), gfx::object_images[i] = nullptr;
    // These globals, like the characters and hosts below, must let go before the fixture and its
    // members are destroyed.
    world::current_room_state = nullptr;
    world::current_room_objects = nullptr;
    world::displayed_room = world::kNoRoomYet;
    script::characters = nullptr;
    script::player_character = nullptr;
    data::game_definition.character_count = 0;
    data::game_definition.view_count = 0;
    data::views.clear();
    gfx::set_render_host(nullptr);
    world::set_room_host(nullptr);
    base::set_exit_handler(nullptr);
  }

  // Asks for 8 bits explicitly, whatever colour depth is set, and clears the bitmap because
  // Allegro doesn't zero new ones. Area 0 thus covers the whole mask.
  static BITMAP* blank_mask() {
    BITMAP* b = create_bitmap_ex(8, kRoomW, kRoomH);
    clear_bitmap(b);
    return b;
  }

  // Both corners are included: fill(b, 0, 0, 9, 9, 1) sets 100 pixels.
  static void fill(BITMAP* b, int x1, int y1, int x2, int y2, int value) { rectfill(b, x1, y1, x2, y2, value); }

  world::RoomObject& object(int n) { return state->objects[n]; }
};

}  // namespace world_test
