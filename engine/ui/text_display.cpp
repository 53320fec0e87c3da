#include "ui/text_display.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/channels.h"
#include "audio/speech.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/overlays.h"
#include "gfx/present.h"
#include "gfx/render.h"
#include "platform/frame_clock.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/translation.h"
#include "ui/gui_runtime.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/text_commands.h"
#include "ui/text_modes.h"
#include "ui/text_window.h"
#include "ui/waiting_loop.h"
#include "world/character_commands.h"
#include "world/characters_update.h"
#include "world/room.h"
#include "world/speech_animation.h"

namespace ui {

// The first two are raised as soon as speech starts, display_after_speech only when a text has
// gone from the screen; a line of dots therefore leaves the last one alone.
int speech_was_shown = 0;
int speech_shown_in_dialog = 0;
int display_after_speech = 0;

namespace {

// -v for a number a script gave, which may be the lowest int.
int negated(int v) { return v == INT_MIN ? INT_MAX : -v; }

TextHost* g_host = nullptr;
int speech_just_finished = 0;

// Wait kinds of the game frame.
constexpr int kWaitNoTextOverlay = 4;
constexpr int kWaitTextTime = 8;

constexpr int kStyleAboveHead = 0;
constexpr int kStyleFullScreenPortrait = 3;

int mult_x() { return std::max(gfx::resolution_multiplier_x, 1); }
int mult_y() { return std::max(gfx::resolution_multiplier_y, 1); }

// A box is copied onto the back buffer, so its depth decides; before there is one, the display's
// depth is used, or 8 when that is unknown too.
int screen_depth() {
  if (gfx::back_buffer) return bitmap_color_depth(gfx::back_buffer);
  return gfx::display_depth > 0 ? gfx::display_depth : 8;
}

// Filled with the mask colour, so whatever is not drawn stays transparent in a masked blit. Sizes
// below 1 are raised to 1, and the caller takes over the bitmap.
BITMAP* new_masked_bitmap(int w, int h) {
  BITMAP* b = create_bitmap_ex(screen_depth(), std::max(w, 1), std::max(h, 1));
  if (!b) base::shutdown_with_message("!Out of memory creating a text box");
  clear_to_color(b, bitmap_mask_color(b));
  return b;
}

// Two spaces count as blank because show_character_speech puts them in place of the text when only
// the voice is wanted.
bool blank_text(const char* text) { return text[0] == 0 || std::strcmp(text, "  ") == 0; }

// The text after a voice token's number; `clip` gets the number.
const char* after_voice_token(const char* text, int* clip) {
  *clip = static_cast<int>(std::strtol(text + 1, nullptr, 0));
  // "&12 Hello" gives clip 12 and "Hello"; "&12" alone gives an empty text. Base 0 in strtol also
  // accepts hexadecimal, and reads a leading zero as octal.
  const char* space = std::strchr(text, ' ');
  return space ? space + 1 : text + std::strlen(text);
}

// The box of mode 1: shown in its own loop until a key, a click or its time
// ends it, as the skip mode of the game allows.
void run_own_loop(const char* text, int overlay) {
  script::PlayState& s = script::play_state;
  if (s.skipping_cutscene) {
    gfx::remove_overlays_of_type(gfx::kOverlayText);
    return;
  }
  // The box goes onto the picture last presented, and the picture to the
  // display; the next frame draws the room again from scratch.
  BITMAP* box = gfx::screen_overlay_bitmaps[overlay];
  const int bx = gfx::screen_overlay_list[overlay].x, by = gfx::screen_overlay_list[overlay].y;
  if (gfx::back_buffer && box) {
    masked_blit(box, gfx::back_buffer, 0, 0, bx, by, box->w, box->h);
    gfx::present_screen_direct();
    gfx::set_draw_target(gfx::back_buffer);
  }
  gfx::remove_overlays_of_type(gfx::kOverlayText);
  BITMAP* display = gfx::back_buffer ? gfx::render_host().display() : nullptr;
  if (display) mouse_set_draw_target(display);
  if (display && !s.mouse_cursor_hidden) mouse_draw(kMouseShow);
  int countdown = text_display_frames(text, kTextKindNormal);
  const int flags = user_to_internal_skip_speech(s.skip_display_mode);
  while (true) {
    begin_waiting_pass(WaitingLoop::kTextBox, display != nullptr);
    if (input_mouse_click() >= 0 && (flags & kSkipOnMouse)) break;
    if (input_kbhit()) {
      const int key = input_getch();
      if (key == 0) input_getch();
      text_host().check_cutscene_skip_key(key);
      if (s.skipping_cutscene || (flags & kSkipOnKey)) break;
    }
    end_waiting_pass();
    countdown--;
    if ((countdown <= 0 && (flags & kSkipOnTime)) || s.skipping_cutscene) break;
  }
  if (display) {
    mouse_draw(kMouseHide);
    mouse_set_draw_target(gfx::back_buffer);
  }
  gfx::dirty_all();
}

bool character_valid(int n) { return script::characters && n >= 0 && n < data::game_definition.character_count; }

// Checks both the views loaded and the game's own count, and gives null for -1 or any other number
// outside them; the helpers below accept that null.
const data::View* view_at(int view) {
  if (view < 0 || static_cast<size_t>(view) >= data::views.size() || view >= data::game_definition.view_count)
    return nullptr;
  return &data::views[static_cast<size_t>(view)];
}
int frames_in(const data::View* v, int loop) {
  // The counts are clamped to the array sizes, so a view that claims more loops or frames than fit
  // cannot lead past them.
  if (!v || loop < 0 || loop >= std::clamp<int>(v->loop_count, 0, data::kMaxLoops)) return 0;
  return std::clamp<int>(v->frame_counts[loop], 0, data::kMaxFrames);
}
BITMAP* frame_sprite(const data::View* v, int loop, int frame) {
  if (!v || loop < 0 || loop >= data::kMaxLoops || frame < 0 || frame >= data::kMaxFrames) return nullptr;
  if (frame >= frames_in(v, loop) || v->frames[loop][frame].sprite < 0) return nullptr;
  return gfx::render_host().sprite(v->frames[loop][frame].sprite);
}

// Removes every overlay with a time-out (speech in the background).
void remove_timed_overlays() {
  for (int i = 0; i < gfx::screen_overlay_count;) {
    if (gfx::screen_overlay_list[i].timeout > 0) {
      gfx::remove_overlays_of_type(gfx::screen_overlay_list[i].type);
      // Removal goes by type and can shift or remove several entries, so the scan starts over.
      i = 0;
    } else {
      i++;
    }
  }
}

}  // namespace

void set_text_host(TextHost* host) { g_host = host; }

// Ends the game when no host is set, so callers can use the reference unchecked. display_message
// tests g_host itself because it must work earlier.
TextHost& text_host() {
  if (!g_host) base::shutdown_with_message("text display used without its host");
  return *g_host;
}

// ------------------------------------------------------------- the box

constexpr int kMaxTextWindowWidth = 4096;
constexpr int kFarPlace = gfx::kFarScriptPlace;

int show_text_window_message(int xx, int yy, int width, const char* text, int mode, int font, int colour,
                             bool thought, int shrink) {
  script::PlayState& s = script::play_state;
  if (!text) text = "";
  font = valid_font_or_normal(font);
  check_font_characters(text, font);
  const int mx = mult_x(), my = mult_y();
  const int sw = gfx::screen_width, sh = gfx::screen_height;
  // Places and widths come from scripts. A box is made as a bitmap of its
  // size, so its width is held to what a screen could show (far beyond any
  // text a box wraps), and its place to a range the layout arithmetic holds;
  // a box placed that far off is only clipped.
  width = std::min(width, std::max(kMaxTextWindowWidth, sw));
  if (xx != gfx::kOverlayFollowsCharacter) xx = std::clamp(xx, -kFarPlace, kFarPlace);
  yy = std::clamp(yy, -kFarPlace, kFarPlace);
  split_text_into_lines(width - 6, font, text);
  text_line_height = gfx::font_line_height(font);
  if (mode == kDisplayOwnLoop && s.skip_until_char_stops >= 0) text_host().render_frame();
  if (s.skip_until_char_stops >= 0) text_host().end_skip_until_character_stops();
  if (top_bar.wanted) {
    const int bar_width = gfx::font_text_width(top_bar.text, valid_font_or_normal(top_bar.font)) +
                          (s.top_bar_border_width + 2) * mx * 2;
    text_widest_line = std::max(text_widest_line, bar_width);
    mode = kDisplayAsOverlay;
  }
  if (colour > 0) {
    s.disabled_user_interface++;
    update_gui_disabled_state();
    s.disabled_user_interface--;
  }
  const int lines_height = text_line_count * text_line_height;
  if (xx != gfx::kOverlayFollowsCharacter) {
    if (yy < 0) {
      yy = sh / 2 - lines_height / 2 - 3;
    } else if (colour > 0) {
      yy = std::max(yy - lines_height, 5);
      yy = avoid_guis_y(yy);
    }
  }
  if (text_widest_line < width - 6 * mx && (colour == 0 || shrink > 0)) {
    const int shrunk = text_widest_line + 6 * mx;
    if (shrink == kShrinkKeepRight && xx >= 0) xx += width - shrunk;
    width = shrunk;
  }
  if (xx < -1) {
    xx = std::max(-xx - width / 2, 0);
    xx = avoid_guis_x(xx, yy);
    if (xx + width >= sw) xx = sw - width - 5;
  } else if (xx == kCentreOnScreen) {
    xx = sw / 2 - width / 2;
  }
  gfx::set_text_colour(15);
  if (mode == kDisplayAsOverlay || mode == kDisplayOwnLoop) gfx::remove_overlays_of_type(gfx::kOverlayText);

  text_window_bitmap = new_masked_bitmap(width, lines_height + 6 * my);
  text_window_bitmap_owned = 1;
  gfx::set_draw_target(text_window_bitmap);
  const int inner_width = width - 6;
  if (!blank_text(text)) {
    int ox = 0, oy = 3 * my;
    if (colour != 0) {
      bool window = false;
      int gui = 0;
      if (colour < 0 && data::game_option(data::kOptionSpeechStyle) > 1) {
        window = true;
        gui = s.speech_textwindow_gui;
      } else if (thought && data::game_option(data::kOptionThoughtGui) > 0) {
        window = true;
        gui = data::game_option(data::kOptionThoughtGui);
        if (colour > 0) colour = -colour;
      }
      if (window) {
        // A GUI number a script put out of range falls back to the default box.
        if (gui < 0 || gui >= data::game_definition.gui_count) gui = 0;
        open_text_window_with_title(&ox, &oy, &xx, &yy, &width, 0, gui);
      } else {
        gfx::antialias_off_count++;
      }
      for (int i = 0; i < text_line_count; i++) {
        const int y = i * text_line_height + oy;
        if (colour < 0) {
          if (!window) gfx::set_text_colour(negated(colour));
          draw_aligned_text(ox, y, inner_width, font, text_lines[i], s.text_align);
        } else {
          gfx::set_text_colour(colour);
          draw_aligned_text(ox, y, width, font, text_lines[i], s.speech_text_align);
        }
      }
      if (!window) gfx::antialias_off_count--;
    } else {
      open_text_window_with_title(&ox, &oy, &xx, &yy, &width, 0, -1);
      if (gfx::fonts[font] && gfx::fonts[font]->is_truetype()) oy--;  // TrueType sits one pixel higher
      for (int i = 0; i < text_line_count; i++)
        draw_aligned_text(ox, i * text_line_height + oy, inner_width, font, text_lines[i], s.text_align);
    }
  }

  text_window_bitmap_owned = 0;
  const int type = mode == kDisplayAsOverlay || mode == kDisplayOwnLoop ? gfx::kOverlayText
                   : mode == kDisplayScriptOverlay                      ? gfx::kOverlayNewScriptId
                                                                        : mode;
  BITMAP* box = text_window_bitmap;
  text_window_bitmap = nullptr;
  const int overlay = gfx::create_screen_overlay(xx, yy, type, box);
  gfx::set_draw_target(gfx::back_buffer ? gfx::back_buffer : gfx::draw_target);
  if (mode >= kDisplayScriptOverlay) return gfx::screen_overlay_list[overlay].type;

  if (mode == kDisplayAsOverlay) {
    if (s.text_time_left < 0 && s.skipping_cutscene) s.text_time_left = 2;
    s.blocking_text_overlay = overlay;
    text_host().run_cycles_until(kWaitNoTextOverlay, nullptr);
    s.blocking_text_overlay = -1;
  } else {
    run_own_loop(text, overlay);
  }
  s.text_time_left = -1;
  return 0;
}

int display_with_voice(int x, int y, int width, const char* text, int mode, int colour, bool thought, int shrink) {
  const int font = colour != 0 ? script::play_state.speech_font : script::play_state.normal_font;
  if (!text) text = "";
  bool voiced = false;
  // A text such as "&12 Hello" starts clip 12 in the narrator's voice and shows "Hello". The voice
  // must start first, because a blocking box returns only when it is over.
  if (text[0] == '&') {
    int clip = 0;
    text = after_voice_token(text, &clip);
    if (clip <= 0) base::shutdown_with_message("Display: auto-voice symbol '&' not followed by valid integer");
    start_speech_voice(script::play_state.narrator_speech_character, clip);
    voiced = true;
  }
  const int result = show_text_window_message(x, y, width, text, mode, font, colour, thought, shrink);
  return voiced ? stop_speech_voice() : result;
}

// ------------------------------------------------------------------ speech

namespace {

// A speech of dots only shows nothing: it waits out its time.
int wait_out_silent_speech(const std::string& text, bool apply_time) {
  script::PlayState& s = script::play_state;
  if (apply_time) s.text_time_left = text_display_frames(text.c_str(), kTextKindNormal);
  platform::MusicRestoreCountdown& music = platform::music_restore_countdown;
  if (music.counter.load() > 0 && s.text_time_left > 0) music.target += s.text_time_left;
  text_host().run_cycles_until(kWaitTextTime, &s.text_time_left);
  return 0;
}

// The screen place above character `ch`'s head, where x or y were not given.
void place_above_character(int ch, const data::Character& c, bool thought, bool x_given, bool y_given, int& xx,
                           int& yy) {
  const int mx = mult_x(), my = mult_y();
  if (!x_given) xx = std::max(c.x * mx - gfx::viewport_x, 2);
  if (y_given) return;
  int height = ch < gfx::kCharacterTableSlots ? script::play_state.char_drawn_height[ch] : 0;
  if (height <= 0) {
    BITMAP* b = frame_sprite(view_at(c.view), c.loop, c.frame);
    height = b ? b->h : 0;
  }
  yy = (c.y - c.z - 5) * my - gfx::viewport_y - height;
  if (thought) yy -= 10 * my;
  yy = std::max(yy, 5);
}

// The largest frame of loop 0 of a portrait view.
void portrait_size(const data::View* v, int& pw, int& ph) {
  pw = ph = 0;
  for (int f = 0; f < frames_in(v, 0); f++) {
    if (BITMAP* b = frame_sprite(v, 0, f)) {
      pw = std::max(pw, b->w);
      ph = std::max(ph, b->h);
    }
  }
}

// The view a character shows in the room while it talks over its head, and
// what it showed before.
struct SavedCharacterView {
  int view = -1, frame = 0, locked = 0;
};

SavedCharacterView start_talking_animation(data::Character& c, int talking_view, bool thought) {
  const script::PlayState& s = script::play_state;
  const data::View* v = view_at(talking_view);
  SavedCharacterView saved;
  saved.view = c.view;
  saved.frame = c.frame;
  saved.locked = c.flags & data::kCharacterViewLocked;
  c.view = talking_view;
  c.frame = 0;
  c.flags |= data::kCharacterViewLocked;
  if (c.loop < 0 || c.loop >= std::clamp<int>(v->loop_count, 0, data::kMaxLoops)) c.loop = 0;
  c.animating = static_cast<int16_t>(1 | (thought ? 0 : 2));
  c.anim_speed = static_cast<int16_t>(s.talk_anim_speed);
  c.wait = (frames_in(v, c.loop) > 0 ? v->frames[c.loop][0].delay : 0) + s.talk_anim_speed;
  return saved;
}

void end_talking_animation(data::Character& c, const SavedCharacterView& saved) {
  if (saved.view < 0) return;
  c.flags = (c.flags & ~data::kCharacterViewLocked) | saved.locked;
  c.animating = 0;
  c.view = saved.view;
  c.frame = static_cast<int16_t>(saved.locked ? saved.frame : 0);
  c.wait = 0;
  c.idle_left = c.idle_time;
  world::any_character_stopped = 1;
}

}  // namespace

int show_character_speech(const char* given, bool apply_time, int ch, int xx, int yy, int width, bool thought) {
  script::PlayState& s = script::play_state;
  if (!character_valid(ch)) base::shutdown_with_message("!DisplaySpeech: invalid character");
  data::Character& c = script::characters[ch];
  if (!view_at(c.view)) base::shutdown_with_message("!DisplaySpeech: character has invalid view");
  if (gfx::text_overlay_count() > 0)
    base::shutdown_with_message(
        "!DisplaySpeech: speech was already displayed (nested DisplaySpeech, perhaps room script and global script "
        "conflict?)");
  std::string text = given ? given : "";
  // A length its caller kept times this text only; untimed, it is dropped.
  if (!apply_time) recorded_text_length = -1;
  speech_was_shown = 1;
  if (!s.bgspeech_stays_on_display) remove_timed_overlays();
  speech_shown_in_dialog = 1;

  if (text.find_first_not_of('.') == std::string::npos) return wait_out_silent_speech(text, apply_time);
  if (apply_time) s.text_time_left = text_display_frames(text.c_str(), kTextKindNormal);

  const int mx = mult_x(), my = mult_y();
  const int sw = gfx::screen_width, sh = gfx::screen_height;
  int colour = c.talk_color != 0 ? c.talk_color : 16;
  const bool x_given = xx != -1, y_given = yy != -1, width_given = width != -1;
  if (!width_given) width = sw / 2 + sw / 4;
  const int talking_view = thought ? c.think_view : c.speech_view;
  const bool has_talking_view = view_at(talking_view) != nullptr;

  bool voiced = false;
  if (!text.empty() && text[0] == '&') {
    int clip = 0;
    const std::string rest = after_voice_token(text.c_str(), &clip);
    if (clip <= 0) base::shutdown_with_message("DisplaySpeech: auto-voice symbol '&' not followed by valid integer");
    start_speech_voice(ch, clip);
    voiced = true;
    text = s.voice_mode == 2 ? "  " : rest;
  }

  const int style = data::game_option(data::kOptionSpeechStyle);
  if (style == kStyleFullScreenPortrait) gfx::remove_overlays_of_type(gfx::kOverlayCompleteScreen);
  if (c.idle_left < 0) world::release_character_view(ch);

  int shrink = style == kStyleAboveHead ? kShrinkToText : kKeepWidth;
  int portrait_type = 0;
  SavedCharacterView saved_view;
  if (c.room == world::displayed_room) {
    place_above_character(ch, c, thought, x_given, y_given, xx, yy);
    if (c.walking) world::stop_moving(ch);

    if (has_talking_view && style >= 1 && style <= 3) {
      if (ch != s.last_portrait_speaker) {
        if (s.speech_portrait_side != 0) s.speech_portrait_side = 3 - s.speech_portrait_side;
        s.last_portrait_speaker = ch;
      }
      const data::View* v = view_at(talking_view);
      int pw, ph;
      portrait_size(v, pw, ph);
      if (width_given) width -= pw;
      const int gui = s.speech_textwindow_gui;
      const int bw = gui > 0 && gui < data::game_definition.gui_count ? text_window_border_width(gui) : 0;
      const int bh = gui > 0 && gui < data::game_definition.gui_count ? text_window_border_height(gui) : 0;
      BITMAP* picture;
      int px, py, tx, ty;
      if (style == kStyleFullScreenPortrait) {
        picture = create_bitmap_ex(screen_depth(), sw, sh);
        if (!picture) base::shutdown_with_message("!Out of memory creating a portrait");
        clear_to_color(picture, 0);
        if (BITMAP* f = frame_sprite(v, 0, 0)) {
          gfx::DrawTargetGuard guard(picture);
          gfx::draw_sprite_blended(0, sh / 2 - f->h / 2, f);
        }
        py = 0;
        pw = sw / 2 - 20 * mx;
        ty = -1;
        portrait_type = gfx::kOverlayCompleteScreen;
      } else {
        if (!y_given) {
          py = avoid_guis_y(20 * my);
          ty = bh + py;
        } else {
          py = ty = yy;
        }
        picture = new_masked_bitmap(pw + 1, ph + 1);
        if (BITMAP* f = frame_sprite(v, 0, 0)) {
          gfx::DrawTargetGuard guard(picture);
          gfx::draw_sprite_blended(0, 0, f);
        }
        portrait_type = gfx::kOverlayPortrait;
      }
      if (!x_given) {
        tx = pw + 16 * mx + bw / 2;
        width = std::min(width, sw - tx - 5 * mx - bw / 2);
        px = 10 * mx;
      } else {
        tx = xx + pw + 8 * mx;
        px = xx;
      }
      if (s.speech_portrait_side == 1) {
        if (!x_given || !width_given) {
          px = sw - pw - 5 * mx;
          tx = 9 * mx + bw / 2;
        } else {
          px = xx + width - pw - 5 * mx;
          tx = xx + bw / 2;
        }
        shrink = kShrinkKeepRight;
      } else {
        shrink = kShrinkToText;
      }
      world::start_speech_portrait(
          gfx::create_screen_overlay(style == kStyleFullScreenPortrait ? 0 : px, py, portrait_type, picture),
          talking_view, (frames_in(v, 0) > 0 ? v->frames[0][0].delay : 0) + 5, thought, ch);
      if (c.blink_timer < 0) c.blink_timer = c.blink_interval;
      colour = negated(colour);
      xx = tx;
      yy = ty;
    } else {
      xx = negated(xx);  // a centre position
      if (has_talking_view) {
        saved_view = start_talking_animation(c, talking_view, thought);
        if (!width_given) {
          width = sw / 2 + sw / 6;
          const int on_screen = c.x * mx - gfx::viewport_x;
          if (on_screen < sw / 4 || on_screen > sw - sw / 4) width -= sw / 5;
        }
        if (!thought) world::speaking_character_number = ch;
      }
    }
  }

  world::lipsync_text = text;
  world::lipsync_position = 0;
  if (x_given && xx < -1) xx -= width / 2;
  show_text_window_message(xx, yy, width, text.c_str(), kDisplayAsOverlay, s.speech_font, colour, thought,
                           width_given ? kKeepWidth : shrink);

  if (world::speech_portrait.overlay >= 0) {
    if (!(portrait_type == gfx::kOverlayCompleteScreen && s.in_conversation > 0))
      gfx::remove_overlays_of_type(portrait_type);
  }
  display_after_speech = 1;
  speech_just_finished = 1;
  world::end_speech_portrait();
  end_talking_animation(c, saved_view);
  world::speaking_character_number = -1;
  return voiced ? stop_speech_voice() : 0;
}

int show_character_speech_simple(const char* text, bool apply_time, int character) {
  return show_character_speech(text, apply_time, character, -1, -1, -1, false);
}

// --------------------------------------------------------------- messages

std::string expand_message_tokens(const char* text, size_t limit) {
  std::string out;
  // Three characters are held back from the limit, so 200 gives at most 197.
  const size_t keep = limit > 3 ? limit - 3 : 0;
  for (const char* p = text ? text : ""; *p && out.size() < keep;) {
    // "@IN3@" becomes the player's count of item 3 and "@GI7@" the value of global int 7; any
    // other "@" is copied as it is.
    if (p[0] == '@' && (std::strncmp(p + 1, "IN", 2) == 0 || std::strncmp(p + 1, "GI", 2) == 0)) {
      const bool inventory = p[1] == 'I';
      const char* close = std::strchr(p + 3, '@');
      if (!close) base::shutdown_with_message("!Display: special token not terminated");
      const int n = std::atoi(p + 3);
      int value = 0;
      if (inventory) {
        // Item numbers start at 1, while global ints start at 0.
        if (n < 1 || n >= data::game_definition.inventory_count || n >= data::kMaxInventoryItems)
          base::shutdown_with_message("!Display: invalid inv item specified in @IN@");
        value = script::player_character ? script::player_character->inventory[n] : 0;
      } else {
        if (n < 0 || n >= script::kGlobalIntCount)
          base::shutdown_with_message("!Display: invalid global int index speicifed in @GI@");
        value = script::play_state.global_ints[n];
      }
      out += std::to_string(value);
      p = close + 1;
      continue;
    }
    out += *p++;
  }
  // A number is added whole and can pass the limit, so the end is cut off here.
  if (out.size() > keep) out.resize(keep);
  return out;
}

std::string get_message_by_number(int n, bool must_exist) {
  const char* text = nullptr;
  if (n >= 0 && n < data::kFirstGlobalMessage) {
    if (n < data::current_room.message_count && n < data::kMaxRoomMessages) text = data::current_room.messages[n].get();
    if (!text && must_exist) base::shutdown_with_message("!DisplayMessage: Invalid message number to display");
  } else if (n >= data::kFirstGlobalMessage && n < data::kFirstGlobalMessage + data::kMaxGlobalMessages) {
    text = data::game_definition.message(n);
    if (!text && must_exist) base::shutdown_with_message("!DisplayGlobalMessage: message does not exist");
  } else if (must_exist) {
    base::shutdown_with_message(n < 0 ? "!DisplayMessage: Invalid message number to display"
                                      : "!DisplayGlobalMessage: message does not exist");
  }
  if (!text) return std::string();
  return expand_message_tokens(script::get_translation(text), must_exist ? 9999 : 200);
}

std::string global_message_text(int n) {
  const char* text = data::game_definition.message(n);
  return text ? script::get_translation(text) : "nomsg";
}

void display_message(const char* text) {
  if (!gfx::back_buffer) {
    // No box can be drawn yet: the text goes to the error stream, so that it
    // is not lost.
    std::fprintf(stderr, "%s\n", text ? text : "");
    return;
  }
  DisplayAtY(-1, text ? text : "");
}

void clear_speech_just_finished() { speech_just_finished = 0; }

void start_speech_voice(int character, int line) { audio::start_speech_voice(character, line); }

int stop_speech_voice() {
  audio::stop_speech_voice();
  return 0;
}

// Clears the speech state here and in the world code; the installed host stays.
void reset_text_display() {
  speech_was_shown = 0;
  speech_shown_in_dialog = 0;
  display_after_speech = 0;
  speech_just_finished = 0;
  world::reset_speech_state();
}

}  // namespace ui
