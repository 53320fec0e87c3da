/*
 * Plays one spoken line at a time on the speech channel and moves its lip-sync entry along with
 * the clip's playing position. The table and the archive name have to be set before a line starts:
 * without a name no voice is played, and without a matching entry the voice plays with no lip
 * sync. Starting a line saves and lowers the master music volume, and stopping it puts that volume
 * back and sets the countdown for the music. The current entry is an index into the table, so
 * replacing the table also drops the entry.
 */
#include "audio/speech.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "audio/channels.h"
#include "audio/music.h"
#include "audio/sound_clip.h"
#include "base/diagnostics.h"
#include "data/game_file.h"
#include "platform/frame_clock.h"
#include "script/characters.h"
#include "script/play_state.h"

namespace audio {

namespace {

constexpr int kScriptNameLetters = 4;
constexpr int kMusicRestoreTicks = 20;

std::vector<LipSyncEntry> g_table;
std::string g_archive_name;
int g_entry = -1;     // the entry of the line playing, -1 none
int g_position = -1;  // the step shown, -1 before the first
// The clip the entry belongs to: a line ends also when its channel is
// stopped or given another clip.
const SOUNDCLIP* g_clip = nullptr;

script::PlayState& ps() { return script::play_state; }

int32_t le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
int16_t le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

// A record holds the name at 0, 100 end times of four bytes at 16, 100 frames of two bytes at 416
// and the step count at 616. r must have all 620 bytes.
LipSyncEntry decode_entry(const uint8_t* r) {
  LipSyncEntry e;
  std::memcpy(e.name, r, kLipSyncNameSize);
  e.name[kLipSyncNameSize] = 0;
  for (int i = 0; i < kLipSyncMaxSteps; i++) {
    e.end_times[i] = le32(r + 16 + 4 * i);
    e.frames[i] = le16(r + 416 + 2 * i);
  }
  // step_lip_sync indexes both arrays up to this count, so a negative or oversized one must not
  // get through.
  e.step_count = std::clamp<int>(le16(r + 616), 0, kLipSyncMaxSteps);
  return e;
}

// The four letters of a speaker's clip names: "NARR" for the narrator, else
// the start of the character's script name. Refused when the speaker is no
// character of the game or the letters would not make a plain member name
// (the name is also tried as a file on disk); false then.
bool speaker_letters(int character, std::string& letters) {
  if (character == -1) {
    letters = "NARR";
    return true;
  }
  if (!script::characters || character < 0 || character >= data::game_definition.character_count) {
    base::debug_warning("Speech: no character %d to speak", character);
    return false;
  }
  const data::Character& c = script::characters[character];
  // The field may be full with no NUL, so the length is bounded by its size. "cRoger" gives
  // "cRog"; a shorter name gives fewer letters.
  const size_t n = std::min<size_t>(strnlen(c.script_name, sizeof c.script_name), kScriptNameLetters);
  letters.assign(c.script_name, n);
  for (char ch : letters) {
    const unsigned char u = static_cast<unsigned char>(ch);
    if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_')) {
      base::debug_warning("Speech: character %d's script name cannot name a speech file", character);
      return false;
    }
  }
  return true;
}

// Upper and lower case count as equal, and among duplicate names the first entry wins.
int find_entry(const std::string& base) {
  for (size_t i = 0; i < g_table.size(); i++) {
    if (strcasecmp(g_table[i].name, base.c_str()) == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

bool store_lip_sync_table(int count, std::vector<uint8_t> records) {
  g_table.clear();
  g_entry = -1;
  // The remainder matters as well: 1250 bytes with a count of 2 pass the division but leave 10
  // bytes over, and are refused.
  if (count < 0 || records.size() / kLipSyncRecordSize != static_cast<size_t>(count) ||
      records.size() % kLipSyncRecordSize != 0)
    return false;
  g_table.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) g_table.push_back(decode_entry(records.data() + static_cast<size_t>(i) * kLipSyncRecordSize));
  return true;
}

bool read_lip_sync_file(data::DataReader& in) {
  g_table.clear();
  g_entry = -1;
  if (in.i32() != 1) return false;
  const int32_t count = in.i32();
  // The count must fit the file: a larger one is not a table of this format.
  if (!data::DataReader::count_ok(count, in.remaining() / kLipSyncRecordSize)) return false;
  std::vector<uint8_t> records(static_cast<size_t>(count) * kLipSyncRecordSize);
  if (!records.empty()) in.read(records.data(), records.size());
  return store_lip_sync_table(count, std::move(records));
}

const std::vector<LipSyncEntry>& lip_sync_table() { return g_table; }

void set_speech_archive_name(const std::string& name) { g_archive_name = name; }
const std::string& speech_archive_name() { return g_archive_name; }

// Any earlier clip is stopped before the checks, so a line that gets no voice still silences the
// previous one.
void start_speech_voice(int character, int line) {
  StopChannel(kSpeechChannel);
  g_entry = -1;
  g_clip = nullptr;
  // voice_mode is 0 for text only and negative while speech is unavailable, so one comparison
  // covers both.
  if (ps().skipping_cutscene || ps().voice_mode <= 0 || g_archive_name.empty()) return;
  std::string letters;
  if (!speaker_letters(character, letters)) return;
  const std::string base = letters + std::to_string(line);
  g_entry = find_entry(base);
  // No step shown yet, so the first call of step_lip_sync gives a frame without waiting for an end
  // time.
  g_position = -1;
  if (!g_table.empty()) data::game_definition.options[data::kOptionTextLipSync] = 0;

  const int volume = std::clamp<int>(ps().speech_volume, 0, 255);
  std::string name = "~" + g_archive_name + "~" + base + ".WAV";
  SOUNDCLIP* clip = load_wav_clip(name.c_str(), volume, 0);
  if (!clip) {
    // The three extensions tried are equally long, so only the last three characters change. After
    // a failure the warning names the last one, mp3.
    name.replace(name.size() - 3, 3, "ogg");
    clip = load_ogg_stream_clip(name.c_str(), volume);
  }
  if (!clip) {
    name.replace(name.size() - 3, 3, "mp3");
    clip = load_mp3_stream_clip(name.c_str(), volume);
  }
  if (!clip) {
    base::debug_warning("Speech load failure: '%s'", name.c_str());
    g_entry = -1;
    return;
  }

  sound_channels[kSpeechChannel] = clip;
  g_clip = clip;
  // Must be saved before the volume is lowered below; stop_speech_voice restores from it.
  ps().music_master_before_speech = ps().music_master_volume;
  // A negative drop is an absolute volume, a positive one is subtracted: with a master volume of
  // 100, -30 gives 30 and 40 gives 60.
  const int drop = ps().speech_music_drop;
  // 64 bits: both come from script memory.
  const int64_t lowered = drop < 0 ? -static_cast<int64_t>(drop) : static_cast<int64_t>(ps().music_master_volume) - drop;
  ps().music_master_volume = static_cast<int32_t>(std::clamp<int64_t>(lowered, INT32_MIN, INT32_MAX));
  update_music_volume();
  // Clears a countdown left by the previous line's stop_speech_voice, now that the music is turned
  // down again.
  platform::music_restore_countdown.counter.store(0);
  platform::music_restore_countdown.target = 0;

  // Style 2 becomes 1 while this voice plays. The switch value 2 records the change, so
  // stop_speech_voice knows to undo it.
  if (data::game_definition.options[data::kOptionSpeechStyle] == 2 && ps().speech_style_switch > 0) {
    data::game_definition.options[data::kOptionSpeechStyle] = 1;
    ps().speech_style_switch = 2;
  }
}

void stop_speech_voice() {
  // With no clip on the channel nothing was lowered by a line still playing, so the saved volume
  // must not be written back.
  if (!sound_channels[kSpeechChannel]) return;
  ps().music_master_volume = ps().music_master_before_speech;
  platform::music_restore_countdown.target = kMusicRestoreTicks;
  platform::music_restore_countdown.counter.store(1);
  StopChannel(kSpeechChannel);
  g_entry = -1;
  g_clip = nullptr;
  if (ps().speech_style_switch == 2) {
    ps().speech_style_switch = 1;
    data::game_definition.options[data::kOptionSpeechStyle] = 2;
  }
}

bool speech_clip_playing() { return sound_channels[kSpeechChannel] != nullptr; }

bool speech_clip_done() {
  SOUNDCLIP* c = sound_channels[kSpeechChannel];
  return !c || c->done != 0;
}

int current_lip_sync_entry() {
  // The pointer is only compared, never followed, so it does no harm if that clip is already gone.
  // Once another clip, or none, is on the channel the entry is dropped for good.
  if (g_entry >= 0 && (!g_clip || sound_channels[kSpeechChannel] != g_clip)) g_entry = -1;
  if (g_entry < 0 || static_cast<size_t>(g_entry) >= g_table.size()) return -1;
  return g_entry;
}

// With end times 100 and 250, the first call gives frame 0 of the entry, the first at 100 ms or
// later gives frame 1, and one from 250 ms gives the default frame. Each call moves one step at
// most, so after a delay it catches up over several calls.
bool step_lip_sync(int* frame) {
  const int n = current_lip_sync_entry();
  if (n < 0) return false;
  // Not null here: a current entry means the channel still holds g_clip.
  SOUNDCLIP* c = sound_channels[kSpeechChannel];
  const LipSyncEntry& e = g_table[static_cast<size_t>(n)];
  // The position equals step_count once the default frame has been given, so nothing changes any
  // more and end_times is not read past the steps.
  if (g_position >= e.step_count) return false;
  const int ms = c->get_pos_ms();
  if (g_position >= 0 && ms < e.end_times[g_position]) return false;
  g_position++;
  *frame = g_position < e.step_count ? e.frames[g_position] : data::game_definition.default_lipsync_frame;
  return true;
}

// Clears only the state kept here; a clip on the channel is not stopped and the music volume is
// not restored.
void reset_speech() {
  g_table.clear();
  g_archive_name.clear();
  g_entry = -1;
  g_position = -1;
  g_clip = nullptr;
}

}  // namespace audio
