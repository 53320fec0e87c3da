// CD audio: the drive that plays the game's music tracks. Each operation is a
// CD-ROM driver request in its classic layout (the records below), handed to
// the platform's CD transport.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/cd_transport.h"

namespace audio {

#pragma pack(push, 1)
// Stop, resume, device open and close.
struct CdShortRequest {
  uint8_t length = 13;
  uint8_t subunit = 0;
  uint8_t command = 0;
  uint16_t status = 0;
  uint8_t reserved[8] = {};
};
// IOCTL input and output; the control block travels beside it.
struct CdIoctlRequest {
  uint8_t length = 26;
  uint8_t subunit = 0;
  uint8_t command = 0;
  uint16_t status = 0;
  uint8_t reserved[8] = {};
  uint8_t media = 0;
  uint32_t transfer_address = 0;  // where the control block lies; the transport ignores it
  uint16_t transfer_count = platform::kCdControlBlockSize;
  uint16_t start_sector = 0;
  uint32_t volume_id = 0;
};
// Play audio from a Red Book address for a number of sectors.
struct CdPlayRequest {
  uint8_t length = 22;
  uint8_t subunit = 0;
  uint8_t command = platform::kCdPlayAudio;
  uint16_t status = 0;
  uint8_t reserved[8] = {};
  uint8_t addressing_mode = 1;  // Red Book
  uint32_t start = 0;
  uint32_t sectors = 0;
};
#pragma pack(pop)
static_assert(sizeof(CdShortRequest) == 13, "short request layout");
static_assert(sizeof(CdIoctlRequest) == 26, "IOCTL request layout");
static_assert(offsetof(CdIoctlRequest, media) == 13 && offsetof(CdIoctlRequest, transfer_address) == 14 &&
                  offsetof(CdIoctlRequest, transfer_count) == 18 && offsetof(CdIoctlRequest, start_sector) == 20 &&
                  offsetof(CdIoctlRequest, volume_id) == 22,
              "IOCTL request fields");
static_assert(sizeof(CdPlayRequest) == 22, "play request layout");
static_assert(offsetof(CdPlayRequest, status) == 3 && offsetof(CdPlayRequest, addressing_mode) == 13 &&
                  offsetof(CdPlayRequest, start) == 14 && offsetof(CdPlayRequest, sectors) == 18,
              "play request fields");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the requests are little-endian records");

struct CdAudioState {
  int available = 0;
  int drive_count = 0;  // at most platform::kCdDriveListSize
  uint8_t drives[platform::kCdDriveListSize] = {};
  uint8_t current_drive = 0;
  int played = 0;  // a track was started (never cleared)
};
extern CdAudioState cd_audio_state;

// 0 when a drive is there (CD audio is on); -1 when no drive is found; -2
// when the drive's interface is older than 2.10.
int detect_cd_audio();
// Stops the track playing, when CD audio was played.
void stop_cd_audio();

// The requests, each on `drive`. The status word of the last request sent.
extern uint16_t cd_last_status;
uint32_t cd_device_status(int drive);
void cd_stop(int drive);
void cd_resume(int drive);
void cd_eject(int drive);
void cd_close_tray(int drive);
// The lead-out address; lowest and highest track through the pointers.
uint32_t cd_disc_info(int drive, int* lowest = nullptr, int* highest = nullptr);
int cd_track_count(int drive);
uint32_t cd_track_start(int drive, int track);
// 1 while the drive plays.
int cd_is_busy(int drive);
// Plays `track` from its start to the end of the disc; false when the disc
// has no such track or the drive refused.
bool cd_play_track(int drive, int track);

// CDAudio: command 0..9 with its argument.
int CDAudio(int command, int argument);

}  // namespace audio
