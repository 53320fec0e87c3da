// The CD transport over the kernel's CD-ROM interface: the drives are the
// /dev/srN devices that exist (drive number N), each opened read-only and
// non-blocking the first time a request needs it. Finding the drives only
// looks at the device names, so a machine without a drive has no device
// opened. The system calls go through a table that tests replace.
#pragma once

#include <string>

#include "platform/cd_transport.h"

namespace platform {

struct CdSystemCalls {
  bool (*exists)(const char* path);
  int (*open)(const char* path);  // O_RDONLY | O_NONBLOCK; -1 on failure
  int (*ioctl)(int fd, unsigned long request, void* arg);
  void (*close)(int fd);
};
// The real ones.
const CdSystemCalls& linux_cd_system_calls();

class LinuxCdTransport : public CdTransport {
 public:
  explicit LinuxCdTransport(const CdSystemCalls& calls = linux_cd_system_calls());
  ~LinuxCdTransport() override;
  LinuxCdTransport(const LinuxCdTransport&) = delete;
  LinuxCdTransport& operator=(const LinuxCdTransport&) = delete;

  int install_check() override;
  int version() override;
  void drive_letters(uint8_t list[kCdDriveListSize]) override;
  void send_request(int drive, uint8_t* request, uint8_t* control) override;

 private:
  void find_drives();
  int fd_of(int drive);
  bool playing(int fd);
  uint16_t ioctl_input(int fd, uint8_t* control);
  uint16_t ioctl_output(int fd, uint8_t* control);
  uint16_t play(int fd, const uint8_t* request);

  CdSystemCalls calls_;
  bool found_ = false;
  int count_ = 0;
  uint8_t drives_[kCdDriveListSize] = {};
  int fds_[kCdDriveListSize];
};

// "/dev/srN".
std::string cd_device_path(int drive);

}  // namespace platform
