/*
 * Turns CD-ROM driver requests into Linux CD-ROM ioctls. send_request maps the drive number to a
 * descriptor, picks the ioctl by command code and stores the resulting status word in the request.
 * The list of drives is built once, by whichever call needs it first, and descriptors stay open
 * from a drive's first request until the destructor, so later requests share both. The class
 * reaches the kernel only through calls_, its own copy of the table given to the constructor.
 */
#include "platform/cd_transport_linux.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

bool real_exists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISBLK(st.st_mode);
}
// With O_NONBLOCK a drive opens even with no disc or an open tray, so status and tray requests
// still reach it.
int real_open(const char* path) { return ::open(path, O_RDONLY | O_NONBLOCK); }
// ioctl is variadic, so it needs this wrapper with fixed parameters to fit the table's pointer
// type.
int real_ioctl(int fd, unsigned long request, void* arg) { return ::ioctl(fd, request, arg); }
void real_close(int fd) { ::close(fd); }

const CdSystemCalls kRealCalls = {real_exists, real_open, real_ioctl, real_close};

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
// Goes byte by byte because the fields are little-endian and may sit at odd offsets, such as
// control + 1.
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr uint16_t kFailed = kCdStatusError | kCdErrorGeneral;

}  // namespace

const CdSystemCalls& linux_cd_system_calls() { return kRealCalls; }

std::string cd_device_path(int drive) { return "/dev/sr" + std::to_string(drive); }

LinuxCdTransport::LinuxCdTransport(const CdSystemCalls& calls) : calls_(calls) {
  // 0 is a valid descriptor, so -1 marks a drive not opened yet.
  for (int& fd : fds_) fd = -1;
}

LinuxCdTransport::~LinuxCdTransport() {
  for (int fd : fds_) {
    if (fd >= 0) calls_.close(fd);
  }
}

// Probes the 26 possible device names once and packs those found: with sr0 and sr2 present,
// drives_ starts 0, 2 and count_ is 2. A device that appears later is not noticed.
void LinuxCdTransport::find_drives() {
  if (found_) return;
  found_ = true;
  count_ = 0;
  for (int n = 0; n < kCdDriveListSize; n++) {
    if (calls_.exists(cd_device_path(n).c_str())) drives_[count_++] = static_cast<uint8_t>(n);
  }
}

int LinuxCdTransport::install_check() {
  find_drives();
  return count_;
}

int LinuxCdTransport::version() { return 0x0215; }

void LinuxCdTransport::drive_letters(uint8_t list[kCdDriveListSize]) {
  find_drives();
  std::memset(list, 0, kCdDriveListSize);
  std::memcpy(list, drives_, static_cast<size_t>(count_));
}

// Gives -1 for a drive that find_drives did not list, which also keeps the index into fds_ in
// range. A failed open leaves -1 in the slot, so the next request tries again.
int LinuxCdTransport::fd_of(int drive) {
  find_drives();
  bool known = false;
  for (int i = 0; i < count_; i++) known = known || drives_[i] == drive;
  if (!known) return -1;
  if (fds_[drive] < 0) fds_[drive] = calls_.open(cd_device_path(drive).c_str());
  return fds_[drive];
}

// Asks the drive itself rather than remembering past commands, so a track that ran out counts as
// not playing. A failed query also counts as not playing.
bool LinuxCdTransport::playing(int fd) {
  struct cdrom_subchnl sc;
  std::memset(&sc, 0, sizeof sc);
  sc.cdsc_format = CDROM_MSF;
  return calls_.ioctl(fd, CDROMSUBCHNL, &sc) == 0 && sc.cdsc_audiostatus == CDROM_AUDIO_PLAY;
}

uint16_t LinuxCdTransport::ioctl_input(int fd, uint8_t* control) {
  switch (control[0]) {
    case kCdDeviceStatus: {
      // This ioctl takes its argument by value, so the slot number travels in the pointer itself.
      const int s = calls_.ioctl(fd, CDROM_DRIVE_STATUS, reinterpret_cast<void*>(static_cast<intptr_t>(CDSL_CURRENT)));
      uint32_t status = 0;
      if (s == CDS_TRAY_OPEN) status |= kCdDoorOpen;
      if (s == CDS_NO_DISC) status |= kCdNoDisc;
      // Leaves before put32, so a failed query does not touch the control block. Results other
      // than an open tray or no disc report a status of 0.
      if (s < 0) return kFailed;
      put32(control + 1, status);
      return 0;
    }
    case kCdAudioDiscInfo: {
      struct cdrom_tochdr h;
      std::memset(&h, 0, sizeof h);
      // Both reads come before any write to the control block, so a failure in either leaves it as
      // it was. A failed header read is reported as not ready, a failed lead-out read as a general
      // error.
      if (calls_.ioctl(fd, CDROMREADTOCHDR, &h) != 0) return kCdStatusError | kCdErrorNotReady;
      struct cdrom_tocentry e;
      std::memset(&e, 0, sizeof e);
      e.cdte_track = CDROM_LEADOUT;
      e.cdte_format = CDROM_MSF;
      if (calls_.ioctl(fd, CDROMREADTOCENTRY, &e) != 0) return kFailed;
      control[1] = h.cdth_trk0;
      control[2] = h.cdth_trk1;
      put32(control + 3, red_book(e.cdte_addr.msf.minute, e.cdte_addr.msf.second, e.cdte_addr.msf.frame));
      return 0;
    }
    case kCdAudioTrackInfo: {
      struct cdrom_tocentry e;
      std::memset(&e, 0, sizeof e);
      e.cdte_track = control[1];
      e.cdte_format = CDROM_MSF;
      if (calls_.ioctl(fd, CDROMREADTOCENTRY, &e) != 0) return kFailed;
      put32(control + 2, red_book(e.cdte_addr.msf.minute, e.cdte_addr.msf.second, e.cdte_addr.msf.frame));
      return 0;
    }
    default:
      return kCdStatusError | kCdErrorUnknownCommand;
  }
}

uint16_t LinuxCdTransport::ioctl_output(int fd, uint8_t* control) {
  switch (control[0]) {
    case kCdEjectDisc:
      return calls_.ioctl(fd, CDROMEJECT, nullptr) == 0 ? 0 : kFailed;
    case kCdCloseTray:
      return calls_.ioctl(fd, CDROMCLOSETRAY, nullptr) == 0 ? 0 : kFailed;
    default:
      return kCdStatusError | kCdErrorUnknownCommand;
  }
}

// Turns a start address and a sector count into the start and end addresses the kernel wants. A
// start of 0:02:00 is sector 150; with a count of 75 the end is sector 225, or 0:03:00.
uint16_t LinuxCdTransport::play(int fd, const uint8_t* request) {
  if (request[13] != 1) return kCdStatusError | kCdErrorUnknownCommand;  // only Red Book addresses
  const uint32_t start = get32(request + 14);
  const uint32_t count = get32(request + 18);
  const int64_t first = red_book_sector(start);
  // The sum is made in 64 bits, so a huge count cannot wrap round and pass the limit below.
  // 99:59:74 is the highest address the minute, second and frame fields are allowed to reach here.
  const int64_t end = first + count;
  if (count == 0 || end > red_book_sector(red_book(99, 59, 74))) return kFailed;
  const uint32_t last = red_book_of_sector(end);
  struct cdrom_msf m;
  std::memset(&m, 0, sizeof m);
  m.cdmsf_min0 = static_cast<uint8_t>(start >> 16);
  m.cdmsf_sec0 = static_cast<uint8_t>(start >> 8);
  m.cdmsf_frame0 = static_cast<uint8_t>(start);
  m.cdmsf_min1 = static_cast<uint8_t>(last >> 16);
  m.cdmsf_sec1 = static_cast<uint8_t>(last >> 8);
  m.cdmsf_frame1 = static_cast<uint8_t>(last);
  return calls_.ioctl(fd, CDROMPLAYMSF, &m) == 0 ? 0 : kFailed;
}

// Writes a status with the done bit for every request, failed ones included, so a caller can tell
// errors only by the error bit. The request must hold at least five bytes, as the status word
// fills bytes 3 and 4.
void LinuxCdTransport::send_request(int drive, uint8_t* request, uint8_t* control) {
  const int fd = drive >= 0 && drive < kCdDriveListSize ? fd_of(drive) : -1;
  uint16_t status = 0;
  if (fd < 0) {
    status = kCdStatusError | kCdErrorNotReady;
  } else {
    switch (request[kCdRequestCommandAt]) {
      case kCdIoctlInput:
        status = control ? ioctl_input(fd, control) : kFailed;
        break;
      case kCdIoctlOutput:
        status = control ? ioctl_output(fd, control) : kFailed;
        break;
      case kCdPlayAudio:
        // The count is the last field play reads, in bytes 18 to 21, so a shorter request is
        // refused unread.
        status = request[kCdRequestLength] >= 22 ? play(fd, request) : kFailed;
        break;
      case kCdStopAudio:
        // A playing disc pauses (so that it can resume); a paused one stops.
        status = calls_.ioctl(fd, playing(fd) ? CDROMPAUSE : CDROMSTOP, nullptr) == 0 ? 0 : kFailed;
        break;
      case kCdResumeAudio:
        status = calls_.ioctl(fd, CDROMRESUME, nullptr) == 0 ? 0 : kFailed;
        break;
      // Opening and closing succeed without doing anything; the descriptor's life is managed by
      // fd_of and the destructor.
      case kCdDeviceOpen:
      case kCdDeviceClose:
        break;
      default:
        status = kCdStatusError | kCdErrorUnknownCommand;
        break;
    }
    // Asked after the command has run, so a play request that starts at once already reports busy,
    // and a pause no longer does.
    if (playing(fd)) status |= kCdStatusBusy;
  }
  put16(request + kCdRequestStatusAt, static_cast<uint16_t>(status | kCdStatusDone));
}

}  // namespace platform
