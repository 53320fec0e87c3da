/*
 * Carries out the script commands that put pictures and texts on the screen as overlays. A picture
 * goes straight to gfx::create_screen_overlay, while a text is formatted first and then shown
 * through show_text_window_message. Either way the script gets back an id, and the later commands
 * turn that id into a list index again through index_of. Replacing a text removes the old overlay
 * and creates another under the same id, which travels through next_text_overlay_id and must be
 * used by the very next creation. Positions from scripts are scaled to screen pixels, except where
 * x is the marker for following a character.
 */
#include "ui/overlay_commands.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/fatal.h"
#include "data/game_file.h"
#include "gfx/draw.h"
#include "gfx/overlays.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/script_memory.h"
#include "script/translation.h"
#include "ui/text_display.h"
#include "script/text_format.h"
#include "ui/text_window.h"

namespace ui {

namespace {

int scaled(int32_t v, int m) { return gfx::scaled_script_place(v, m); }

// Formatted texts of overlays keep at most 499 characters.
constexpr size_t kOverlayTextLimit = 500;

// The id the next text overlay takes: kDisplayScriptOverlay (a new one), or
// the id SetTextOverlay hands on; read and reset by each text overlay.
int next_text_overlay_id = kDisplayScriptOverlay;

// Ids below the first script id give -1 without a search, so MoveOverlay and RemoveOverlay reject
// them as invalid instead of touching an overlay outside the script range.
int index_of(int32_t id) { return id >= gfx::kFirstScriptOverlayId ? gfx::find_overlay_index(id) : -1; }

// An overlay's x in screen pixels. A screen x that only scaling made 30000 is
// a place far off the screen, never the marker that puts an overlay above a
// character: one pixel further is just as far off.
int screen_x(int32_t x) {
  const int sx = scaled(x, gfx::resolution_multiplier_x);
  // If 15000 scales to 30000, the result is 30001; an x that was 30000 before scaling is not
  // shifted.
  return sx == gfx::kOverlayFollowsCharacter && x != gfx::kOverlayFollowsCharacter ? sx + 1 : sx;
}

}  // namespace

int32_t CreateGraphicOverlay(int32_t x, int32_t y, int32_t sprite, int32_t transparent) {
  BITMAP* picture = sprite >= 0 && sprite < data::kMaxSprites ? gfx::sprite_cache.get(sprite) : nullptr;
  if (!picture) base::shutdown_with_messagef("!CreateGraphicOverlay: invalid sprite %d", sprite);
  BITMAP* bmp = create_bitmap_ex(bitmap_color_depth(screen), picture->w, picture->h);
  if (!bmp) base::shutdown_with_message("CreateGraphicOverlay: out of memory");
  // draw_sprite skips mask-coloured pixels, so without this fill the see-through parts of the
  // picture would hold whatever the new bitmap's memory contained.
  clear_to_color(bmp, bitmap_mask_color(bmp));
  if (transparent != 0) {
    draw_sprite(bmp, picture, 0, 0);
  } else {
    blit(picture, bmp, 0, 0, 0, 0, picture->w, picture->h);
  }
  const int index = gfx::create_screen_overlay(screen_x(x), scaled(y, gfx::resolution_multiplier_y),
                                               gfx::kOverlayNewScriptId, bmp);
  // Scripts receive the overlay's type, which is the id the other commands search for, not its
  // place in the list.
  return gfx::screen_overlay_list[index].type;
}

int32_t create_text_overlay(int32_t x, int32_t y, int32_t width, int32_t font, int32_t colour, const char* text) {
  const int mx = gfx::resolution_multiplier_x, my = gfx::resolution_multiplier_y;
  // With the marker in x, y is a character number, so neither may be scaled.
  if (x != gfx::kOverlayFollowsCharacter) {
    x = screen_x(x);
    y = scaled(y, my);
  }
  width = scaled(width, mx);
  // The test comes after scaling: on a screen 320 wide, a width of 0 becomes 160.
  if (width <= 7) width = gfx::screen_width / 2;
  if (x < 0) x = kCentreOnScreen;
  const int mode = next_text_overlay_id;
  // The id is taken and reset before the text is shown, so an id handed on by set_text_overlay
  // serves one overlay and the next gets a new one.
  next_text_overlay_id = kDisplayScriptOverlay;
  return show_text_window_message(x, y, width, text, mode, font, colour != 0 ? colour : 16, false, kKeepWidth);
}

void set_text_overlay(int32_t id, int32_t x, int32_t y, int32_t width, int32_t font, int32_t colour,
                      const char* text) {
  // The old overlay has to go first so that its id is free to be taken again; an invalid id
  // already ends the game here.
  RemoveOverlay(id);
  next_text_overlay_id = id;
  if (create_text_overlay(x, y, width, font, colour, text) != id)
    base::shutdown_with_message("SetTextOverlay internal error: inconsistent type ids");
}

void MoveOverlay(int32_t id, int32_t x, int32_t y) {
  const int index = index_of(id);
  if (index < 0) base::shutdown_with_message("!MoveOverlay: invalid overlay ID specified");
  gfx::ScreenOverlay& o = gfx::screen_overlay_list[index];
  // As when it is created, x 30000 puts the overlay above character y.
  if (x == gfx::kOverlayFollowsCharacter) {
    o.x = x;
    o.y = y;
    return;
  }
  o.x = screen_x(x);
  o.y = scaled(y, gfx::resolution_multiplier_y);
}

void RemoveOverlay(int32_t id) {
  if (index_of(id) < 0) base::shutdown_with_message("!RemoveOverlay: invalid overlay id passed");
  gfx::remove_overlays_of_type(id);
}

int32_t IsOverlayValid(int32_t id) { return index_of(id) >= 0 ? 1 : 0; }

int32_t DisplaySpeechBackground(int32_t character, const char* text) {
  if (character < 0 || character >= data::game_definition.character_count || !script::characters)
    base::shutdown_with_message("!DisplaySpeechBackground: invalid character specified");
  const char* translated = script::get_translation(text);
  recorded_text_length = script::translated_text_length;
  const int frames = text_display_frames(translated, kTextKindBackgroundSpeech);
  next_text_overlay_id = kDisplayScriptOverlay;
  const int id = show_text_window_message(gfx::kOverlayFollowsCharacter, character, gfx::screen_width / 2, translated,
                                          kDisplayScriptOverlay, script::play_state.speech_font,
                                          script::characters[character].talk_color, false, kKeepWidth);
  const int index = gfx::find_overlay_index(id);
  // The timeout is what makes this overlay differ from a plain text overlay: it comes from the
  // length of the translated speech.
  if (index >= 0) gfx::screen_overlay_list[index].timeout = frames;
  return id;
}

namespace {

// The text formatted from argument `index` on; false after a script error.
bool formatted(const int32_t* args, int32_t argc, int index, std::string& out) {
  if (argc <= index) {
    data::script_error("too few arguments");
    return false;
  }
  const char* format = script::script_string(args[index]);
  if (!format) return false;
  // The values for the format follow it directly. With index 5 and 8 arguments, the format is
  // args[5] and 8 - 5 - 1 = 2 values start at args[6].
  return script::format_script_text(script::get_translation(format), args + index + 1, argc - index - 1, kOverlayTextLimit,
                            out);
}

int32_t native_CreateTextOverlay(const int32_t* args, int32_t argc) {
  std::string text;
  if (!formatted(args, argc, 5, text)) return 0;
  return create_text_overlay(args[0], args[1], args[2], args[3], args[4], text.c_str());
}

int32_t native_SetTextOverlay(const int32_t* args, int32_t argc) {
  std::string text;
  // Formatting happens before the old overlay is removed, so a failure here leaves that overlay on
  // the screen.
  if (!formatted(args, argc, 6, text)) return 0;
  set_text_overlay(args[0], args[1], args[2], args[3], args[4], args[5], text.c_str());
  return 0;
}

int32_t script_DisplaySpeechBackground(int32_t character, script::ScriptString text) {
  return DisplaySpeechBackground(character, text.text);
}

// The two text commands take the raw argument array because the number of values after the format
// varies; the others have fixed parameters and go through the script_command wrapper.
const script::ScriptCommand kOverlayCommands[] = {
    {"CreateGraphicOverlay", script::script_command<&CreateGraphicOverlay>},
    {"CreateTextOverlay", &native_CreateTextOverlay},
    {"SetTextOverlay", &native_SetTextOverlay},
    {"DisplaySpeechBackground", script::script_command<&script_DisplaySpeechBackground>},
    {"RemoveOverlay", script::script_command<&RemoveOverlay>},
    {"MoveOverlay", script::script_command<&MoveOverlay>},
    {"IsOverlayValid", script::script_command<&IsOverlayValid>},
};

}  // namespace

script::ScriptCommandTable overlay_script_commands() { return kOverlayCommands; }

}  // namespace ui
