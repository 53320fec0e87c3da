// Music: the music channel and the crossfade channel beside it, starting a
// numbered piece ("music%d" files in the game folder or the music archive),
// the current music type, the music volume, crossfades, the music queue, the
// silent MIDI and music played by file name.
#pragma once

namespace audio {

// The type of the music started last.
enum MusicType : int {
  kMusicNone = 0,
  kMusicMidi = 1,
  kMusicMp3 = 2,
  kMusicWav = 3,
  kMusicModule = 4,
  kMusicOgg = 5,
};
extern int current_music_type;

// crossfading: 0 none; 6 the new music on channel 6 rises while the old on
// channel 0 falls; -1 the music on channel 0 fades out.
struct MusicCrossfade {
  int crossfading = 0;
  int volume_step = 0;  // volume added per step
  int step_counter = 0;
};
extern MusicCrossfade music_crossfade;

// PlayMusic: empties the music queue, then play_new_music (a room's music).
void play_music(int music);
void PlayMusic(int music);
// Starts music number `n`; below 0 stops the music.
void play_new_music(int n);
// Stops the music, or begins its fade-out when crossfades are on.
void stop_current_music();
// StopMusic: empties the queue, then stop_current_music.
void StopMusic();
// The channel (0, or 6 for a crossfade) new music is to be loaded into, empty.
int prepare_music_channel();
// After a load into channel 6 failed, the crossfade becomes a fade-out.
void check_crossfade_after_load(int channel);
// Applies the music volume to channel 0 and steps a running crossfade.
void update_music_volume();
// The music volume 0..255 from the room's adjustment and the master volume.
int music_volume_level();
// 1 while the music plays.
int IsMusicPlaying();
// The frame's music and sound step: polling, the crossfade's step, the end
// of a tune and the queue.
void update_sound_and_music();

// The music queue: a negative number answers the queue's length.
int PlayMusicQueued(int n);
void play_next_queued_music();
// Music by file name (Ogg Vorbis or MP3), never from the music archive.
void PlayMP3File(const char* name);
// The MIDI of music `n` on channel 2 at volume 0 (its position is what
// counts).
void PlaySilentMIDI(int n);

// Everything back to the start: channels empty, no music, no crossfade.
void reset_music_state();

}  // namespace audio
