// The ambient sound: one looping sound on channel 1 whose volume falls with
// the player character's distance from a point of the room.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audio {

// Saved whole with a game, so its layout is fixed (little-endian).
struct AmbientSound {
  int32_t channel;        // 0 no ambient sound, else 1
  int32_t x, y;           // the source in room coordinates; both 0: no position
  int32_t vol;            // 1..255
  int32_t num;            // the sound number
  int32_t maxdist;        // the fade distance in pixels
};
static_assert(sizeof(AmbientSound) == 24, "AmbientSound layout");
static_assert(offsetof(AmbientSound, x) == 4 && offsetof(AmbientSound, y) == 8 && offsetof(AmbientSound, vol) == 12 &&
                  offsetof(AmbientSound, num) == 16 && offsetof(AmbientSound, maxdist) == 20,
              "AmbientSound fields");

extern AmbientSound ambient_sound;

// PlayAmbientSound: `sound` looping on `channel` (must be 1) at `volume`
// (1..255), heard from (x, y); the same sound already playing there only
// takes the new position and volume.
void play_ambient_sound(int channel, int sound, int volume, int x, int y);
// StopAmbientSound: stops the ambient sound on `channel` (must be 1).
void stop_ambient_sound(int channel);

// The ambient volume for the player's position (every 5th frame).
void update_ambient_volume();
// The volume heard `distance` pixels from the source, for a record volume
// already scaled by the effect volume; 0..255.
int ambient_volume_at(int volume, int64_t distance, int fade_distance);

}  // namespace audio
