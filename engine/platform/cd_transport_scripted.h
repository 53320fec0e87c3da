// A CD drive in memory, for runs without one: a tray, a disc of audio tracks
// and a play state, answering requests as a drive does, and keeping every
// request it was sent (as sent, before its status was written back).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/cd_transport.h"

namespace platform {

class ScriptedCdTransport : public CdTransport {
 public:
  enum class Play { kStopped, kPlaying, kPaused };
  struct Sent {
    int drive;
    std::vector<uint8_t> request;
    std::vector<uint8_t> control;  // empty for requests without a control block
  };

  // What the drive reports; 0 drives means no CD-ROM support.
  int drive_count = 1;
  int version_word = 0x0215;
  std::vector<uint8_t> drives = {3};
  // The disc: track n (from first_track on) starts at track_starts[n - first_track].
  bool tray_open = false;
  bool disc_in = true;
  int first_track = 1;
  std::vector<uint32_t> track_starts;  // Red Book
  uint32_t lead_out = 0;               // Red Book
  // The play state and what was played last.
  Play state = Play::kStopped;
  uint32_t play_start = 0;
  uint32_t play_sectors = 0;

  std::vector<Sent> sent;

  // The track played ends.
  void finish_playing() { state = Play::kStopped; }

  int install_check() override;
  int version() override;
  void drive_letters(uint8_t list[kCdDriveListSize]) override;
  void send_request(int drive, uint8_t* request, uint8_t* control) override;

 private:
  uint16_t carry_out(uint8_t* request, uint8_t* control);
  bool ready() const { return !tray_open && disc_in; }
};

}  // namespace platform
