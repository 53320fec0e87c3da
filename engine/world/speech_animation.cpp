/*
 * Moves the speaker's portrait on frame by frame and runs the clocks of the texts on screen. After
 * start_speech_portrait fills speech_portrait, update_speech_portrait picks a frame from the
 * voice's lip sync, the letters of the text or the plain order of the loop, steps the blink, and
 * repaints the overlay when either asks for it. The two per-frame steps meet in
 * play_state.text_time_left: update_overlay_and_text_timers changes it, and the portrait step
 * reads it to know when to close the mouth. speech_done_query must be installed before the timers
 * run during a voice clip.
 */
#include "world/speech_animation.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "audio/speech.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "gfx/draw.h"
#include "gfx/overlays.h"
#include "gfx/render.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "world/characters_update.h"

namespace world {

SpeechPortrait speech_portrait;

// A thought sets talking to 0: its frames never follow the letters of the text, and after one run
// through them it rests on frame 0 instead of starting again.
void start_speech_portrait(int overlay, int view, int first_wait, bool thought, int character) {
  speech_portrait.overlay = overlay;
  speech_portrait.view = view;
  speech_portrait.loop = 0;
  speech_portrait.frame = 0;
  speech_portrait.wait = first_wait;
  speech_portrait.talking = thought ? 0 : 1;
  speech_portrait.character = character;
}

// An overlay of -1 makes update_speech_portrait return at once, so view, loop and frame can keep
// their old values.
void end_speech_portrait() {
  speech_portrait.overlay = -1;
  speech_portrait.character = -1;
}
int speaking_character_number = -1;
std::string lipsync_text;
int lipsync_position = 0;
int lipsync_time_per_letter = 0;
int (*speech_done_query)() = nullptr;

namespace {

constexpr int kStyleFullScreenPortrait = 3;
constexpr int kThoughtHold = 999999;

// Null for an index outside the view table. The helpers below accept that null and answer 0, false
// or null, so their callers need no check of their own.
const data::View* view_at(int view) {
  if (view < 0 || static_cast<size_t>(view) >= data::views.size()) return nullptr;
  return &data::views[static_cast<size_t>(view)];
}
// The clamps here and in frames_of keep a count from the view's data within the fixed arrays that
// frame_of indexes.
int loops_of(const data::View* v) { return v ? std::clamp<int>(v->loop_count, 0, data::kMaxLoops) : 0; }
int frames_of(const data::View* v, int loop) {
  if (!v || loop < 0 || loop >= loops_of(v)) return 0;
  return std::clamp<int>(v->frame_counts[loop], 0, data::kMaxFrames);
}
const data::ViewFrame* frame_of(const data::View* v, int loop, int frame) {
  if (!v || loop < 0 || loop >= data::kMaxLoops || frame < 0 || frame >= data::kMaxFrames) return nullptr;
  if (frame >= frames_of(v, loop)) return nullptr;
  return &v->frames[loop][frame];
}
int delay_of(const data::View* v, int loop, int frame) {
  const data::ViewFrame* f = frame_of(v, loop, frame);
  return f ? f->delay : 0;
}
// Sprite -1 marks a frame without a picture: the talking animation goes on in the next loop there,
// and a blink ends. A frame that does not exist is no run-on.
bool run_on(const data::View* v, int loop, int frame) {
  const data::ViewFrame* f = frame_of(v, loop, frame);
  return f && f->sprite == -1;
}

bool speech_done() {
  if (!speech_done_query) base::shutdown_with_message("Speech animation was used before the engine installed its speech query");
  return speech_done_query() != 0;
}

data::Character* speaker() {
  const int n = speech_portrait.character;
  if (!script::characters || n < 0 || n >= data::game_definition.character_count) return nullptr;
  return &script::characters[n];
}

// Draws `frame` of the view's loop into `target` at (0, y), or centred in
// height in the full-screen style.
void draw_portrait_frame(BITMAP* target, const data::View* v, int loop, int frame, bool centred) {
  const data::ViewFrame* f = frame_of(v, loop, frame);
  if (!f || f->sprite < 0) return;
  BITMAP* sprite = gfx::render_host().sprite(f->sprite);
  if (!sprite) return;
  // A 120-high sprite in a 200-high target starts at 100 - 60 = 40.
  const int y = centred ? target->h / 2 - sprite->h / 2 : 0;
  // draw_sprite_blended takes no target, so the drawing target has to be switched before it is
  // called.
  gfx::DrawTargetGuard guard(target);
  if (f->flags & gfx::kViewFrameMirrored) {
    draw_sprite_h_flip(target, sprite, 0, y);
  } else {
    gfx::draw_sprite_blended(0, y, sprite);
  }
}

}  // namespace

int speaking_character() { return speaking_character_number; }

bool speech_voice_playing() { return audio::speech_clip_playing(); }

// Each frame's letters are a list split by '/', compared without regard to case. The longest match
// over all frames wins, and the lower frame wins a tie. With "t/d" for frame 2 and "th" for frame
// 5, the text "This" at 0 first matches "t", then the longer "th": the result is 5 and position
// becomes 2.
int match_lipsync_letters(const std::string& text, int& position) {
  int best_frame = -1;
  size_t best_length = 0;
  const size_t at = static_cast<size_t>(std::max(position, 0));
  for (int frame = 0; frame < data::kMaxLipSyncFrames; frame++) {
    const char* letters = data::game_definition.lipsync_letters[frame];
    const size_t total = strnlen(letters, data::kLipSyncLetterSize);
    size_t start = 0;
    while (start < total) {
      size_t stop = start;
      while (stop < total && letters[stop] != '/') stop++;
      const size_t n = stop - start;
      // Starting from a best length of 0 also skips empty entries, and the second test keeps the
      // comparison inside the text.
      if (n > best_length && at + n <= text.size()) {
        bool same = true;
        for (size_t k = 0; k < n && same; k++)
          same = std::tolower(static_cast<unsigned char>(text[at + k])) ==
                 std::tolower(static_cast<unsigned char>(letters[start + k]));
        if (same) {
          best_length = n;
          best_frame = frame;
        }
      }
      start = stop + 1;
    }
  }
  position += best_length > 0 ? static_cast<int>(best_length) : 1;
  return best_frame >= 0 ? best_frame : data::game_definition.default_lipsync_frame;
}

int next_lipsync_frame(int view, int loop, int* delay) {
  // Only one apostrophe is skipped; a second in a row goes to the matcher like any other letter.
  if (lipsync_position >= 0 && static_cast<size_t>(lipsync_position) < lipsync_text.size() &&
      lipsync_text[static_cast<size_t>(lipsync_position)] == '\'')
    lipsync_position++;
  const data::View* v = view_at(view);
  int frame = 0;
  if (lipsync_position >= 0 && static_cast<size_t>(lipsync_position) < lipsync_text.size()) {
    frame = match_lipsync_letters(lipsync_text, lipsync_position);
    if (frame < 0 || frame >= frames_of(v, loop)) frame = 0;
  }
  // A frame delay of 2 with 3 per letter gives 5. Past the end of the text, frame 0 gets the same
  // sum.
  if (delay) *delay = delay_of(v, loop, frame) + lipsync_time_per_letter;
  return frame;
}

int next_lipsync_frame(int* delay) {
  const int n = speaking_character_number;
  if (!script::characters || n < 0 || n >= data::game_definition.character_count) {
    // Without a valid speaker the text position stays where it is.
    if (delay) *delay = 1;
    return 0;
  }
  const data::Character& c = script::characters[n];
  return next_lipsync_frame(c.view, c.loop, delay);
}

void update_overlay_and_text_timers() {
  // Overlay time-outs: each overlay whose time runs out takes every overlay
  // of its type with it.
  std::vector<int> expired;
  for (int i = 0; i < gfx::screen_overlay_count; i++) {
    gfx::ScreenOverlay& o = gfx::screen_overlay_list[i];
    if (o.timeout > 0 && --o.timeout == 0) expired.push_back(o.type);
  }
  // Types are gathered first and removed here, so the list does not change while the loop above is
  // indexing it.
  for (int type : expired) gfx::remove_overlays_of_type(type);

  script::PlayState& s = script::play_state;
  // The count stops at -1. During an unfinished clip it is lifted back to 1 each frame, so the
  // text outlasts its own time until the voice ends; a finished clip or a skipped cutscene drops
  // it to 0 at once.
  if (s.text_time_left >= 0) s.text_time_left--;
  if (speech_voice_playing()) {
    if (!speech_done() && !s.skipping_cutscene) {
      if (s.text_time_left < 2) s.text_time_left = 1;
    } else {
      s.text_time_left = 0;
    }
  }
  if (s.text_time_left < 1 && ((s.skip_speech_flags & 1) || s.skipping_cutscene))
    gfx::remove_overlays_of_type(gfx::kOverlayText);
}

void update_speech_portrait() {
  if (speech_portrait.overlay < 0) return;
  data::Character* c = speaker();
  const script::PlayState& s = script::play_state;
  // Bit 1 means the talking frame was set, bit 2 that a blink began or ended.
  int redraw = 0;
  if (c && c->blink_view > 0) {
    const data::View* blink = view_at(c->blink_view);
    // Above 0 the timer counts down to the next blink, below 0 it times the current blink frame,
    // and at exactly 0 no blink is due.
    if (c->blink_timer > 0) {
      if (--c->blink_timer == 0) {
        c->blink_frame = 0;
        c->blink_timer = -1;
        redraw = 2;
      }
    } else if (c->blink_timer < 0) {
      // With a delay of 0 the timer steps from -1 to -7 and the next update moves on, so a blink
      // frame lasts 7 updates plus its delay.
      if (c->blink_timer < -6 - delay_of(blink, speech_portrait.loop, c->blink_frame)) {
        c->blink_timer = -1;
        c->blink_frame++;
        // A blink view without this loop has no frames in it: the blink ends.
        if (c->blink_frame >= frames_of(blink, speech_portrait.loop) ||
            run_on(blink, speech_portrait.loop, c->blink_frame)) {
          c->blink_frame = 0;
          c->blink_timer = c->blink_interval;
          // The repaint is needed to wipe the last blink picture off the portrait.
          redraw = 2;
        }
      } else {
        c->blink_timer--;
      }
    }
  }

  const data::View* v = view_at(speech_portrait.view);
  int voice_frame = 0;
  if (audio::current_lip_sync_entry() >= 0) {
    // The voice's own lip sync: one step a frame, following the clip.
    if (audio::step_lip_sync(&voice_frame)) {
      if (voice_frame < 0 || voice_frame >= frames_of(v, speech_portrait.loop)) voice_frame = 0;
      speech_portrait.frame = voice_frame;
      redraw |= 1;
    }
  } else if (speech_portrait.wait < 1 && (s.text_time_left > 0 || speech_portrait.frame != 0)) {
    const bool lip_sync = data::game_definition.options[data::kOptionTextLipSync] != 0 && speech_portrait.talking;
    // Near the end of the text the mouth closes, and the wait covers the time left. A frame other
    // than 0 lets this branch run even after the text has ended, so the mouth is not left open.
    if (s.text_time_left < s.close_mouth_time) {
      speech_portrait.frame = 0;
      speech_portrait.wait = s.text_time_left;
    } else if (!lip_sync) {
      speech_portrait.frame++;
      const int frames = frames_of(v, speech_portrait.loop);
      if (speech_portrait.frame < frames && s.text_time_left > 0 &&
          run_on(v, speech_portrait.loop, speech_portrait.frame)) {
        // In a view of 3 loops, a run-on in loop 2 wraps round to loop 0.
        speech_portrait.loop = speech_portrait.loop + 1 < loops_of(v) ? speech_portrait.loop + 1 : 0;
        speech_portrait.frame = 0;
      } else if (speech_portrait.frame >= frames || s.text_time_left <= 0) {
        speech_portrait.frame = 0;
        speech_portrait.loop = 0;
        if (!speech_portrait.talking) speech_portrait.wait = kThoughtHold;
      }
      // A thought back on frame 0 is left out, or its long hold would be overwritten. Otherwise a
      // delay of 3 gives 8, which the decrement below makes 7, and the frame changes 8 updates
      // later.
      if (speech_portrait.frame != 0 || speech_portrait.talking)
        speech_portrait.wait = delay_of(v, speech_portrait.loop, speech_portrait.frame) + 5;
    } else {
      int delay = 0;
      speech_portrait.frame = next_lipsync_frame(speech_portrait.view, speech_portrait.loop, &delay);
      speech_portrait.wait = delay - 1;
    }
    redraw |= 1;
    if (speech_portrait.wait >= 1) speech_portrait.wait--;
  } else if (speech_portrait.wait >= 1) {
    speech_portrait.wait--;
  }

  // The timers and frames above have already moved on, so only sound and painting are skipped
  // here.
  if (redraw == 0 || gfx::text_overlay_count() == 0) return;
  if (speech_portrait.overlay >= gfx::screen_overlay_count) return;
  BITMAP* target = gfx::screen_overlay_bitmaps[speech_portrait.overlay];
  if (!target) return;
  if (redraw & 1) play_frame_sound(speech_portrait.view, speech_portrait.loop, speech_portrait.frame);
  const bool full_screen = data::game_definition.options[data::kOptionSpeechStyle] == kStyleFullScreenPortrait;
  if ((redraw & 2) && c) play_frame_sound(c->blink_view, speech_portrait.loop, c->blink_frame);
  // The mask colour keeps the area around the portrait transparent; the full-screen style fills it
  // with colour 0.
  clear_to_color(target, full_screen ? 0 : bitmap_mask_color(target));
  draw_portrait_frame(target, v, speech_portrait.loop, speech_portrait.frame, full_screen);
  if (c && c->blink_view > 0 && c->blink_timer < 0)
    draw_portrait_frame(target, view_at(c->blink_view), speech_portrait.loop, c->blink_frame, full_screen);
}

// speech_done_query is kept, as it belongs to the engine's setup and not to one speech.
void reset_speech_state() {
  speech_portrait.overlay = -1;
  speech_portrait.view = speech_portrait.loop = speech_portrait.frame = speech_portrait.wait = 0;
  speech_portrait.talking = 0;
  speech_portrait.character = -1;
  speaking_character_number = -1;
  lipsync_text.clear();
  lipsync_position = 0;
  lipsync_time_per_letter = 0;
}

}  // namespace world
