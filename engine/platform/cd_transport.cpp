/*
 * Hands out the installed transport, or a Linux one built on the first call that finds none
 * installed.
 */
#include "platform/cd_transport.h"

#include "platform/cd_transport_linux.h"

namespace platform {

namespace {

CdTransport* installed = nullptr;

}  // namespace

CdTransport& cd_transport() {
  if (installed) return *installed;
  static LinuxCdTransport machine;
  return machine;
}

void set_cd_transport(CdTransport* transport) { installed = transport; }

}  // namespace platform
