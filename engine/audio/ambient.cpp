/*
 * Plays the ambient sound and sets its volume from the player's position. play_ambient_sound loads
 * a clip if needed, fills in the shared record and ends in update_ambient_volume, which works from
 * that record alone and so can run again whenever the player moves. The record's channel field is
 * the switch: while it is nonzero, a clip must be present in sound_channels.
 */
#include "audio/ambient.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "audio/channels.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/room_file.h"
#include "script/characters.h"
#include "script/play_state.h"

namespace audio {

AmbientSound ambient_sound = {};

namespace {

constexpr int kNearDistance = 24;  // closer than this the sound plays at full volume

int64_t isqrt(int64_t v) {
  if (v <= 0) return 0;
  // For large values the floating-point root can be off by rounding, so the loops move it to the
  // exact integer floor.
  auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
  while (r > 0 && r * r > v) r--;
  while ((r + 1) * (r + 1) <= v) r++;
  return r;
}

}  // namespace

int ambient_volume_at(int volume, int64_t distance, int fade_distance) {
  int64_t v = volume;
  if (distance > kNearDistance) {
    // A room too narrow to fade in is silent past the near distance.
    if (fade_distance <= 0) return 0;
    // The fade starts from 25 pixels, so there is no jump at the edge. With volume 200 and fade
    // distance 195, distance 120 loses 95 * 200 / 195 = 97 and gives 103; distance 220 gives 0.
    v -= (distance - (kNearDistance + 1)) * v / fade_distance;
  }
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, 0), 255));
}

void stop_ambient_sound(int channel) {
  if (channel != kAmbientChannel) base::shutdown_with_message("!StopAmbientSound: invalid channel");
  StopChannel(kAmbientChannel);
  ambient_sound.channel = 0;
}

void play_ambient_sound(int channel, int sound, int volume, int x, int y) {
  if (channel != kAmbientChannel) base::shutdown_with_message("!PlayAmbientSound: channel must be 1");
  if (volume < 1 || volume > 255) base::shutdown_with_message("!PlayAmbientSound: volume must be 1 to 255");
  AmbientSound& a = ambient_sound;
  if (!(a.channel > 0 && sound_channels[kAmbientChannel] && a.num == sound)) {
    // Stopping first also clears the channel field, so a failed load below leaves the ambient
    // sound off.
    stop_ambient_sound(channel);
    char name[40] = "";
    SOUNDCLIP* clip = nullptr;
    std::snprintf(name, sizeof name, "sound%d.ogg", sound);
    clip = load_static_ogg_clip(name, volume, 1);
    if (!clip) {
      std::snprintf(name, sizeof name, "sound%d.mp3", sound);
      clip = load_static_mp3_clip(name, volume, 1);
    }
    if (!clip) {
      std::snprintf(name, sizeof name, "sound%d.wav", sound);
      clip = load_wav_clip(name, volume, 1);
    }
    if (!clip) {
      base::debug_warning("Cannot load ambient sound '%s'", name);
      base::debug_message("FAILED to load ambient sound %d", sound);
      return;
    }
    base::debug_message("Playing ambient sound %d on channel %d", sound, channel);
    a.channel = kAmbientChannel;
    sound_channels[kAmbientChannel] = clip;
  }
  // The distance from x to the farther side of the room, less 25.
  const int width = data::current_room.width;
  // In a room 320 wide, x = 100 gives 320 - 100 - 25 = 195.
  a.maxdist = x > width / 2 ? x - 25 : width - x - 25;
  a.num = sound;
  a.x = x;
  a.y = y;
  a.vol = volume;
  update_ambient_volume();
}

void update_ambient_volume() {
  const AmbientSound& a = ambient_sound;
  if (a.channel == 0) return;
  // Volume 200 at sound volume 128 gives 25600 / 255 = 100.
  const int64_t scaled = static_cast<int64_t>(a.vol) * script::play_state.sound_volume / 255;
  int v = static_cast<int>(std::min<int64_t>(std::max<int64_t>(scaled, 0), 255));
  if ((a.x != 0 || a.y != 0) && script::player_character) {
    const int64_t dx = static_cast<int64_t>(script::player_character->x) - a.x;
    const int64_t dy = static_cast<int64_t>(script::player_character->y) - a.y;
    v = ambient_volume_at(v, isqrt(dx * dx + dy * dy), a.maxdist);
  }
  SOUNDCLIP* c = sound_channels[kAmbientChannel];
  if (!c) base::shutdown_with_message("Internal error: the ambient sound channel is enabled, but it has been destroyed");
  c->set_volume(v);
}

}  // namespace audio
