/*
 * Modules are loaded into libxmp contexts and rendered, one at a time, into an Allegro audio
 * stream. The player must be installed before loading; play_module then makes a module current and
 * opens the stream, and module_poll has to be called regularly to refill it. The current module,
 * its stream and the end-of-song state are shared by all the functions, so starting, stopping and
 * destroying go through stop_module to keep them in step.
 */
#include "audio/module_player.h"

#include <allegro.h>
#include <xmp.h>

#include <algorithm>
#include <vector>

#include "audio/sound_files.h"

namespace audio {

struct Module {
  xmp_context ctx = nullptr;
  bool loaded = false;
};

namespace {

constexpr int kStreamFrames = 2048;  // stereo frames per stream buffer half

bool installed = false;
Module* current = nullptr;  // the module that owns the stream
AUDIOSTREAM* stream = nullptr;
bool ended = true;
int drain = 0;  // buffers still to be played after the module's end
int play_loop = 0;
int volume = 255;

void release_stream() {
  if (stream) stop_audio_stream(stream);
  stream = nullptr;
}

}  // namespace

int install_module_player() {
  installed = true;
  return 0;
}

void remove_module_player() {
  stop_module();
  installed = false;
}

bool module_player_installed() { return installed; }

Module* load_module(const uint8_t* data, size_t size, const char** why) {
  if (!installed) {
    if (why) *why = "the module player is off";
    return nullptr;
  }
  if (!data || size == 0 || size > kMaxSoundFileBytes) {
    if (why) *why = "no module data";
    return nullptr;
  }
  auto* m = new Module;
  m->ctx = xmp_create_context();
  // On failure no module is held by the context, so only the context is freed, without
  // xmp_release_module.
  if (!m->ctx || xmp_load_module_from_memory(m->ctx, data, static_cast<long>(size)) != 0) {
    if (why) *why = "not a module libxmp can play";
    if (m->ctx) xmp_free_context(m->ctx);
    delete m;
    return nullptr;
  }
  // Set before the checks below, so that destroy_module also releases the song when it is refused.
  m->loaded = true;
  // The player never leaves a song without channels, or one whose orders
  // name no pattern it has: such a song is refused before it plays.
  xmp_module_info info{};
  xmp_get_module_info(m->ctx, &info);
  const xmp_module* song = info.mod;
  bool playable = song && song->chn >= 1 && song->len >= 1 && song->pat >= 1;
  if (playable) {
    playable = false;
    // One order that names an existing pattern is enough. With 4 patterns, orders 255, 2 pass at
    // the second entry, while 255, 254 are refused.
    for (int i = 0; i < song->len && !playable; i++) playable = song->xxo[i] < song->pat;
  }
  if (!playable) {
    if (why) *why = "a module without channels or patterns to play";
    destroy_module(m);
    return nullptr;
  }
  return m;
}

Module* load_module_file(const char* name) {
  std::vector<uint8_t> bytes;
  if (!installed || !read_sound_file(name, bytes)) return nullptr;
  return load_module(bytes.data(), bytes.size());
}

bool play_module(Module* m, int loop) {
  if (!m || !m->loaded) return false;
  stop_module();
  int rate = digi_driver && digi_driver->id != DIGI_NONE ? get_mixer_frequency() : 44100;
  // Without a digital driver the rate falls back to 44100; a mixer rate outside libxmp's limits is
  // brought inside them, and the stream gets the same rate so the pitch stays right.
  rate = std::min(std::max(rate, XMP_MIN_SRATE), XMP_MAX_SRATE);
  if (xmp_start_player(m->ctx, rate, XMP_FORMAT_UNSIGNED) != 0) return false;
  // The stored volume is used, so a level set while nothing was playing applies to the next
  // module.
  stream = play_audio_stream(kStreamFrames, 16, TRUE, rate, volume, 128);
  if (!stream) {
    xmp_end_player(m->ctx);
    return false;
  }
  current = m;
  ended = false;
  play_loop = loop;
  // Fills the free buffers at once instead of waiting for the next polling pass.
  module_poll();
  return true;
}

void stop_module() {
  if (!current) return;
  // The stream goes before the player that feeds it, and current is cleared last because its
  // context is still needed.
  release_stream();
  xmp_end_player(current->ctx);
  current = nullptr;
  ended = true;
}

// The module counts as playing until what was rendered before its end has
// been heard.
bool module_is_playing() { return current != nullptr && (!ended || drain > 0); }

void module_goto_order(int order) {
  if (module_is_playing()) xmp_set_position(current->ctx, order);
}

int module_order() {
  if (!module_is_playing()) return -1;
  xmp_frame_info info;
  xmp_get_frame_info(current->ctx, &info);
  return info.pos;
}

void module_set_volume(int v) {
  volume = std::min(std::max(v, 0), 255);
  if (stream) voice_set_volume(stream->voice, volume);
}

void destroy_module(Module* m) {
  if (!m) return;
  // Playback must end before the song is released, and the song before its context is freed.
  if (m == current) stop_module();
  if (m->loaded) xmp_release_module(m->ctx);
  xmp_free_context(m->ctx);
  delete m;
}

void module_poll() {
  if (!current || !stream) return;
  while (void* buf = get_audio_stream_buffer(stream)) {
    // Four bytes per frame, two channels of 16 bits: 2048 frames make 8192 bytes.
    const int bytes = kStreamFrames * 4;
    if (ended) {
      // After the end, each buffer the stream asks for counts drain down, 2 to 1 to 0, and only
      // then does module_is_playing turn false. The stream stays open and gets silence until
      // stop_module.
      if (drain > 0) drain--;
    } else if (xmp_play_buffer(current->ctx, buf, bytes, play_loop ? 0 : 1) != 0) {
      ended = true;
      drain = 2;
    }
    if (ended) {
      // The end (or a failure): silence from here on.
      auto* w = static_cast<uint16_t*>(buf);
      // Samples are unsigned, so silence is the midpoint 0x8000, not 0. The whole buffer is
      // overwritten, including the one in which the end was reported.
      std::fill(w, w + kStreamFrames * 2, static_cast<uint16_t>(0x8000));
    }
    free_audio_stream_buffer(stream);
  }
}

}  // namespace audio
