/*
 * Builds the texts of the debugging screens from live engine state and shows them in message
 * boxes. The two text functions only read the room, object, character and play state and return
 * strings; show_room_information passes these on to the display. Small helpers bound the counts
 * first, so that the loops stay within the arrays even when no room or characters are loaded.
 */
#include "core/debug_info.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "base/diagnostics.h"
#include "core/events.h"
#include "core/general_commands.h"
#include "data/game_file.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "ui/text_display.h"
#include "world/room.h"
#include "world/room_state.h"

namespace core {

namespace {

constexpr int kRoomInformationObjects = 8;
// Tested before each entry, not after, so the list can run past this length by one entry.
constexpr size_t kCharacterListLimit = 430;

// Declared apart from its definition because GCC does not take the attribute on a function
// definition; it lets the compiler check the arguments against the format.
void append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string& out, const char* format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  // One call adds at most 511 characters; the rest of a longer piece is dropped.
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  out += buf;
}

int room_object_count() {
  if (!world::current_room_state || !world::current_room_objects) return 0;
  // The stored count is not relied on: it is held between 0 and the number of objects a room state
  // has.
  return std::clamp<int>(world::current_room_state->object_count, 0, world::kRoomStateObjects);
}

int character_count() {
  return script::characters ? std::clamp(data::game_definition.character_count, 0, data::kMaxCharacters) : 0;
}

}  // namespace

void toggle_debug_console() { base::set_debug_console_shown(!base::debug_console_shown()); }

std::string room_information_text() {
  const data::Character* player = script::player_character;
  std::string text;
  // Without a player character the numbers are all 0. Views are stored from 0 and shown from 1, so
  // a stored view 4 reads as 5.
  append(text, "In room %d[Player at %d, %d (view %d, loop %d, frame %d)%s%s", world::displayed_room,
         player ? player->x : 0, player ? player->y : 0, player ? player->view + 1 : 0, player ? player->loop : 0,
         player ? player->frame : 0, pause_level > 0 ? "[Game paused." : "",
         script::play_state.disabled_user_interface != 0 ? "[Game in Wait state" : "");
  const int objects = std::min(room_object_count(), kRoomInformationObjects);
  for (int i = 0; i < objects; i++) {
    const world::RoomObject& o = world::current_room_objects[i];
    // The range test has to come first, since it guards the index into images; a sprite that is
    // not loaded is shown with size 0 x 0.
    const bool loaded = gfx::sprite_cache.in_range(o.sprite) && gfx::sprite_cache.images[o.sprite] != nullptr;
    // Bit 0 of the flags means not clickable, so flags of 1 print "clkble:0".
    append(text, "[Object %d: (%d,%d) size (%d x %d) on:%d moving:%s animating:%d slot:%d trnsp:%d clkble:%d", i, o.x,
           o.y, loaded ? gfx::sprite_width[o.sprite] : 0, loaded ? gfx::sprite_height[o.sprite] : 0, o.on,
           o.moving > 0 ? "yes" : "no", o.cycling, o.sprite, o.transparency, (o.flags & 1) ? 0 : 1);
  }
  return text;
}

std::string room_characters_text() {
  std::string text = "CHARACTERS IN THIS ROOM:[";
  for (int i = 0; i < character_count() && text.size() <= kCharacterListLimit; i++) {
    const data::Character& c = script::characters[i];
    if (c.room != world::displayed_room) continue;
    // The zoom array may have fewer slots than there are characters; those beyond it show 0.
    const int zoom = i < script::kPlayStateCharacterSlots ? script::play_state.char_zoom[i] : 0;
    append(text,
           "%s (view/loop/frm:%d,%d,%d  x/y/z:%d,%d,%d  idleview:%d,time:%d,left:%d walk:%d anim:%d follow:%d "
           "flags:%X wait:%d zoom:%d)[",
           c.name, c.view + 1, c.loop, c.frame, c.x, c.y, c.z, c.idle_view, c.idle_time, c.idle_left, c.walking,
           c.animating, c.following, static_cast<unsigned>(c.flags), c.wait, zoom);
  }
  return text;
}

void show_room_information() {
  ui::display_message(room_information_text().c_str());
  ui::display_message(room_characters_text().c_str());
}

// The caller raises the debug mode around it, so this works in any mode.
void show_engine_information() { Debug(1, 0); }

}  // namespace core
