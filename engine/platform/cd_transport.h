// The CD-ROM drive behind the game's CD audio. The CD audio code builds the
// classic CD-ROM driver requests (a length byte, a sub-unit, a command code, a
// status word and the command's fields, little-endian) and hands each one to
// a transport, which carries it out and writes the status word back. An
// IOCTL request comes with its 20-byte control block, which the transport
// reads and fills in.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kCdDriveListSize = 26;
constexpr int kCdControlBlockSize = 20;

// Request command codes and control-block codes.
enum CdRequestCommand : uint8_t {
  kCdIoctlInput = 3,
  kCdIoctlOutput = 12,
  kCdDeviceOpen = 13,
  kCdDeviceClose = 14,
  kCdPlayAudio = 132,
  kCdStopAudio = 133,
  kCdResumeAudio = 136,
};
enum CdControlCode : uint8_t {
  kCdEjectDisc = 0,        // output
  kCdCloseTray = 5,        // output
  kCdDeviceStatus = 6,     // input: dword at 1
  kCdAudioDiscInfo = 10,   // input: lowest track at 1, highest at 2, lead-out at 3
  kCdAudioTrackInfo = 11,  // input: track at 1; its start at 2
};

// Bits of the request status word.
constexpr uint16_t kCdStatusError = 0x8000;
constexpr uint16_t kCdStatusBusy = 0x0200;
constexpr uint16_t kCdStatusDone = 0x0100;
// Error codes in the low byte beside kCdStatusError.
constexpr uint16_t kCdErrorNotReady = 0x02;
constexpr uint16_t kCdErrorUnknownCommand = 0x03;
constexpr uint16_t kCdErrorGeneral = 0x0C;
// Bits of the device status (control block 6).
constexpr uint32_t kCdDoorOpen = 0x0001;
constexpr uint32_t kCdNoDisc = 0x0800;

// Offsets inside a request.
constexpr int kCdRequestLength = 0;
constexpr int kCdRequestCommandAt = 2;
constexpr int kCdRequestStatusAt = 3;

// A Red Book address packs frame | second << 8 | minute << 16; a sector
// number is (minute * 60 + second) * 75 + frame.
constexpr uint32_t red_book(int minute, int second, int frame) {
  return static_cast<uint32_t>(frame) | static_cast<uint32_t>(second) << 8 | static_cast<uint32_t>(minute) << 16;
}
constexpr int64_t red_book_sector(uint32_t a) {
  return ((static_cast<int64_t>((a >> 16) & 0xFF) * 60) + ((a >> 8) & 0xFF)) * 75 + (a & 0xFF);
}
constexpr uint32_t red_book_of_sector(int64_t sector) {
  return red_book(static_cast<int>(sector / (60 * 75)), static_cast<int>(sector / 75 % 60), static_cast<int>(sector % 75));
}

class CdTransport {
 public:
  virtual ~CdTransport() = default;
  // The number of CD drives; 0 when there is no CD-ROM support at all.
  virtual int install_check() = 0;
  // The interface version, major in the high byte (2.21 is 0x0215).
  virtual int version() = 0;
  // The drive numbers (0 = the first), up to kCdDriveListSize.
  virtual void drive_letters(uint8_t list[kCdDriveListSize]) = 0;
  // Carries out `request` (its length byte says how long it is) on `drive`
  // and writes its status word back into it. `control` is the control block
  // of an IOCTL request (kCdControlBlockSize bytes), null for the others.
  virtual void send_request(int drive, uint8_t* request, uint8_t* control) = 0;
};

// The transport the engine uses: the one installed, or the machine's own
// drives (the Linux transport) when none is. Null puts the default back.
CdTransport& cd_transport();
void set_cd_transport(CdTransport* transport);

}  // namespace platform
