/*
 * Keeps the screen overlays in two parallel arrays, packed from index 0 in order of creation. The
 * list owns each bitmap from creation until removal. Removing an overlay closes the gap, so an
 * index may change; hold on to the type and look the index up again.
 */
#include "gfx/overlays.h"

#include "base/fatal.h"

namespace gfx {

ScreenOverlay screen_overlay_list[kMaxScreenOverlays];
BITMAP* screen_overlay_bitmaps[kMaxScreenOverlays];
int screen_overlay_count = 0;

namespace {

int text_overlays = 0;
int complete_overlays = 0;

void count_type(int type, int delta) {
  if (type == kOverlayText) text_overlays += delta;
  if (type == kOverlayCompleteScreen) complete_overlays += delta;
}

}  // namespace

int create_screen_overlay(int x, int y, int type, BITMAP* bmp) {
  if (screen_overlay_count >= kMaxScreenOverlays) {
    // The bitmap already belongs to this function, so it is freed on this path too.
    if (bmp) destroy_bitmap(bmp);
    base::shutdown_with_message("too many screen overlays created");
  }
  if (type == kOverlayNewScriptId) {
    // The lowest free id becomes the overlay's type, so an id is used again after its overlay is
    // removed.
    for (int id = kFirstScriptOverlayId; id <= kLastScriptOverlayId; id++) {
      if (find_overlay_index(id) < 0) {
        type = id;
        break;
      }
    }
  }
  const int n = screen_overlay_count++;
  screen_overlay_list[n] = ScreenOverlay{bmp ? 1u : 0u, type, x, y, 0};
  screen_overlay_bitmaps[n] = bmp;
  count_type(type, 1);
  return n;
}

int find_overlay_index(int type) {
  for (int i = 0; i < screen_overlay_count; i++)
    if (screen_overlay_list[i].type == type) return i;
  return -1;
}

void remove_overlays_of_type(int type) {
  int kept = 0;
  for (int i = 0; i < screen_overlay_count; i++) {
    if (type == kAllOverlayTypes || screen_overlay_list[i].type == type) {
      if (screen_overlay_bitmaps[i]) destroy_bitmap(screen_overlay_bitmaps[i]);
      screen_overlay_bitmaps[i] = nullptr;
      count_type(screen_overlay_list[i].type, -1);
      continue;
    }
    // Survivors slide down in order: removing B from A, B, C moves C from index 2 to 1.
    screen_overlay_list[kept] = screen_overlay_list[i];
    screen_overlay_bitmaps[kept] = screen_overlay_bitmaps[i];
    kept++;
  }
  // The slots past the new end still hold copies of moved entries, and clearing them leaves one
  // pointer per bitmap.
  for (int i = kept; i < screen_overlay_count; i++) {
    screen_overlay_list[i] = ScreenOverlay{};
    screen_overlay_bitmaps[i] = nullptr;
  }
  screen_overlay_count = kept;
}

std::vector<RenderOverlay> screen_overlays() {
  std::vector<RenderOverlay> out;
  out.reserve(static_cast<size_t>(screen_overlay_count));
  for (int i = 0; i < screen_overlay_count; i++) {
    const ScreenOverlay& o = screen_overlay_list[i];
    // The bitmaps are only lent: they stay valid until their overlay is removed.
    out.push_back(RenderOverlay{screen_overlay_bitmaps[i], o.x, o.y, o.type == kOverlayCompleteScreen});
  }
  return out;
}

bool complete_screen_overlay_shown() { return complete_overlays > 0; }

void move_overlay_by(int index, int dx, int dy) {
  if (index < 0 || index >= screen_overlay_count) return;
  ScreenOverlay& o = screen_overlay_list[index];
  // Here x holds a marker, not a position, and adding dx would destroy it.
  if (o.x == kOverlayFollowsCharacter) return;  // placed by its character
  o.x += dx;
  o.y += dy;
}

int text_overlay_count() { return text_overlays; }
int complete_overlay_count() { return complete_overlays; }

void remove_text_overlays() { remove_overlays_of_type(kOverlayText); }

}  // namespace gfx
