/*
 * Simulates a CD drive by answering requests from public fields that the owner sets and reads.
 * send_request first records the request, then lets carry_out change the tray and play state, and
 * finally writes the status word from the result and the new state. No time passes here: a started
 * track stays playing until a stop, an eject or finish_playing changes it.
 */
#include "platform/cd_transport_scripted.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

constexpr uint16_t kNotReady = kCdStatusError | kCdErrorNotReady;
constexpr uint16_t kFailed = kCdStatusError | kCdErrorGeneral;
constexpr uint16_t kUnknown = kCdStatusError | kCdErrorUnknownCommand;

}  // namespace

// Independent of the drives list, which decides the drive numbers that requests are accepted for;
// whoever changes one must keep the other in step.
int ScriptedCdTransport::install_check() { return drive_count; }

int ScriptedCdTransport::version() { return version_word; }

void ScriptedCdTransport::drive_letters(uint8_t list[kCdDriveListSize]) {
  std::memset(list, 0, kCdDriveListSize);
  std::copy_n(drives.begin(), std::min<size_t>(drives.size(), kCdDriveListSize), list);
}

uint16_t ScriptedCdTransport::carry_out(uint8_t* request, uint8_t* control) {
  // With first_track 1 and three starts this is 3. With no starts it falls below first_track, so
  // each track query fails the range check instead of indexing an empty vector.
  const int last_track = first_track + static_cast<int>(track_starts.size()) - 1;
  switch (request[kCdRequestCommandAt]) {
    case kCdIoctlInput:
      if (!control) return kFailed;
      switch (control[0]) {
        case kCdDeviceStatus:
          put32(control + 1, (tray_open ? kCdDoorOpen : 0) | (disc_in ? 0 : kCdNoDisc));
          return 0;
        case kCdAudioDiscInfo:
          if (!ready()) return kNotReady;
          control[1] = static_cast<uint8_t>(first_track);
          control[2] = static_cast<uint8_t>(last_track);
          put32(control + 3, lead_out);
          return 0;
        case kCdAudioTrackInfo:
          if (!ready()) return kNotReady;
          if (control[1] < first_track || control[1] > last_track) return kFailed;
          put32(control + 2, track_starts[static_cast<size_t>(control[1] - first_track)]);
          return 0;
        default:
          return kUnknown;
      }
    case kCdIoctlOutput:
      if (!control) return kFailed;
      switch (control[0]) {
        case kCdEjectDisc:
          tray_open = true;
          state = Play::kStopped;
          return 0;
        case kCdCloseTray:
          tray_open = false;
          return 0;
        default:
          return kUnknown;
      }
    case kCdPlayAudio: {
      if (!ready()) return kNotReady;
      if (request[kCdRequestLength] < 22 || request[13] != 1) return kUnknown;
      const uint32_t start = get32(request + 14), count = get32(request + 18);
      const int64_t first = red_book_sector(start);
      // The end is exclusive, so playing right up to the lead-out is allowed: from 0:02:00 (sector
      // 150) with the lead-out at 0:10:00 (sector 750), a count of 600 passes and 601 fails.
      if (count == 0 || count > 0x7FFFFFFFu || first + count > red_book_sector(lead_out)) return kFailed;
      play_start = start;
      play_sectors = count;
      state = Play::kPlaying;
      return 0;
    }
    case kCdStopAudio:
      // The first stop pauses and keeps resume possible; a second one stops for good, after which
      // resume fails.
      state = state == Play::kPlaying ? Play::kPaused : Play::kStopped;
      return 0;
    case kCdResumeAudio:
      if (state != Play::kPaused) return kFailed;
      state = Play::kPlaying;
      return 0;
    case kCdDeviceOpen:
    case kCdDeviceClose:
      return 0;
    default:
      return kUnknown;
  }
}

void ScriptedCdTransport::send_request(int drive, uint8_t* request, uint8_t* control) {
  Sent s;
  s.drive = drive;
  // The copies must be taken before carry_out, which fills in the control block, and before the
  // status is written. The length byte decides how much is read, so it must match the real buffer.
  s.request.assign(request, request + request[kCdRequestLength]);
  if (control) s.control.assign(control, control + kCdControlBlockSize);
  sent.push_back(s);
  const bool known = std::find(drives.begin(), drives.end(), drive) != drives.end();
  uint16_t status = known ? carry_out(request, control) : kNotReady;
  // Uses the state after the command: a successful play returns 0x0300, done and busy. An error
  // keeps its error bits and also shows busy if a track is still playing.
  if (state == Play::kPlaying) status |= kCdStatusBusy;
  status |= kCdStatusDone;
  request[kCdRequestStatusAt] = static_cast<uint8_t>(status);
  request[kCdRequestStatusAt + 1] = static_cast<uint8_t>(status >> 8);
}

}  // namespace platform
