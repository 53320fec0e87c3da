// Speech and lip sync: the voice clips of spoken lines, read from the speech
// archive and played on the speech channel while the music is turned down,
// and the lip-sync table of the speech archive ("syncdata.dat"), which tells
// for each clip which frame of the speaking loop to show at which time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/stream.h"

namespace audio {

constexpr int kLipSyncRecordSize = 620;
constexpr int kLipSyncMaxSteps = 100;
constexpr int kLipSyncNameSize = 16;

// One record of the table, decoded. The step count is kept within
// 0..kLipSyncMaxSteps; the name is NUL-terminated within its 16 bytes.
struct LipSyncEntry {
  char name[kLipSyncNameSize + 1] = {};  // the clip's file name without extension
  int32_t end_times[kLipSyncMaxSteps] = {};  // end of each step, ms from the clip's start
  int16_t frames[kLipSyncMaxSteps] = {};     // frame of the speaking loop during each step
  int step_count = 0;
};

// Keeps the lip-sync table of the speech archive: `count` records of 620
// bytes, as "syncdata.dat" stores them. A count that does not match the
// bytes given leaves the table empty (and returns false).
bool store_lip_sync_table(int count, std::vector<uint8_t> records);
// Reads "syncdata.dat" (format 1: a count and its records) into the table;
// false, with the table empty, for another format or a count the file
// cannot hold.
bool read_lip_sync_file(data::DataReader& in);
const std::vector<LipSyncEntry>& lip_sync_table();

// The speech archive's file name (no directory); empty when there is none.
void set_speech_archive_name(const std::string& name);
const std::string& speech_archive_name();

// Starts line `line` (1 or more) of character `character` (its index, or -1
// for the narrator) on the speech channel: the clip of the speech archive
// named after the first four letters of the character's script name (or
// "NARR") and the line number, tried as WAV, Ogg and MP3. Lowers the music
// while it plays. A missing clip only leaves a warning.
void start_speech_voice(int character, int line);
// Ends the line on the speech channel, if one is there; the music comes back
// 20 timer ticks later.
void stop_speech_voice();

// True while a clip is on the speech channel (a voice or the silent MIDI).
bool speech_clip_playing();
// True when the clip on the speech channel has finished (or none plays).
bool speech_clip_done();

// The table entry of the line playing now, -1 none.
int current_lip_sync_entry();
// One game frame of voice lip sync: while an entry is current and the clip
// has reached the end of the current step (or before the first), moves on by
// one step and gives the frame to show in `frame` (the game's default
// lip-sync frame once the steps are used up). False when nothing changed.
bool step_lip_sync(int* frame);

// No line, no table, no speech archive.
void reset_speech();

}  // namespace audio
