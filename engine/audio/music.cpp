/*
 * Runs the game's background music: it picks a loader for a tune, starts it, fades it against the
 * previous one and works through a queue of tunes to follow. The play calls ask
 * prepare_music_channel for a slot, load a clip into it, then settle the fade state and the
 * volumes. update_sound_and_music has to be called regularly, since it alone advances a fade and
 * notices that a tune has ended. The tune number, repeat setting and queue live in the script play
 * state, while the music type and the crossfade record are globals here.
 */
#include "audio/music.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/channels.h"
#include "audio/sound_config.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "platform/sound_capture.h"
#include "script/play_state.h"

namespace audio {

int current_music_type = kMusicNone;
// The crossfading field has three states: 0 for no fade, -1 for an old tune fading out alone, and
// a positive channel number while a new tune comes in on the crossfade channel.
MusicCrossfade music_crossfade;

namespace {

// Base volume handed to the ogg, mp3 and wav loaders; update_music_volume then sets the level
// actually heard.
constexpr int kMusicVolume = 150;
constexpr int kRepeatingTune = 10000;  // added to a queued tune that repeats

script::PlayState& ps() { return script::play_state; }
// Volume units a fade moves per update; zero or less turns crossfading off.
int crossfade_option() { return data::game_definition.options[data::kOptionCrossfadeSpeed]; }
bool skipping() { return ps().skipping_cutscene != 0; }
// Returns a reference to the slot, so callers can store a clip in it or move one between channels.
SOUNDCLIP*& channel(int c) { return sound_channels[c]; }

// The queue length as far as it can be believed: scripts and saved games
// can write any value there.
int queue_length() {
  // The result is used as an index into the queue array, so it is clamped to 0..kMusicQueueSlots,
  // and the clamped value is written back.
  int n = ps().music_queue_size;
  n = std::min(std::max(n, 0), script::kMusicQueueSlots);
  ps().music_queue_size = static_cast<int16_t>(n);
  return n;
}

// The longest archive name takes 42 bytes: 19 characters at most from the archive, an 11-character
// number, a 3-letter extension, the fixed text and the terminator.
std::string music_name(int n, const char* ext, bool from_archive) {
  char name[64];
  if (from_archive && ps().music_vox_available && !sound_config.music_archive_name.empty()) {
    std::snprintf(name, sizeof name, "~%.19s~music%d.%s", sound_config.music_archive_name.c_str(), n, ext);
  } else {
    std::snprintf(name, sizeof name, "music%d.%s", n, ext);
  }
  return name;
}

// Names a script gives PlayMP3File stay inside the game's folder.
bool inside_game_folder(const std::string& name) {
  // Absolute paths and drive letters are refused here; the loop below then checks the name one
  // path component at a time.
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    // Only a component that is exactly two dots is refused: "a/../b.ogg" fails, while "tune..ogg"
    // passes.
    if (name.compare(start, end - start, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

// Pulls this frame's share of the mixed sound into the recording when the
// capture driver plays.
void record_captured_sound() {
  if (platform::recording()) platform::record_frame(sound_host().game_speed_fps());
}

}  // namespace

int music_volume_level() {
  if (skipping()) return 0;
  // The room's adjustment is read as a signed byte and counts 30 units a step: with a master
  // volume of 160, a setting of -3 gives 160 - 90 = 70.
  int adjustment = static_cast<int8_t>(data::current_room.options[data::kRoomOptionMusicVolume]);
  int64_t v = static_cast<int64_t>(adjustment) * 30 + ps().music_master_volume;
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(v, 0), 255));
}

// Returns 1 while a tune is running, else 0. It also resets the music type when the music channel
// turns out to be empty.
int IsMusicPlaying() {
  if (skipping() && ps().skip_until_char_stops < 0) return 0;
  if (sound_config.midi_driver == 0) return 0;
  if (current_music_type == kMusicNone) return 0;
  // While a crossfade runs, the tune coming in is the music, even when the
  // old one has already run out under it.
  SOUNDCLIP* incoming = channel(kCrossfadeChannel);
  if (music_crossfade.crossfading > 0 && incoming && !incoming->done) return 1;
  if (!channel(kMusicChannel)) {
    current_music_type = kMusicNone;
    return 0;
  }
  return channel(kMusicChannel)->done ? 0 : 1;
}

// Sets the channel volumes from the master level and the fade position. With level 100 and step 5,
// update 20 gives the new tune 100 and the old one 0; update 21 reaches 105, which ends the fade.
void update_music_volume() {
  int v = music_volume_level();
  MusicCrossfade& f = music_crossfade;
  // Stopping clears the music type at once, so a lone fade-out (-1) must still get through here or
  // the old tune would stay at its last volume.
  if (current_music_type == kMusicNone && f.crossfading != -1) return;
  if (f.crossfading != 0) {
    int64_t s = static_cast<int64_t>(f.volume_step) * f.step_counter;
    if (s > v) {
      StopChannel(kMusicChannel);
      // The new tune moves to the music channel, and v, not yet reduced, becomes its volume below.
      if (f.crossfading > 0) {
        channel(kMusicChannel) = channel(kCrossfadeChannel);
        channel(kCrossfadeChannel) = nullptr;
      }
      f.crossfading = 0;
    } else {
      if (f.crossfading > 0 && channel(kCrossfadeChannel)) channel(kCrossfadeChannel)->set_volume(static_cast<int>(s));
      v -= static_cast<int>(s);
    }
  }
  if (channel(kMusicChannel)) channel(kMusicChannel)->set_volume(v);
}

void stop_current_music() {
  MusicCrossfade& f = music_crossfade;
  if (f.crossfading > 0) {
    StopChannel(kCrossfadeChannel);
    // The new tune is dropped, and the old one carries on fading from the level it had reached.
    f.crossfading = -1;
  } else if (f.crossfading == -1) {
    if (crossfade_option() <= 0) {
      StopChannel(kMusicChannel);
      f.crossfading = 0;
      f.step_counter = 0;
      update_music_volume();
    }
  } else {
    SOUNDCLIP* c = channel(kMusicChannel);
    // MIDI and module tunes are not faded; they stop at once.
    if (crossfade_option() > 0 && c && !c->done && current_music_type != kMusicNone &&
        current_music_type != kMusicMidi && current_music_type != kMusicModule) {
      f.crossfading = -1;
      f.step_counter = 0;
      f.volume_step = crossfade_option();
    } else {
      StopChannel(kMusicChannel);
    }
  }
  ps().cur_music_number = -1;
  current_music_type = kMusicNone;
}

// Returns the channel the next tune must be loaded into, emptied, with the fade state already set.
// The caller must call check_crossfade_after_load after loading, because the fade is assumed to
// have a new tune.
int prepare_music_channel() {
  MusicCrossfade& f = music_crossfade;
  SOUNDCLIP* c = channel(kMusicChannel);
  int ch = kMusicChannel;
  if (crossfade_option() > 0 && c && !c->done && current_music_type != kMusicMidi &&
      current_music_type != kMusicModule) {
    if (f.crossfading > 0) {
      // The tune coming in becomes the old one, at full volume.
      StopChannel(kMusicChannel);
      channel(kMusicChannel) = channel(kCrossfadeChannel);
      channel(kCrossfadeChannel) = nullptr;
      f.crossfading = 0;
      update_music_volume();
    } else if (f.crossfading == 0) {
      f.step_counter = 0;
      f.volume_step = crossfade_option();
    }
    f.crossfading = kCrossfadeChannel;
    ch = kCrossfadeChannel;
  } else {
    stop_current_music();
  }
  if (channel(ch)) StopChannel(ch);
  return ch;
}

// If no clip was loaded for the incoming side, the fade becomes a plain fade-out of the old tune,
// or none when the music channel is empty too.
void check_crossfade_after_load(int) {
  MusicCrossfade& f = music_crossfade;
  if (f.crossfading > 0 && !channel(kCrossfadeChannel)) {
    f.crossfading = 0;
    if (channel(kMusicChannel)) f.crossfading = -1;
  }
}

void play_new_music(int n) {
  if (sound_config.no_music || sound_config.midi_driver == 0) return;
  if (n == ps().cur_music_number) {
    base::debug_message("PlayMusic %d but already playing", n);
    return;
  }
  base::debug_message("Playing music %d", n);
  if (n < 0) {
    stop_current_music();
    return;
  }
  if (skipping()) {
    // During a skipped cutscene only the number is remembered; nothing is loaded.
    ps().music_after_skip = n;
    return;
  }
  const int ch = prepare_music_channel();
  // Set before loading, so when no loader succeeds the next update finds nothing playing, clears
  // the number and moves on to the queue.
  ps().cur_music_number = n;
  current_music_type = kMusicNone;
  ps().cur_music_repeating = ps().music_repeat;
  const int repeat = ps().music_repeat;
  const char loop = repeat > 0 ? 1 : 0;
  SOUNDCLIP*& slot = channel(ch);
  // Loaders are tried in a fixed order, and the first to return a clip wins. A failed try leaves
  // null in the slot, ready for the next.
  if ((slot = load_static_ogg_clip(music_name(n, "ogg", true).c_str(), kMusicVolume, loop))) {
    current_music_type = kMusicOgg;
  } else if (sound_config.mp3_player_on &&
             (slot = load_static_mp3_clip(music_name(n, "mp3", true).c_str(), kMusicVolume, loop))) {
    current_music_type = kMusicMp3;
  } else if ((slot = load_wav_stream_clip(music_name(n, "wav", false).c_str(), kMusicVolume, repeat))) {
    current_music_type = kMusicWav;
  } else if ((slot = load_midi_clip(music_name(n, "mid", false).c_str(), repeat))) {
    current_music_type = kMusicMidi;
    ps().silent_midi = 0;
  } else if (sound_config.module_player_on) {
    for (const char* ext : {"mod", "xm", "s3m"}) {
      if ((slot = load_mod_clip(music_name(n, ext, false).c_str(), repeat))) break;
    }
    if (slot) {
      current_music_type = kMusicModule;
    } else if (n > 0) {
      base::debug_warning("Music %d not found", n);
      base::debug_message("FAILED to load music %d", n);
    }
  }
  check_crossfade_after_load(ch);
  update_music_volume();
}

void PlayMusic(int n) {
  ps().music_queue_size = 0;
  play_new_music(n);
}

void play_music(int music) { PlayMusic(music); }

void StopMusic() {
  ps().music_queue_size = 0;
  stop_current_music();
}

void update_sound_and_music() {
  record_captured_sound();
  poll_sound_channels();
  MusicCrossfade& f = music_crossfade;
  if (f.crossfading != 0) {
    // The step must advance before the volumes are computed from it.
    f.step_counter++;
    update_music_volume();
  }
  if (ps().cur_music_number < 0 || skipping()) return;
  if (IsMusicPlaying() == 0) {
    // Cleared first, because play_new_music ignores a number equal to the current one, and the
    // queue may hold the same tune again.
    ps().cur_music_number = -1;
    play_next_queued_music();
    return;
  }
  const int option = crossfade_option();
  if (option <= 0 || queue_length() == 0) return;
  // The next tune is already coming in: channel 0 still holds the old one,
  // whose end must not start the tune after it as well.
  if (f.crossfading > 0) return;
  // Not null here: with no incoming tune, IsMusicPlaying returns 1 only if the music channel holds
  // a clip.
  SOUNDCLIP* c = channel(kMusicChannel);
  const int pos = c->get_pos_ms(), length = c->get_length_ms();
  if (pos <= 0 || length <= 0) return;
  int fps = sound_host().game_speed_fps();
  if (fps <= 0) fps = 40;
  // The crossfade's length in milliseconds.
  const int64_t t = static_cast<int64_t>(music_volume_level() / option) * 1000 / fps;
  // At level 200, option 5 and 40 fps the fade takes 40 updates, or 1000 ms, so the next tune
  // starts one second before the end.
  if (pos >= length - t) play_next_queued_music();
}

// Returns the new queue length, or 0 if the tune started at once or was refused. A negative number
// changes nothing in the queue and just asks for its length.
int PlayMusicQueued(int n) {
  const int size = queue_length();
  if (n < 0) return size;
  if (IsMusicPlaying() == 0 && size == 0) {
    play_new_music(n);
    return 0;
  }
  if (size >= script::kMusicQueueSlots) {
    base::debug_message("Too many queued music, cannot add %d", n);
    return 0;
  }
  if (size > 0 && ps().music_queue[size - 1] >= kRepeatingTune) {
    base::shutdown_with_message("!PlayMusicQueued: cannot queue music after a repeating tune has been queued");
  }
  // A queue entry is 16 bits wide, with 10000 added for a repeating tune.
  const int stored = ps().music_repeat ? n + kRepeatingTune : n;
  // Tune 12 set to repeat is stored as 10012; the highest repeating number that fits is 22767.
  if (stored > INT16_MAX) {
    base::debug_message("Music %d cannot be queued", n);
    return 0;
  }
  base::debug_message(ps().music_repeat ? "Queuing music %d to loop" : "Queuing music %d", n);
  ps().music_queue[size] = static_cast<int16_t>(stored);
  ps().music_queue_size = static_cast<int16_t>(size + 1);
  return size + 1;
}

void play_next_queued_music() {
  const int size = queue_length();
  if (size == 0) return;
  const int q = ps().music_queue[0];
  if (q >= kRepeatingTune) {
    // play_new_music takes its loop setting from music_repeat, so the queued tune's own setting is
    // put there for the call and undone afterwards. PlayMusic would not do here, as it empties the
    // queue.
    ps().music_repeat++;
    play_new_music(q - kRepeatingTune);
    ps().music_repeat--;
  } else {
    const int saved = ps().music_repeat;
    ps().music_repeat = 0;
    play_new_music(q);
    ps().music_repeat = saved;
  }
  for (int i = 0; i + 1 < size; i++) ps().music_queue[i] = ps().music_queue[i + 1];
  ps().music_queue_size = static_cast<int16_t>(size - 1);
}

void PlayMP3File(const char* filename) {
  // The name may be the saved one, which need not end inside its field.
  const size_t len = strnlen(filename, script::kPlayMp3FileNameSize);
  if (len >= script::kPlayMp3FileNameSize) base::shutdown_with_message("!PlayMP3File: filename too long");
  const std::string name(filename, len);
  base::debug_message("PlayMP3File %s", name.c_str());
  const int ch = prepare_music_channel();
  const char loop = ps().music_repeat > 0 ? 1 : 0;
  SOUNDCLIP*& slot = channel(ch);
  if (inside_game_folder(name)) {
    if ((slot = load_static_ogg_clip(name.c_str(), kMusicVolume, loop))) {
      current_music_type = kMusicOgg;
    } else if ((slot = load_static_mp3_clip(name.c_str(), kMusicVolume, loop))) {
      current_music_type = kMusicMp3;
    }
  }
  if (!slot) {
    base::debug_warning("PlayMP3File: file '%s' not found or cannot play", name.c_str());
  } else {
    // A non-negative number makes update_sound_and_music watch this tune and go on to the queue
    // when it ends.
    ps().cur_music_number = 1000;
    // When the saved name itself was passed in, source and destination are the same memory and no
    // copy is needed. Otherwise the length check above guarantees room for the terminator.
    if (filename != ps().playmp3file_name) {
      std::memcpy(ps().playmp3file_name, name.c_str(), len + 1);
    }
  }
  check_crossfade_after_load(ch);
  update_music_volume();
}

void PlaySilentMIDI(int n) {
  if (current_music_type == kMusicMidi) base::shutdown_with_message("!PlaySilentMIDI: proper midi music is in progress");
  // In Allegro -1 leaves the digital volume as it is, so only MIDI output is silenced.
  set_volume(-1, 0);
  ps().silent_midi = n;
  ps().silent_midi_channel = kSpeechChannel;
  StopChannel(kSpeechChannel);
  channel(kSpeechChannel) = load_midi_clip(music_name(n, "mid", false).c_str(), 0);
  if (channel(kSpeechChannel)) channel(kSpeechChannel)->set_volume(0);
}

// Stops all sound channels, not just the music ones, with no fade. The script's queue and tune
// number are left alone.
void reset_music_state() {
  for (int c = 0; c < kSoundChannels; c++) StopChannel(c);
  current_music_type = kMusicNone;
  music_crossfade = MusicCrossfade{};
}

}  // namespace audio
