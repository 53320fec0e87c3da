/*
 * Turns a sound file into a playing clip and carries it on until its end is seen. Each loader
 * opens the file, builds a sample, stream, decoder or tune from it, starts that and returns the
 * clip; a file that cannot be used gives null. After that the owner has to poll, because the
 * streamed formats get new data nowhere else and only poll sets done. A restart clears done again,
 * and free_clip ends the clip's life. WAV, MP3 and Ogg clips have a voice or stream of their own,
 * while MIDI clips share one player and so check that it still holds their tune.
 */
#include "audio/sound_clip.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <strings.h>

#include "audio/sound_files.h"
#include "base/diagnostics.h"
#include "base/fatal.h"

namespace audio {

namespace {

// Buffer size in bytes for the players that read a whole file from memory. The loaders and restart
// pass the same value, so a restarted tune needs polling as often as before.
constexpr int kStaticBuffer = 16384;

// A file that is there but cannot be played is worth a line in the log.
void report_unplayable(const char* name, const std::string& why) {
  base::debug_warning("Sound file '%s' cannot be played: %s", name, why.c_str());
}

// Compares the end of the name without regard to case, so "DOOR.VOC" matches ".voc". The length
// test comes first because a name shorter than the extension would put the pointer before the
// string.
bool has_extension(const char* name, const char* ext) {
  size_t n = std::strlen(name), e = std::strlen(ext);
  return n >= e && strcasecmp(name + n - e, ext) == 0;
}

// Streamed clips play 20 louder than asked, capped at the mixer's top: 100 becomes 120 and 240
// becomes 255.
int stream_volume(int volume) { return std::min(volume + 20, 255); }

// Sets up the whole voice before starting it. The position must go back to 0 because restart
// reuses a voice that has already played, and the clamp lets callers keep an unclamped volume.
void start_voice(int voice, int volume, bool loop) {
  voice_set_position(voice, 0);
  voice_set_playmode(voice, loop ? PLAYMODE_LOOP : PLAYMODE_PLAY);
  voice_set_volume(voice, std::min(std::max(volume, 0), 255));
  voice_set_pan(voice, 128);
  voice_start(voice);
}

// Hands the next chunk of `c`'s file to its feed player when it wants one:
// a full chunk, or the last, shorter one (0 bytes when the file ends on a
// chunk border).
template <typename Clip, uint8_t* (*Next)(typename std::remove_pointer<decltype(Clip::stream)>::type*),
          void (*Filled)(typename std::remove_pointer<decltype(Clip::stream)>::type*, int)>
void feed_chunk(Clip& c) {
  uint8_t* b = Next(c.stream);
  if (!b) return;
  int count = -1;
  // Only a chunk larger than what is left is marked as the last. With 70000 bytes the loader hands
  // over 32768, the next call a full 32768 with count -1, and the one after that 4464 with count
  // 4464. With 65536 bytes that third call copies nothing and reports 0.
  if (c.chunksize > c.left) {
    c.chunksize = c.left;
    count = c.chunksize;
  }
  if (c.chunksize > 0) std::memcpy(b, c.file.data() + c.read_pos, static_cast<size_t>(c.chunksize));
  c.read_pos += static_cast<size_t>(c.chunksize);
  c.left -= c.chunksize;
  Filled(c.stream, count);
}

}  // namespace

// The clips hold raw pointers to voices, streams and tunes and have no destructor that releases
// them, so destroy must run before delete.
void free_clip(SOUNDCLIP* clip) {
  if (!clip) return;
  clip->destroy();
  delete clip;
}

// ---- MYWAVE

int MYWAVE::poll() {
  if (!wave) return 1;
  // A negative voice means none could be allocated. For a voice the clip holds, the library
  // answers a negative position once the sample has played out.
  if (voice < 0 || voice_get_position(voice) < 0) done = 1;
  return done;
}

void MYWAVE::destroy() {
  // The voice is given back before the sample it reads from is freed.
  if (voice >= 0) deallocate_voice(voice);
  voice = -1;
  if (wave) destroy_sample(wave);
  wave = nullptr;
}

void MYWAVE::set_volume(int volume) {
  // The volume is kept as given and clamped only on its way to the mixer; restart uses the kept
  // value.
  vol = volume;
  if (voice >= 0) voice_set_volume(voice, std::min(std::max(volume, 0), 255));
}

void MYWAVE::restart() {
  if (!wave) return;
  done = 0;
  // A clip that got no voice when it was loaded tries again here. If there is still none, done
  // stays 0 only until the next poll.
  if (voice < 0) voice = allocate_voice(wave);
  if (voice < 0) return;
  voice_stop(voice);
  start_voice(voice, vol, false);
}

void MYWAVE::seek(int pos) {
  if (voice >= 0) voice_set_position(voice, std::max(pos, 0));
}

int MYWAVE::get_pos() { return voice >= 0 ? voice_get_position(voice) : -1; }

int MYWAVE::get_pos_ms() {
  if (voice < 0) return 0;
  int f = voice_get_frequency(voice);
  // Below 100 Hz the division by f / 100 would be a division by zero. At 44100 Hz, position 22050
  // gives 22050 / 441 * 10 = 500 ms, so the result moves in steps of 10 ms.
  if (f < 100) return 0;
  return get_pos() / (f / 100) * 10;
}

int MYWAVE::get_length_ms() {
  if (!wave) return 0;
  int f = wave->freq;
  if (f < 100) return 0;
  return static_cast<int>(wave->len / static_cast<unsigned long>(f / 100) * 10);
}

int MYWAVE::get_voice() { return voice; }

namespace {
// Opens the file's bytes; a file that is there but cannot be used is named
// in the warnings log.
bool open_sound_file(const char* name, SoundFileBytes& bytes) {
  std::string why;
  if (bytes.open(name, &why)) return true;
  // An empty reason means there is nothing to report, so the loader returns null without a line in
  // the log.
  if (!why.empty()) report_unplayable(name, why);
  return false;
}
}  // namespace

SOUNDCLIP* load_wav_clip(const char* name, int volume, int loop) {
  SoundFileBytes bytes;
  if (!open_sound_file(name, bytes)) return nullptr;
  std::string why;
  // The name alone decides the format: whatever does not end in .voc is read as WAV.
  SAMPLE* s = has_extension(name, ".voc") ? read_voc(bytes.data(), bytes.size(), &why)
                                          : read_wav(bytes.data(), bytes.size(), &why);
  if (!s) {
    report_unplayable(name, why);
    return nullptr;
  }
  auto* c = new MYWAVE;
  c->wave = s;
  c->vol = volume;
  // A voice of its own, so that no other sound takes it over before the end
  // is seen; without one the clip reports done at its first poll.
  c->voice = allocate_voice(s);
  if (c->voice >= 0) start_voice(c->voice, volume, loop != 0);
  return c;
}

// ---- MYWAVSTREAM

namespace {

// Sample frames per stream buffer: about 93 ms of sound whatever the rate
// (4096 frames at 44.1 kHz), the refill window the other music streams have.
size_t wav_buffer_frames(const WavLayout& w) {
  // The product is taken in 64 bits because a high rate times 4096 would overflow an int. 22050 Hz
  // gives 2048 frames; 5000 Hz would give 464 and is raised to 512.
  return static_cast<size_t>(std::min(std::max(static_cast<int64_t>(w.rate) * 4096 / 44100, int64_t{512}),
                                      int64_t{16384}));
}

size_t wav_frame_bytes(const WavLayout& w) { return static_cast<size_t>(w.channels * w.bits / 8); }

// Fills `count` frames of the stream's buffer with silence.
void wav_silence(const WavLayout& w, uint8_t* to, size_t count) {
  // Stream samples are unsigned, so silence is the middle of the range, 0x80 or 0x8000. Zeros
  // would be the lowest level and would click.
  if (w.bits == 8) {
    std::memset(to, 0x80, count * wav_frame_bytes(w));
  } else {
    auto* s = reinterpret_cast<uint16_t*>(to);
    std::fill(s, s + count * static_cast<size_t>(w.channels), static_cast<uint16_t>(0x8000));
  }
}

// Copies `count` frames from the file into the buffer: 8-bit samples are
// unsigned already; 16-bit ones are signed little-endian in the file and
// unsigned for the stream.
void wav_copy(const WavLayout& w, const uint8_t* from, uint8_t* to, size_t count) {
  if (w.bits == 8) {
    std::memcpy(to, from, count * wav_frame_bytes(w));
    return;
  }
  auto* s = reinterpret_cast<uint16_t*>(to);
  const size_t n = count * static_cast<size_t>(w.channels);
  // Flipping the top bit moves the signed range to the unsigned one: 0 becomes 0x8000, -1 (0xFFFF)
  // becomes 0x7FFF and -32768 becomes 0. Building the value from bytes avoids any alignment need
  // on the file side.
  for (size_t i = 0; i < n; i++) s[i] = static_cast<uint16_t>((from[2 * i] | (from[2 * i + 1] << 8)) ^ 0x8000);
}

AUDIOSTREAM* start_wav_stream(const WavLayout& w, int volume) {
  return play_audio_stream(static_cast<int>(wav_buffer_frames(w)), w.bits, w.channels == 2 ? TRUE : FALSE, w.rate,
                           std::min(std::max(volume, 0), 255), 128);
}

}  // namespace

int MYWAVSTREAM::poll() {
  if (done) return done;
  if (!stream) return done = 1;
  auto* buf = static_cast<uint8_t*>(get_audio_stream_buffer(stream));
  // Null means the stream still has enough queued; there is nothing to do until a later poll.
  if (!buf) return done;
  // The file's last samples are still queued when the data runs out, so silent buffers follow them
  // before the stream is stopped. Stopping at once would cut off the tail.
  if (end_countdown > 0) {
    wav_silence(layout, buf, wav_buffer_frames(layout));
    free_audio_stream_buffer(stream);
    if (--end_countdown == 0) {
      stop_audio_stream(stream);
      stream = nullptr;
      done = 1;
    }
    return done;
  }
  const size_t fb = wav_frame_bytes(layout), want = wav_buffer_frames(layout);
  size_t filled = 0;
  while (filled < want) {
    if (next >= frames) {
      if (!repeat) break;
      next = 0;  // a loop joins without a gap
    }
    // Copies up to the end of the buffer or of the file, whichever is nearer. With 4096 frames
    // wanted and 1000 left, a looping clip takes 1000 and then 3096 from the start.
    const size_t n = std::min(want - filled, frames - next);
    wav_copy(layout, file.data() + layout.data + next * fb, buf + filled * fb, n);
    filled += n;
    next += n;
  }
  // Reached only without repeat. A file that ends exactly on a buffer border comes here one poll
  // later with filled at 0, and that whole buffer is silence.
  if (filled < want) {
    wav_silence(layout, buf + filled * fb, want - filled);
    end_countdown = 2;
  }
  free_audio_stream_buffer(stream);
  return done;
}

void MYWAVSTREAM::destroy() {
  // The stream goes before the file is closed, and the null pointer makes a later poll report the
  // end.
  if (stream) stop_audio_stream(stream);
  stream = nullptr;
  file.close();
}

void MYWAVSTREAM::set_volume(int volume) {
  vol = volume;
  if (stream) voice_set_volume(stream->voice, std::min(std::max(volume, 0), 255));
}

void MYWAVSTREAM::restart() {
  if (!file.data()) return;
  // A restarted clip plays once, even if it was loaded to loop.
  repeat = 0;
  next = 0;
  end_countdown = 0;
  // A stream still running is kept and simply gets frames from the start; one that poll has
  // stopped is opened anew. done has to be cleared before the poll below, which otherwise returns
  // without filling anything.
  if (!stream) stream = start_wav_stream(layout, vol);
  done = 0;
  poll();
}

void MYWAVSTREAM::seek(int pos) {
  // Clamped to 0..frames. Seeking to the very end is allowed: without repeat, the next buffer is
  // silence and the countdown begins. Clearing the countdown lets a clip that was running out play
  // on from the new place.
  next = std::min(static_cast<size_t>(std::max(pos, 0)), frames);
  end_countdown = 0;
}

// This is the next frame to be handed over, so it runs ahead of what is heard by the buffers still
// queued.
int MYWAVSTREAM::get_pos() { return static_cast<int>(std::min<size_t>(next, INT_MAX)); }

int MYWAVSTREAM::get_pos_ms() {
  if (layout.rate < 100) return 0;
  return get_pos() / (layout.rate / 100) * 10;
}

int MYWAVSTREAM::get_length_ms() {
  if (layout.rate < 100) return 0;
  // Dividing first and widening to 64 bits keeps long files from overflowing; the result is then
  // capped at INT_MAX.
  const int64_t ms = static_cast<int64_t>(frames / static_cast<size_t>(layout.rate / 100)) * 10;
  return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

int MYWAVSTREAM::get_voice() { return stream ? stream->voice : -1; }

SOUNDCLIP* load_wav_stream_clip(const char* name, int volume, int loop) {
  auto* c = new MYWAVSTREAM;
  if (!open_sound_file(name, c->file)) {
    delete c;
    return nullptr;
  }
  std::string why;
  if (!find_wav_layout(c->file.data(), c->file.size(), &c->layout, &why)) {
    report_unplayable(name, why);
    delete c;
    return nullptr;
  }
  // Whole frames only: 10 data bytes of 16-bit stereo, 4 bytes a frame, make 2 frames and the odd
  // 2 bytes are not played.
  c->frames = c->layout.data_bytes / wav_frame_bytes(c->layout);
  c->vol = volume;
  c->repeat = loop ? 1 : 0;
  c->stream = start_wav_stream(c->layout, volume);
  if (!c->stream) {
    report_unplayable(name, "no voice for its stream");
    delete c;
    return nullptr;
  }
  // Fills the first buffer now instead of at the owner's next poll.
  c->poll();
  return c;
}

// ---- MYSTATICMP3

int MYSTATICMP3::poll() {
  if (tune) {
    base::ProgressGuard guard(5997);
    int r = mp3_player_poll(tune);
    // A player that failed or stopped never plays on: that is an end too.
    if ((r == 1 && !repeat) || r < 0) done = 1;
  }
  return done;
}

void MYSTATICMP3::destroy() {
  if (tune) {
    // The player reads from mp3buffer, so it is stopped and destroyed before the bytes are closed.
    mp3_player_stop(tune);
    mp3_player_destroy(tune);
  }
  tune = nullptr;
  mp3buffer.close();
}

void MYSTATICMP3::set_volume(int volume) {
  vol = volume;
  if (tune) mp3_player_set_params(tune, volume, 128, 1000, repeat);
}

void MYSTATICMP3::restart() {
  if (!tune) return;
  // Stop, rewind, play: the rewind is done on a stopped player, and without it the tune would go
  // on from where it was.
  mp3_player_stop(tune);
  mp3_player_rewind(tune);
  mp3_player_play(tune, kStaticBuffer, vol, 128);
  done = 0;
  poll();
}

void MYSTATICMP3::seek(int pos) {
  if (tune) mp3_player_seek_ms(tune, pos);
}
// Positions of this clip are milliseconds, the same unit seek takes, so get_pos_ms can pass the
// value on.
int MYSTATICMP3::get_pos() { return tune ? mp3_player_position_ms(tune) : 0; }
int MYSTATICMP3::get_pos_ms() { return get_pos(); }
int MYSTATICMP3::get_length_ms() { return tune ? mp3_player_length_ms(tune) : 0; }
int MYSTATICMP3::get_voice() {
  AUDIOSTREAM* s = tune ? mp3_player_audio_stream(tune) : nullptr;
  return s ? s->voice : -1;
}

SOUNDCLIP* load_static_mp3_clip(const char* name, int volume, char loop) {
  auto* c = new MYSTATICMP3;
  if (!open_sound_file(name, c->mp3buffer)) {
    delete c;
    return nullptr;
  }
  c->vol = volume;
  c->repeat = loop;
  c->tune = mp3_player_create(c->mp3buffer.data(), static_cast<int>(c->mp3buffer.size()));
  if (!c->tune) {
    report_unplayable(name, "no MPEG audio frames");
    delete c;
    return nullptr;
  }
  if (mp3_player_start(c->tune, kStaticBuffer, volume, 128, 1000, loop) != 0) {
    // From here on the clip owns a player, so free_clip is needed; the failures above hold no
    // player yet and delete is enough.
    free_clip(c);
    return nullptr;
  }
  c->poll();
  return c;
}

// ---- MYSTATICOGG

int MYSTATICOGG::poll() {
  if (tune) {
    int r = ogg_player_poll(tune);
    // 1 is the end of the tune and counts only when it does not repeat. Negative results mean the
    // stream is not playing or failed to decode, which ends a looping clip as well.
    if ((r == 1 && !repeat) || r < 0) done = 1;
  }
  return done;
}

void MYSTATICOGG::destroy() {
  if (tune) {
    // The player does not copy the file, so mp3buffer may be closed only after the player is gone.
    ogg_player_stop(tune);
    ogg_player_destroy(tune);
  }
  tune = nullptr;
  mp3buffer.close();
}

void MYSTATICOGG::set_volume(int volume) {
  vol = volume;
  // The call sets the loop flag together with the volume, so repeat is passed along or a volume
  // change would end the looping. Pan 128 is the centre and speed 1000 the normal one.
  if (tune) ogg_player_set_params(tune, volume, 128, 1000, repeat);
}

void MYSTATICOGG::restart() {
  if (!tune) return;
  ogg_player_stop(tune);
  ogg_player_rewind(tune);
  ogg_player_play(tune, kStaticBuffer, vol, 128);
  done = 0;
  poll();
}

void MYSTATICOGG::seek(int pos) {
  if (tune) ogg_player_seek_ms(tune, pos);
}
int MYSTATICOGG::get_pos() { return tune ? ogg_player_position_ms(tune) : 0; }
int MYSTATICOGG::get_pos_ms() { return get_pos(); }
int MYSTATICOGG::get_length_ms() { return tune ? ogg_player_length_ms(tune) : 0; }
int MYSTATICOGG::get_voice() {
  AUDIOSTREAM* s = tune ? ogg_player_audio_stream(tune) : nullptr;
  return s ? s->voice : -1;
}

SOUNDCLIP* load_static_ogg_clip(const char* name, int volume, char loop) {
  auto* c = new MYSTATICOGG;
  if (!open_sound_file(name, c->mp3buffer)) {
    delete c;
    return nullptr;
  }
  c->vol = volume;
  c->repeat = loop;
  c->tune = ogg_player_create(c->mp3buffer.data(), static_cast<int>(c->mp3buffer.size()));
  if (!c->tune) {
    report_unplayable(name, "not an Ogg Vorbis stream");
    delete c;
    return nullptr;
  }
  if (ogg_player_start(c->tune, kStaticBuffer, volume, 128, 1000, loop) != 0) {
    free_clip(c);
    return nullptr;
  }
  c->poll();
  return c;
}

// ---- MYMP3

int MYMP3::poll() {
  // Once done, neither the feed nor the player is touched again until restart clears the flag.
  if (done) return done;
  feed_chunk<MYMP3, mp3_feed_next_buffer, mp3_feed_buffer_filled>(*this);
  int r = mp3_feed_poll(stream);
  if (r == 1 || r < 0) done = 1;
  return done;
}

void MYMP3::destroy() {
  if (stream) {
    if (!done) mp3_feed_stop(stream);
    mp3_feed_destroy(stream);
  }
  stream = nullptr;
  file.close();
}

void MYMP3::set_volume(int volume) {
  // vol holds the raised volume, which restart passes on without adding 20 a second time.
  vol = stream_volume(volume);
  if (stream) mp3_feed_set_params(stream, vol, 128, 1000);
}

void MYMP3::restart() {
  if (!stream) return;
  mp3_feed_play(stream, kStreamChunk, vol, 128);
  done = 0;
  poll();
}

// Data is handed over once, front to back, so a seek is a fatal error and get_pos has no position
// to give.
void MYMP3::seek(int) { base::shutdown_with_message("Tried to seek an mp3stream"); }
int MYMP3::get_pos() { return 0; }
int MYMP3::get_pos_ms() { return stream ? mp3_feed_position_ms(stream) : 0; }
// Takes the size of the whole file, kept apart because left shrinks with each chunk.
int MYMP3::get_length_ms() { return stream ? mp3_feed_length_ms(stream, filesize) : 0; }
int MYMP3::get_voice() {
  AUDIOSTREAM* s = stream ? mp3_feed_audio_stream(stream) : nullptr;
  return s ? s->voice : -1;
}

SOUNDCLIP* load_mp3_stream_clip(const char* name, int volume) {
  auto* c = new MYMP3;
  if (!open_sound_file(name, c->file)) {
    delete c;
    return nullptr;
  }
  c->filesize = c->left = static_cast<int>(c->file.size());
  c->chunksize = std::min(kStreamChunk, c->left);
  // The first chunk goes to the player at creation, so reading goes on behind it. A file of at
  // most 32768 bytes leaves left at 0, which tells the player that this block is also the last.
  c->read_pos = static_cast<size_t>(c->chunksize);
  c->left -= c->chunksize;
  c->stream = mp3_feed_create(c->file.data(), c->chunksize, c->left == 0);
  if (!c->stream) {
    report_unplayable(name, "no MPEG audio frames");
    delete c;
    return nullptr;
  }
  int v = volume > 230 ? volume : volume + 20;
  if (mp3_feed_play(c->stream, c->chunksize, v, 128) != 0) {
    free_clip(c);
    return nullptr;
  }
  c->poll();
  return c;
}

// ---- MYOGG

int MYOGG::poll() {
  if (done) return done;
  // After the last full chunk of a file that ends on a chunk border, the
  // player is told with an empty last chunk: it would wait for more forever.
  feed_chunk<MYOGG, ogg_feed_next_buffer, ogg_feed_buffer_filled>(*this);
  // Polled after the feeding, so a block handed over just now is there for the decoder. Running
  // out of data gives -3 and ends the clip.
  int r = ogg_feed_poll(stream);
  if (r == 1 || r < 0) done = 1;
  return done;
}

void MYOGG::destroy() {
  if (stream) {
    // When done is set, the player has already stopped its stream, so only the player itself is
    // left to free.
    if (!done) ogg_feed_stop(stream);
    ogg_feed_destroy(stream);
  }
  stream = nullptr;
  file.close();
}

void MYOGG::set_volume(int volume) {
  vol = stream_volume(volume);
  if (stream) ogg_feed_set_params(stream, vol, 128, 1000);
}

void MYOGG::restart() { base::shutdown_with_message("Attempted to restart OGG not currently supported"); }
void MYOGG::seek(int) { base::shutdown_with_message("Attempted to seek an oggstream; operation not permitted"); }
int MYOGG::get_pos() { return 0; }
int MYOGG::get_pos_ms() { return stream ? ogg_feed_position_ms(stream) : 0; }
int MYOGG::get_length_ms() { return 0; }
int MYOGG::get_voice() {
  AUDIOSTREAM* s = stream ? ogg_feed_audio_stream(stream) : nullptr;
  return s ? s->voice : -1;
}

SOUNDCLIP* load_ogg_stream_clip(const char* name, int volume) {
  auto* c = new MYOGG;
  if (!open_sound_file(name, c->file)) {
    delete c;
    return nullptr;
  }
  c->left = static_cast<int>(c->file.size());
  c->chunksize = std::min(kStreamChunk, c->left);
  c->read_pos = static_cast<size_t>(c->chunksize);
  c->left -= c->chunksize;
  // Creation needs the first block, since the stream's headers are read from it.
  c->stream = ogg_feed_create(c->file.data(), c->chunksize, c->left == 0);
  if (!c->stream) {
    report_unplayable(name, "not an Ogg Vorbis stream");
    delete c;
    return nullptr;
  }
  int v = volume > 230 ? volume : volume + 20;
  if (ogg_feed_play(c->stream, kStreamChunk, v, 128) != 0) {
    free_clip(c);
    return nullptr;
  }
  c->poll();
  return c;
}

// ---- MYMIDI

namespace {
// The tune the library's single MIDI player was last given by a clip. A clip
// acts on the player only while its own tune is the one there: the silent
// MIDI left on the speech channel after MIDI music has taken the player over
// must not stop that music when the channel is stopped.
MIDI* midi_in_player = nullptr;

bool start_midi(MIDI* m, bool loop) {
  if (play_midi(m, loop ? TRUE : FALSE) != 0) return false;
  // Noted only after a successful start, so a failed one does not claim the player for this tune.
  midi_in_player = m;
  return true;
}
}  // namespace

// The first test matters when both pointers are null, which would otherwise count as owning the
// player.
bool MYMIDI::owns_player() const { return tune && midi_in_player == tune; }

int MYMIDI::poll() {
  // A clip whose player was taken over by another tune is finished too; midi_pos is negative when
  // nothing plays.
  if (!owns_player() || midi_pos < 0) done = 1;
  return done;
}

void MYMIDI::destroy() {
  if (owns_player()) {
    stop_midi();
    // Cleared before the tune is freed, as a later tune could be allocated at the same address and
    // pass for this one.
    midi_in_player = nullptr;
  }
  if (tune) destroy_midi(tune);
  tune = nullptr;
}

void MYMIDI::set_volume(int volume) {
  vol = volume;
  // The global function is the library's; -1 leaves the digital volume alone. It acts on all MIDI
  // output, hence the ownership test.
  if (owns_player()) ::set_volume(-1, std::min(std::max(volume, 0), 255));
}

void MYMIDI::restart() {
  if (!tune) return;
  // Stops whatever tune is in the player and takes the player over; a clip that held it before
  // reports done at its next poll.
  stop_midi();
  done = 0;
  start_midi(tune, false);
}

void MYMIDI::seek(int pos) {
  if (owns_player()) midi_seek(pos);
}
int MYMIDI::get_pos() { return static_cast<int>(midi_pos); }
int MYMIDI::get_pos_ms() { return 0; }
int MYMIDI::get_length_ms() { return 0; }
int MYMIDI::get_voice() { return -1; }

SOUNDCLIP* load_midi_clip(const char* name, int loop) {
  std::vector<uint8_t> bytes;
  if (!read_sound_file(name, bytes)) return nullptr;
  std::string why;
  MIDI* m = read_midi(bytes.data(), bytes.size(), &why);
  if (!m) {
    report_unplayable(name, why);
    return nullptr;
  }
  if (!start_midi(m, loop != 0)) {
    destroy_midi(m);
    // This must not return: the tune has just been freed and the lines below would use it.
    base::shutdown_with_message("Error attempting to play MIDI file");
  }
  auto* c = new MYMIDI;
  c->tune = m;
  return c;
}

// ---- MYMOD

int MYMOD::poll() {
  // The module player is moved on here as well, then asked whether it still plays.
  module_poll();
  if (!module_is_playing()) done = 1;
  return done;
}

void MYMOD::destroy() {
  destroy_module(tune);
  tune = nullptr;
}

void MYMOD::set_volume(int volume) {
  vol = volume;
  // After the end the volume is only remembered, so a finished clip does not change the player's
  // volume.
  if (!done) module_set_volume(volume);
}

void MYMOD::restart() {
  if (!tune) return;
  stop_module();
  done = 0;
  play_module(tune, 0);
}

void MYMOD::seek(int pos) {
  // A module's position is an index into its order list, for seek and get_pos alike; get_pos
  // answers -1 when nothing plays.
  if (module_is_playing()) module_goto_order(pos);
}
int MYMOD::get_pos() { return module_is_playing() ? module_order() : -1; }
int MYMOD::get_pos_ms() { return 0; }
int MYMOD::get_length_ms() { return 0; }
int MYMOD::get_voice() { return -1; }

SOUNDCLIP* load_mod_clip(const char* name, int loop) {
  std::vector<uint8_t> bytes;
  // The player is checked first, so without one the file is not even read.
  if (!module_player_installed() || !read_sound_file(name, bytes)) return nullptr;
  const char* why = "";
  Module* m = load_module(bytes.data(), bytes.size(), &why);
  if (!m) {
    report_unplayable(name, why);
    return nullptr;
  }
  if (!play_module(m, loop)) {
    destroy_module(m);
    return nullptr;
  }
  auto* c = new MYMOD;
  c->tune = m;
  return c;
}

}  // namespace audio
