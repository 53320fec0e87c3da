/*
 * Each CD operation fills a packed driver request, and IOCTL ones add a control block of command
 * code, arguments and results. All of them go through send, which leaves the driver's status word
 * in the shared cd_last_status, so a result must be checked before the next request overwrites it.
 * detect_cd_audio has to succeed first: it fills the drive list and sets available, without which
 * CDAudio answers 0 to everything. CDAudio then maps script command numbers onto the request
 * functions for the current drive.
 */
#include "audio/cd_audio.h"

#include <algorithm>
#include <cstring>

#include "base/diagnostics.h"
#include "base/fatal.h"

namespace audio {

CdAudioState cd_audio_state;
uint16_t cd_last_status = 0;

namespace {

// The oldest interface that plays audio is 2.10.
constexpr int kOldestVersion = 0x020A;

uint32_t get32(const uint8_t* p) {
  // Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 would
  // overflow a signed int.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The request goes out as raw bytes, which works because the request records are packed to the
// driver's layout. The status is read back from the same record after the call.
template <class Request>
uint16_t send(int drive, Request& request, uint8_t* control) {
  platform::cd_transport().send_request(drive, reinterpret_cast<uint8_t*>(&request), control);
  cd_last_status = request.status;
  return request.status;
}

uint16_t send_short(int drive, uint8_t command) {
  CdShortRequest r;
  r.command = command;
  return send(drive, r, nullptr);
}

// An IOCTL request with its control block (code in byte 0).
uint16_t cd_ioctl(int drive, uint8_t command, uint8_t control[platform::kCdControlBlockSize]) {
  CdIoctlRequest r;
  r.command = command;
  return send(drive, r, control);
}

uint16_t ioctl_code(int drive, uint8_t command, uint8_t code, uint8_t control[platform::kCdControlBlockSize],
                    uint8_t byte1 = 0) {
  // Clearing the block first means that fields the driver does not fill read as 0 instead of stack
  // garbage.
  std::memset(control, 0, platform::kCdControlBlockSize);
  control[0] = code;
  control[1] = byte1;
  return cd_ioctl(drive, command, control);
}

bool failed(uint16_t status) { return (status & platform::kCdStatusError) != 0; }

}  // namespace

uint32_t cd_device_status(int drive) {
  uint8_t c[platform::kCdControlBlockSize];
  ioctl_code(drive, platform::kCdIoctlInput, platform::kCdDeviceStatus, c);
  return get32(c + 1);
}

void cd_stop(int drive) { send_short(drive, platform::kCdStopAudio); }

void cd_resume(int drive) { send_short(drive, platform::kCdResumeAudio); }

void cd_eject(int drive) {
  uint8_t c[platform::kCdControlBlockSize];
  ioctl_code(drive, platform::kCdIoctlOutput, platform::kCdEjectDisc, c);
}

void cd_close_tray(int drive) {
  uint8_t c[platform::kCdControlBlockSize];
  ioctl_code(drive, platform::kCdIoctlOutput, platform::kCdCloseTray, c);
}

uint32_t cd_disc_info(int drive, int* lowest, int* highest) {
  uint8_t c[platform::kCdControlBlockSize];
  ioctl_code(drive, platform::kCdIoctlInput, platform::kCdAudioDiscInfo, c);
  if (lowest) *lowest = c[1];
  if (highest) *highest = c[2];
  return get32(c + 3);
}

int cd_track_count(int drive) {
  int highest = 0;
  cd_disc_info(drive, nullptr, &highest);
  return highest;
}

uint32_t cd_track_start(int drive, int track) {
  uint8_t c[platform::kCdControlBlockSize];
  ioctl_code(drive, platform::kCdIoctlInput, platform::kCdAudioTrackInfo, c, static_cast<uint8_t>(track));
  return get32(c + 2);
}

int cd_is_busy(int drive) {
  // The device status value itself is dropped: the busy bit is in the status word of the request,
  // which this call refreshes.
  cd_device_status(drive);
  return (cd_last_status & platform::kCdStatusBusy) ? 1 : 0;
}

bool cd_play_track(int drive, int track) {
  int lowest = 0, highest = 0;
  const uint32_t end = cd_disc_info(drive, &lowest, &highest);
  // The disc's own range is checked along with 1..99, so the later cast of the track number to a
  // byte loses nothing.
  if (failed(cd_last_status) || track < lowest || track > highest || track < 1 || track > 99) return false;
  const uint32_t start = cd_track_start(drive, track);
  if (failed(cd_last_status)) return false;
  // Red Book addresses pack minute, second and frame into separate bytes, so they are turned into
  // sector numbers before subtracting. The end is the lead-out, so playback runs on through the
  // later tracks.
  const int64_t sectors = platform::red_book_sector(end) - platform::red_book_sector(start);
  if (sectors <= 0) return false;
  CdPlayRequest r;
  r.start = start;
  r.sectors = static_cast<uint32_t>(sectors);
  return !failed(send(drive, r, nullptr));
}

int detect_cd_audio() {
  CdAudioState& s = cd_audio_state;
  // Cleared first, so that a detection that fails leaves CD audio off even if an earlier one
  // succeeded.
  s.available = 0;
  platform::CdTransport& t = platform::cd_transport();
  const int count = t.install_check();
  if (count <= 0) return -1;
  int version = t.version();
  // A version of 0 counts as 0x0100, which is 1.00 and below 0x020A, so it ends in -2.
  if (version == 0) version = 256;
  if (version < kOldestVersion) return -2;
  // The list holds 26 drives, whatever the count says.
  s.drive_count = std::min(count, platform::kCdDriveListSize);
  t.drive_letters(s.drives);
  s.current_drive = s.drives[0];
  s.available = 1;
  return 0;
}

void stop_cd_audio() {
  if (cd_audio_state.played) CDAudio(3, 0);
}

int CDAudio(int command, int argument) {
  CdAudioState& s = cd_audio_state;
  if (command == 0) return s.available;
  if (!s.available) return 0;
  const int drive = s.current_drive;
  // Commands that need a disc give 0 while the door is open or the drive is empty. Busy, eject,
  // close, count and select skip this test; an unknown command does not, so it reaches the
  // shutdown below only with a disc in.
  if ((command >= 2 && command <= 5) || command < 0 || command > 9) {
    if (cd_device_status(drive) & (platform::kCdDoorOpen | platform::kCdNoDisc)) return 0;
  }
  switch (command) {
    case 1:
      return cd_is_busy(drive);
    case 2:
      if (cd_play_track(drive, argument)) {
        s.played = 1;
      } else {
        base::debug_message("CDAudio: cannot play track %d", argument);
      }
      return 0;
    case 3:
      cd_stop(drive);
      return 0;
    case 4:
      cd_resume(drive);
      return 0;
    case 5:
      return cd_track_count(drive);
    case 6:
      cd_eject(drive);
      return 0;
    case 7:
      cd_close_tray(drive);
      return 0;
    case 8:
      return s.drive_count;
    case 9:
      // Drives are numbered from 1 here: argument 2 selects drives[1]. A number outside the list
      // keeps the current drive.
      if (argument >= 1 && argument <= s.drive_count) s.current_drive = s.drives[argument - 1];
      return 0;
    default:
      base::shutdown_with_message("!CDAudio: Unknown command code");
  }
}

}  // namespace audio
