/*
 * Draws on the room's background bitmap for scripts and keeps one saved copy of it for restoring.
 * A drawing command checks its arguments, fetches the bitmap from the render host, scales game
 * units to pixels, draws, and finishes with drawn(), which records the change and forces a full
 * redraw. Commands that use sprite, text or colour helpers redirect draw_target to the background
 * through a guard for that time. The colour set by RawSetColor or RawSetColorRGB lives in
 * play_state and is read by the later drawing commands.
 */
#include "gfx/raw_drawing.h"

#include <allegro.h>

#include <algorithm>
#include <string>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/room_file.h"
#include "gfx/blenders.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "platform/files.h"
#include "script/play_state.h"

namespace gfx {

namespace {

// Owns the copy; null until a save succeeds, and the restore commands test for that.
BitmapPtr saved_copy;

// Never below 1, so that coordinates do not collapse to 0 and the loops of RawDrawLine run at
// least once.
int mx() { return std::max(resolution_multiplier_x, 1); }
int my() { return std::max(resolution_multiplier_y, 1); }

// The background frame on show: the game state's frame when the room has
// it, else the main one (as the renderer shows it).
int current_frame() {
  const int frame = script::play_state.bg_frame;
  // A frame_count of 0 still counts as one frame, and the upper bound keeps the index inside the
  // frames array.
  const int count = std::min(std::max(data::current_room.frame_count, 1), data::kMaxBackgroundFrames);
  if (frame < 0 || frame >= count || !data::current_room.frames[frame]) return 0;
  return frame;
}

// Null when no room is on show; callers test for it before they draw.
BITMAP* background() { return render_host().room_background(); }

// Marks the frame drawn on and the whole screen.
void drawn() {
  // The flag belongs to the frame on show, so this must run before the background frame can
  // change.
  script::play_state.bg_frame_modified[current_frame()] = 1;
  dirty_all();
}

void check_coordinates(const char* command, std::initializer_list<int> values) {
  for (int v : values)
    if (v < -kRawCoordinateLimit || v > kRawCoordinateLimit)
      base::shutdown_with_messagef("!%s: coordinates out of range", command);
}

// The image of sprite n for a raw drawing command, or the fatal `error`.
BITMAP* sprite_image(int n, const char* error) {
  BITMAP* image = n >= 0 && n < kMaxSprites ? render_host().sprite(n) : nullptr;
  // Callers use the result without a null test, so they rely on this call not returning.
  if (!image) base::shutdown_with_message(error);
  return image;
}

}  // namespace

int SaveScreenShot(const char* file_name) {
  if (!file_name || !*file_name || !back_buffer) return 0;
  std::string name = file_name;
  // "shot" becomes "shot.bmp", while "shot.pcx" keeps its extension.
  if (name.find('.') == std::string::npos) name += ".bmp";
  // Scripts name the file: it may only land in the game's directory.
  if (!platform::is_plain_name(name)) return 0;
  // The game's colours, not the screen's: an 8-bit game faded out shows black.
  return save_bitmap(name.c_str(), back_buffer, game_palette()) == 0 ? 1 : 0;
}

BITMAP* raw_saved_screen() { return saved_copy.get(); }
void set_raw_saved_screen(BITMAP* copy) { saved_copy.reset(copy); }
void free_raw_drawing_copy() { saved_copy.reset(); }

void RawSaveScreen() {
  BITMAP* bg = background();
  // The old copy goes first, so a save without a background leaves no copy rather than an outdated
  // one.
  saved_copy.reset();
  if (!bg) return;
  // The copy takes the background's own depth, so saving and restoring convert no colours. If the
  // allocation fails, saved_copy stays null and a later restore only warns.
  saved_copy.reset(create_bitmap_ex(bitmap_color_depth(bg), bg->w, bg->h));
  if (saved_copy) blit(bg, saved_copy.get(), 0, 0, 0, 0, bg->w, bg->h);
}

void RawRestoreScreen() {
  if (!saved_copy) {
    base::debug_warning("RawRestoreScreen: unable to restore, since the screen hasn't been saved previously.");
    return;
  }
  BITMAP* bg = background();
  if (!bg) return;
  blit(saved_copy.get(), bg, 0, 0, 0, 0, saved_copy->w, saved_copy->h);
  drawn();
}

void RawRestoreScreenTinted(int red, int green, int blue, int opacity) {
  if (!saved_copy) {
    base::debug_warning("RawRestoreScreenTinted: unable to restore, since the screen hasn't been saved previously.");
    return;
  }
  if (red < 0 || green < 0 || blue < 0 || red > 255 || green > 255 || blue > 255 || opacity < 1 || opacity > 100)
    base::shutdown_with_message("!RawRestoreScreenTinted: invalid parameter. R,G,B must be 0-255, opacity 1-100");
  if (script::play_state.debug_mode) base::debug_message("RawRestoreTinted RGB(%d,%d,%d) %d%%", red, green, blue, opacity);
  BITMAP* bg = background();
  if (!bg) return;
  // The copy can come from set_raw_saved_screen with another size; the tint is applied only when
  // both bitmaps match.
  if (saved_copy->w == bg->w && saved_copy->h == bg->h)
    apply_image_tint(saved_copy.get(), bg, red, green, blue, opacity, 255);
  drawn();
}

void RawDrawFrameTransparent(int frame, int transparency) {
  const int count = std::min(std::max(data::current_room.frame_count, 1), data::kMaxBackgroundFrames);
  // Tested before the frame pointer is used below; the index test comes first so that the array is
  // not read out of range.
  if (frame < 0 || frame >= count || !data::current_room.frames[frame] || transparency < 0 || transparency > 99)
    base::shutdown_with_message(
        "!RawDrawFrameTransparent: invalid parameter (transparency must be 0-99, frame a valid BG frame)");
  BITMAP* source = data::current_room.frames[frame];
  if (bitmap_color_depth(source) <= 8)
    base::shutdown_with_message("!RawDrawFrameTransparent: 256-colour backgrounds not supported");
  if (frame == current_frame())
    base::shutdown_with_message("!RawDrawFrameTransparent: cannot draw current background onto itself");
  BITMAP* bg = background();
  if (!bg) return;
  if (transparency == 0) {
    blit(source, bg, 0, 0, 0, 0, source->w, source->h);
  } else {
    DrawTargetGuard guard(bg);
    // Turns percent into the renderer's blend value: 1 gives 247, 50 gives 125 and 99 gives 2. It
    // never reaches 0, which draw_sprite_blended would take as opaque.
    pending_transparency = (2500 - transparency * 25) / 10;
    draw_sprite_blended(0, 0, source);
  }
  drawn();
}

void RawClearScreen(int colour) {
  BITMAP* bg = background();
  if (!bg) return;
  // Converted for the background's depth, which can differ from that of the current draw_target.
  clear_to_color(bg, colour_number_at_depth(bitmap_color_depth(bg), colour));
  drawn();
}

void RawSetColor(int colour) {
  BITMAP* bg = background();
  if (!bg) return;
  DrawTargetGuard guard(bg);
  // raw_colour holds a pixel value, not a colour number, so it is converted once here while the
  // background is the draw target.
  script::play_state.raw_colour = colour_number(colour);
}

void RawSetColorRGB(int red, int green, int blue) {
  if (red < 0 || green < 0 || blue < 0 || red > 255 || green > 255 || blue > 255)
    base::shutdown_with_message("!RawSetColorRGB: colour values must be 0-255");
  BITMAP* bg = background();
  if (!bg) return;
  script::play_state.raw_colour = makecol_depth(bitmap_color_depth(bg), red, green, blue);
}

void RawPrint(int x, int y, const char* text) {
  check_coordinates("RawPrint", {x, y});
  BITMAP* bg = background();
  if (!bg || !text) return;
  int colour = script::play_state.raw_colour;
  // An 8-bit pixel holds 0 to 255 only; a raw colour chosen for a deeper background falls outside
  // that range.
  if (bitmap_color_depth(bg) == 8 && (colour < 0 || colour > 255)) {
    colour = 1;
    base::debug_warning("RawPrint: Attempted to use hi-color on 256-col background");
  }
  DrawTargetGuard guard(bg);
  // Assigned directly because raw_colour is a pixel value already; set_text_colour would convert
  // it as a colour number.
  text_colour = colour;
  set_text_background_mode(0);
  draw_text_outlined(x * mx(), y * my(), script::play_state.normal_font, text);
  drawn();
}

void raw_print_lines(int x, int y, int font, const std::vector<std::string>& lines) {
  check_coordinates("RawPrintMessageWrapped", {x, y});
  BITMAP* bg = background();
  if (!bg) return;
  int colour = script::play_state.raw_colour;
  if (bitmap_color_depth(bg) == 8 && (colour < 0 || colour > 255)) colour = 1;
  DrawTargetGuard guard(bg);
  text_colour = colour;
  set_text_background_mode(0);
  const int line_height = font_line_height(font);
  for (size_t i = 0; i < lines.size(); i++)
    draw_text_outlined(x * mx(), y * my() + static_cast<int>(i) * line_height, font, lines[i].c_str());
  drawn();
}

void RawDrawImage(int x, int y, int sprite) {
  check_coordinates("RawDrawImage", {x, y});
  BITMAP* image = sprite_image(sprite, "!RawDrawImage: invalid sprite slot number specified");
  BITMAP* bg = background();
  if (!bg) {
    // RawDrawImageTransparent may have set this just before; left standing, it would apply to the
    // next sprite drawn anywhere.
    pending_transparency = 0;
    return;
  }
  DrawTargetGuard guard(bg);
  draw_sprite_blended(x * mx(), y * my(), image);
  drawn();
}

void RawDrawImageTransparent(int x, int y, int sprite, int transparency) {
  if (transparency < 0 || transparency > 100)
    base::shutdown_with_message("!RawDrawImageTransparent: invalid transparency setting");
  // The two ends need values of their own: 0 percent is opaque and 100 invisible. Between them 40
  // percent gives (2500 - 1000) / 10 = 150.
  pending_transparency = transparency == 0 ? 0 : transparency == 100 ? kTransparencyInvisible
                                                                     : (2500 - transparency * 25) / 10;
  RawDrawImage(x, y, sprite);
}

void RawDrawImageResized(int x, int y, int sprite, int width, int height) {
  check_coordinates("RawDrawImageResized", {x, y, width, height});
  BITMAP* image = sprite_image(sprite, "!RawDrawImageResized: invalid sprite slot number specified");
  if (width <= 0 || height <= 0) return;
  BITMAP* bg = background();
  if (!bg) return;
  const int w = width * mx(), h = height * my();
  if (w > kRawMaxResizedSide || h > kRawMaxResizedSide)
    base::shutdown_with_message("!RawDrawImageResized: the size is too large");
  // Made at the sprite's depth because stretch_blit needs source and destination of the same
  // depth.
  BitmapPtr stretched(create_bitmap_ex(bitmap_color_depth(image), w, h));
  if (!stretched) {
    base::debug_warning("RawDrawImageResized: not enough memory for a %d x %d image", w, h);
    return;
  }
  if (bitmap_color_depth(image) != bitmap_color_depth(bg))
    base::shutdown_with_message(
        "!RawDrawImageResized: image colour depth mismatch: the background image must have the same colour depth "
        "as the sprite being drawn");
  stretch_blit(image, stretched.get(), 0, 0, image->w, image->h, 0, 0, w, h);
  DrawTargetGuard guard(bg);
  draw_sprite_blended(x * mx(), y * my(), stretched.get());
  drawn();
}

void RawDrawLine(int x1, int y1, int x2, int y2) {
  check_coordinates("RawDrawLine", {x1, y1, x2, y2});
  BITMAP* bg = background();
  if (!bg) return;
  const int colour = script::play_state.raw_colour;
  // At multipliers of 2 this draws four lines, shifted by (0,0), (0,1), (1,0) and (1,1).
  for (int i = 0; i < mx(); i++)
    for (int j = 0; j < my(); j++) line(bg, x1 * mx() + i, y1 * my() + j, x2 * mx() + i, y2 * my() + j, colour);
  drawn();
}

void RawDrawCircle(int x, int y, int radius) {
  check_coordinates("RawDrawCircle", {x, y, radius});
  BITMAP* bg = background();
  if (!bg) return;
  if (radius >= 0) circlefill(bg, x * mx(), y * my(), radius * mx(), script::play_state.raw_colour);
  drawn();
}

void RawDrawRectangle(int x1, int y1, int x2, int y2) {
  check_coordinates("RawDrawRectangle", {x1, y1, x2, y2});
  BITMAP* bg = background();
  if (!bg) return;
  // The far corner is the last pixel of its game unit: x1 10 and x2 12 at multiplier 2 fill pixels
  // 20 to 25, six columns for three units.
  rectfill(bg, x1 * mx(), y1 * my(), (x2 + 1) * mx() - 1, (y2 + 1) * my() - 1, script::play_state.raw_colour);
  drawn();
}

void RawDrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3) {
  check_coordinates("RawDrawTriangle", {x1, y1, x2, y2, x3, y3});
  BITMAP* bg = background();
  if (!bg) return;
  // Each corner lands on the first pixel of its game unit, unlike the rectangle, which fills the
  // whole unit.
  triangle(bg, x1 * mx(), y1 * my(), x2 * mx(), y2 * my(), x3 * mx(), y3 * my(), script::play_state.raw_colour);
  drawn();
}

}  // namespace gfx
