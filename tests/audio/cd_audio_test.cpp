// CD audio against a drive in memory: detection, every CDAudio command, the
// requests' exact bytes, the status bits and a missing drive; and the Linux
// transport against stand-in system calls: which ioctls a request becomes,
// and that a machine without a drive has no device opened.
#include <gtest/gtest.h>
#include <linux/cdrom.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "audio/cd_audio.h"
#include "base/fatal.h"
#include "platform/cd_transport.h"
#include "platform/cd_transport_linux.h"
#include "platform/cd_transport_scripted.h"
#include "testkit/fatal_capture.h"

namespace {

using platform::red_book;
using platform::ScriptedCdTransport;
using Play = ScriptedCdTransport::Play;

// Each test gets a fresh drive with a three-track disc and a cleared audio state. The audio code
// reaches the drive through a global pointer, so TearDown clears it while drive_ still exists; the
// state and the exit handler are global too and are put back for the next test.
class CdAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    audio::cd_audio_state = audio::CdAudioState{};
    drive_.track_starts = {red_book(0, 2, 0), red_book(5, 10, 20), red_book(9, 0, 0)};
    drive_.lead_out = red_book(40, 0, 0);
    platform::set_cd_transport(&drive_);
  }
  void TearDown() override {
    platform::set_cd_transport(nullptr);
    audio::cd_audio_state = audio::CdAudioState{};
    base::set_exit_handler(nullptr);
  }
  // The commands (byte 2) of the requests sent since the last call.
  std::vector<int> commands_sent() {
    std::vector<int> out;
    for (size_t i = seen_; i < drive_.sent.size(); i++) {
      const auto& s = drive_.sent[i];
      // IOCTL requests are told apart by their control code: input command 3 with code 6 reads as
      // 306 and output command 12 with code 5 as 1205, while a stop stays 133.
      out.push_back(s.request[2] == platform::kCdIoctlInput || s.request[2] == platform::kCdIoctlOutput
                        ? s.request[2] * 100 + s.control[0]
                        : s.request[2]);
    }
    seen_ = drive_.sent.size();
    return out;
  }
  ScriptedCdTransport drive_;
  size_t seen_ = 0;
};

// An IOCTL request as the driver interface lays it out, with its code.
std::vector<uint8_t> ioctl_bytes(uint8_t command) {
  // Byte 0 is the request's own length, byte 2 the command and byte 18 the length of the control
  // block; the rest is expected to be zero.
  std::vector<uint8_t> r(26, 0);
  r[0] = 26;
  r[2] = command;
  r[18] = 20;
  return r;
}

TEST_F(CdAudio, DetectionFindsTheDriveAndItsVersion) {
  drive_.drives = {3, 4};
  drive_.drive_count = 2;
  EXPECT_EQ(audio::detect_cd_audio(), 0);
  EXPECT_EQ(audio::cd_audio_state.available, 1);
  EXPECT_EQ(audio::cd_audio_state.drive_count, 2);
  EXPECT_EQ(audio::cd_audio_state.current_drive, 3);
  EXPECT_EQ(audio::CDAudio(0, 0), 1);
  EXPECT_EQ(audio::CDAudio(8, 0), 2);

  struct Case {
    int drives, version, result;
  };
  // The version word has the major number in its high byte and the minor in its low one, so 0x020A
  // is 2.10 and passes, while 0x0209 is 2.9 and does not.
  const Case cases[] = {
      {0, 0x0215, -1},  // no CD-ROM support
      {1, 0x0209, -2},  // older than 2.10
      {1, 0x020A, 0},
      {1, 0, -2},        // no version reads as 1.0
      {30, 0x0215, 0},   // more drives than the list holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drives << " " << c.version);
    audio::cd_audio_state = audio::CdAudioState{};
    drive_.drive_count = c.drives;
    drive_.version_word = c.version;
    EXPECT_EQ(audio::detect_cd_audio(), c.result);
    EXPECT_EQ(audio::cd_audio_state.available, c.result == 0 ? 1 : 0);
    if (c.result == 0) {
      EXPECT_EQ(audio::cd_audio_state.drive_count, std::min(c.drives, 26));
    }
  }
}

TEST_F(CdAudio, WithoutADriveEveryCommandAnswersZeroAndSendsNothing) {
  drive_.drive_count = 0;
  ASSERT_EQ(audio::detect_cd_audio(), -1);
  // The range takes in unknown codes at both ends. The inner check wants 0 as the answer, the
  // outer one an empty fatal message, so with no drive even those codes must not end the game.
  for (int command = -1; command <= 12; command++) {
    EXPECT_EQ(testkit::fatal_message_of([&] { EXPECT_EQ(audio::CDAudio(command, 2), 0) << command; }), "");
  }
  audio::stop_cd_audio();
  EXPECT_TRUE(drive_.sent.empty());
  EXPECT_EQ(drive_.state, Play::kStopped);
}

TEST_F(CdAudio, PlayingATrackSendsTheRequestsInTheirLayout) {
  ASSERT_EQ(audio::detect_cd_audio(), 0);
  EXPECT_EQ(audio::CDAudio(2, 2), 0);
  ASSERT_EQ(drive_.sent.size(), 4u);
  for (const auto& s : drive_.sent) EXPECT_EQ(s.drive, 3);
  // The device status, the disc, the track, then the play request.
  std::vector<uint8_t> status_control(20, 0);
  status_control[0] = 6;
  EXPECT_EQ(drive_.sent[0].request, ioctl_bytes(3));
  EXPECT_EQ(drive_.sent[0].control, status_control);
  std::vector<uint8_t> disc_control(20, 0);
  disc_control[0] = 10;
  EXPECT_EQ(drive_.sent[1].request, ioctl_bytes(3));
  EXPECT_EQ(drive_.sent[1].control, disc_control);
  std::vector<uint8_t> track_control(20, 0);
  track_control[0] = 11;
  track_control[1] = 2;
  EXPECT_EQ(drive_.sent[2].control, track_control);
  // From 05:10:20 (sector 23270) to the lead-out at 40:00:00 (180000).
  const std::vector<uint8_t> play = {22, 0, 132, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 20, 10, 5, 0, 0x3A, 0x64, 0x02, 0x00};
  // Bytes 14 to 17 hold the start as frame 20, second 10, minute 5 and 0. The last four hold the
  // length 0x0002643A low byte first, which is 180000 - 23270 = 156730 sectors.
  EXPECT_EQ(drive_.sent[3].request, play);
  EXPECT_EQ(drive_.state, Play::kPlaying);
  EXPECT_EQ(drive_.play_start, red_book(5, 10, 20));
  EXPECT_EQ(drive_.play_sectors, 156730u);
  EXPECT_EQ(audio::cd_audio_state.played, 1);
  // The status word comes back: done, and busy while it plays.
  EXPECT_EQ(audio::cd_last_status, platform::kCdStatusDone | platform::kCdStatusBusy);

  // Stop and resume are short requests.
  seen_ = drive_.sent.size();
  audio::CDAudio(3, 0);
  const std::vector<uint8_t> stop = {13, 0, 133, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(drive_.sent.back().request, stop);
  // Stopping a playing disc leaves it paused, which is what lets the resume below set it playing
  // again.
  EXPECT_EQ(drive_.state, Play::kPaused);
  audio::CDAudio(4, 0);
  const std::vector<uint8_t> resume = {13, 0, 136, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(drive_.sent.back().request, resume);
  EXPECT_EQ(drive_.state, Play::kPlaying);
  EXPECT_EQ(commands_sent(), (std::vector<int>{306, 133, 306, 136}));
  // Eject and close are IOCTL output requests.
  audio::CDAudio(6, 0);
  EXPECT_EQ(drive_.sent.back().request, ioctl_bytes(12));
  EXPECT_EQ(drive_.sent.back().control[0], 0);
  EXPECT_TRUE(drive_.tray_open);
  audio::CDAudio(7, 0);
  EXPECT_EQ(drive_.sent.back().control[0], 5);
  EXPECT_FALSE(drive_.tray_open);
  // No 306 stands before either: the tray commands do not ask the device status first, unlike stop
  // and resume.
  EXPECT_EQ(commands_sent(), (std::vector<int>{1200, 1205}));
}

TEST_F(CdAudio, EveryCommandWithTheDriveReadyOpenOrEmpty) {
  ASSERT_EQ(audio::detect_cd_audio(), 0);
  struct Case {
    int command, argument;
    int result;
    std::vector<int> sent;  // request commands, IOCTLs as 100 * command + code
  };
  // The cases run in order on one drive and depend on each other: command 1 answers 1 after the
  // play and 0 after the stop. The eject near the end leaves the tray open for the checks that
  // follow.
  const Case cases[] = {
      {0, 0, 1, {}},
      {1, 0, 0, {306}},
      {2, 1, 0, {306, 310, 311, 132}},
      {1, 0, 1, {306}},
      {3, 0, 0, {306, 133}},
      {1, 0, 0, {306}},
      {4, 0, 0, {306, 136}},
      {5, 0, 3, {306, 310}},
      {2, 4, 0, {306, 310}},  // no track 4: nothing plays
      {2, 0, 0, {306, 310}},
      {2, -1, 0, {306, 310}},
      {6, 0, 0, {1200}},
      {8, 0, 1, {}},
      {9, 0, 0, {}},
      {9, 2, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "CDAudio(" << c.command << ", " << c.argument << ")");
    EXPECT_EQ(audio::CDAudio(c.command, c.argument), c.result);
    EXPECT_EQ(commands_sent(), c.sent);
  }
  EXPECT_EQ(audio::cd_audio_state.current_drive, 3);

  // The tray open (after the eject above): the disc commands ask the status
  // and stop there; an unknown code is harmless too.
  for (int command : {2, 3, 4, 5, 12, -1}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(audio::CDAudio(command, 1), 0);
    EXPECT_EQ(commands_sent(), std::vector<int>{306});
  }
  EXPECT_EQ(audio::CDAudio(1, 0), 0);
  EXPECT_EQ(audio::CDAudio(7, 0), 0);
  EXPECT_FALSE(drive_.tray_open);
  // The call throws away the requests made so far, so that the check below sees just those sent
  // with no disc in the drive.
  commands_sent();
  // No disc in the closed drive.
  drive_.disc_in = false;
  EXPECT_EQ(audio::CDAudio(2, 1), 0);
  EXPECT_EQ(audio::CDAudio(5, 0), 0);
  EXPECT_EQ(commands_sent(), (std::vector<int>{306, 306}));
  drive_.disc_in = true;
  // With a disc ready an unknown code ends the game.
  EXPECT_EQ(testkit::fatal_message_of([] { audio::CDAudio(12, 0); }), "!CDAudio: Unknown command code");
  EXPECT_EQ(testkit::fatal_message_of([] { audio::CDAudio(-3, 0); }), "!CDAudio: Unknown command code");

  // The end of a track clears the busy bit.
  audio::CDAudio(2, 3);
  EXPECT_EQ(audio::CDAudio(1, 0), 1);
  // The disc reaches its end without a request; command 1 learns of it when it asks for the
  // status.
  drive_.finish_playing();
  EXPECT_EQ(audio::CDAudio(1, 0), 0);
}

TEST_F(CdAudio, TheDriveIsChosenFromTheListAndStoppedAtTheEnd) {
  drive_.drives = {3, 7, 9};
  drive_.drive_count = 3;
  ASSERT_EQ(audio::detect_cd_audio(), 0);
  // Command 9 takes a place in the list counted from 1: with three drives 3 picks number 9 and 2
  // picks number 7, while 0, 4 and -1 leave the choice alone.
  for (int bad : {0, 4, -1}) {
    audio::CDAudio(9, bad);
    EXPECT_EQ(audio::cd_audio_state.current_drive, 3) << bad;
  }
  audio::CDAudio(9, 3);
  EXPECT_EQ(audio::cd_audio_state.current_drive, 9);
  audio::CDAudio(9, 2);
  EXPECT_EQ(audio::cd_audio_state.current_drive, 7);
  // Nothing played: the end sends nothing.
  audio::stop_cd_audio();
  EXPECT_TRUE(drive_.sent.empty());
  audio::CDAudio(2, 1);
  EXPECT_EQ(drive_.sent.back().drive, 7);
  EXPECT_EQ(drive_.state, Play::kPlaying);
  audio::stop_cd_audio();
  EXPECT_EQ(drive_.state, Play::kPaused);
  EXPECT_EQ(drive_.sent.back().request[2], 133);
}

// ---- The Linux transport over stand-in system calls.

struct FakeKernel {
  std::map<std::string, bool> devices;  // path -> present
  std::vector<std::string> opened;
  std::vector<unsigned long> ioctls;
  int closed = 0;
  int drive_status = CDS_DISC_OK;
  int audio_status = CDROM_AUDIO_NO_STATUS;
  // Makes the ioctls return -1, except the subchannel query, so a stop can still read the audio
  // status before its own call fails.
  bool fail = false;
  cdrom_msf played{};
};
// The fake calls capture nothing, so they reach the running test's state through this pointer. It
// has to be set before a transport makes a call and stay set until the transport is gone, since
// closing counts here too.
FakeKernel* kernel = nullptr;

const platform::CdSystemCalls kFakeCalls = {
    [](const char* path) { return kernel->devices.count(path) > 0; },
    [](const char* path) {
      kernel->opened.push_back(path);
      return 40 + static_cast<int>(kernel->opened.size());
    },
    [](int, unsigned long request, void* arg) {
      kernel->ioctls.push_back(request);
      if (kernel->fail && request != CDROMSUBCHNL) return -1;
      switch (request) {
        case CDROM_DRIVE_STATUS:
          return kernel->drive_status;
        case CDROMSUBCHNL:
          static_cast<cdrom_subchnl*>(arg)->cdsc_audiostatus = static_cast<uint8_t>(kernel->audio_status);
          return 0;
        case CDROMREADTOCHDR:
          static_cast<cdrom_tochdr*>(arg)->cdth_trk0 = 1;
          static_cast<cdrom_tochdr*>(arg)->cdth_trk1 = 12;
          return 0;
        case CDROMREADTOCENTRY: {
          auto* e = static_cast<cdrom_tocentry*>(arg);
          // Entries asked for in a format other than MSF are refused, so the transport must
          // request minutes, seconds and frames.
          if (e->cdte_format != CDROM_MSF) return -1;
          // Track n starts at n:02:03 and the lead-out is at 50:02:03, so the minute of a play
          // request shows which entry it came from.
          e->cdte_addr.msf.minute = e->cdte_track == CDROM_LEADOUT ? 50 : e->cdte_track;
          e->cdte_addr.msf.second = 2;
          e->cdte_addr.msf.frame = 3;
          return 0;
        }
        case CDROMPLAYMSF:
          kernel->played = *static_cast<cdrom_msf*>(arg);
          // A play changes what the next subchannel query reports; pause, resume and stop fall to
          // the default case and change nothing.
          kernel->audio_status = CDROM_AUDIO_PLAY;
          return 0;
        default:
          return 0;
      }
    },
    [](int) { kernel->closed++; },
};

class LinuxCd : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel = &k_;
    base::set_throwing_exit_handler();
  }
  void TearDown() override {
    platform::set_cd_transport(nullptr);
    audio::cd_audio_state = audio::CdAudioState{};
    base::set_exit_handler(nullptr);
    kernel = nullptr;
  }
  FakeKernel k_;
};

TEST_F(LinuxCd, AMachineWithoutADriveHasNoDeviceOpenedAndNoCd) {
  {
    // The inner block destroys the transport before the counts are checked, so a stray close from
    // its destructor would show too.
    platform::LinuxCdTransport t(kFakeCalls);
    platform::set_cd_transport(&t);
    EXPECT_EQ(audio::detect_cd_audio(), -1);
    for (int command = 0; command <= 9; command++) EXPECT_EQ(audio::CDAudio(command, 1), 0);
    audio::stop_cd_audio();
    uint8_t r[13] = {13, 0, 133};
    t.send_request(0, r, nullptr);  // even a request sent straight to it
    EXPECT_EQ(r[3] | r[4] << 8, platform::kCdStatusDone | platform::kCdStatusError | platform::kCdErrorNotReady);
    platform::set_cd_transport(nullptr);
  }
  EXPECT_TRUE(k_.opened.empty());
  EXPECT_TRUE(k_.ioctls.empty());
  EXPECT_EQ(k_.closed, 0);
}

TEST_F(LinuxCd, RequestsBecomeTheKernelsCdromCalls) {
  // The gap in the device numbers tells a drive's number from its place in the list: the letters
  // come back as 1 and 3.
  k_.devices = {{"/dev/sr1", true}, {"/dev/sr3", true}};
  platform::LinuxCdTransport t(kFakeCalls);
  EXPECT_EQ(t.install_check(), 2);
  EXPECT_GE(t.version(), 0x020A);
  uint8_t list[26];
  t.drive_letters(list);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 3);
  EXPECT_TRUE(k_.opened.empty()) << "finding the drives opens none";

  platform::set_cd_transport(&t);
  ASSERT_EQ(audio::detect_cd_audio(), 0);
  // The device status from the drive status.
  struct StatusCase {
    int drive_status;
    uint32_t bits;
  };
  for (const StatusCase& c : {StatusCase{CDS_DISC_OK, 0}, StatusCase{CDS_TRAY_OPEN, platform::kCdDoorOpen},
                              StatusCase{CDS_NO_DISC, platform::kCdNoDisc}}) {
    k_.drive_status = c.drive_status;
    EXPECT_EQ(audio::cd_device_status(1), c.bits) << c.drive_status;
  }
  k_.drive_status = CDS_DISC_OK;
  // Three status queries open the device once, so the descriptor is kept between requests.
  EXPECT_EQ(k_.opened, std::vector<std::string>{"/dev/sr1"});

  // The disc's tracks and a play to the end of the disc in MSF.
  EXPECT_EQ(audio::CDAudio(5, 0), 12);
  EXPECT_EQ(audio::CDAudio(1, 0), 0);
  // Earlier calls are dropped so that a play found below belongs to this command.
  k_.ioctls.clear();
  EXPECT_EQ(audio::CDAudio(2, 4), 0);
  EXPECT_EQ(k_.played.cdmsf_min0, 4);
  EXPECT_EQ(k_.played.cdmsf_sec0, 2);
  EXPECT_EQ(k_.played.cdmsf_frame0, 3);
  // The play request carries a length, not an end: 225153 - 18153 = 207000 sectors, which has to
  // be added to the start and turned back into 50:02:03.
  EXPECT_EQ(k_.played.cdmsf_min1, 50);
  EXPECT_EQ(k_.played.cdmsf_sec1, 2);
  EXPECT_EQ(k_.played.cdmsf_frame1, 3);
  EXPECT_NE(std::find(k_.ioctls.begin(), k_.ioctls.end(), CDROMPLAYMSF), k_.ioctls.end());
  EXPECT_EQ(audio::CDAudio(1, 0), 1) << "busy while the subchannel says it plays";

  // Stop pauses a playing disc and stops one that is not.
  auto last_action = [&] {
    for (auto it = k_.ioctls.rbegin(); it != k_.ioctls.rend(); ++it) {
      if (*it != CDROMSUBCHNL && *it != CDROM_DRIVE_STATUS) return *it;
    }
    return 0ul;
  };
  audio::CDAudio(3, 0);
  EXPECT_EQ(last_action(), static_cast<unsigned long>(CDROMPAUSE));
  // Set by hand, because the fake pause leaves the audio status at playing. The stop after the
  // resume then finds a disc that is not playing and has to send CDROMSTOP.
  k_.audio_status = CDROM_AUDIO_PAUSED;
  audio::CDAudio(4, 0);
  EXPECT_EQ(last_action(), static_cast<unsigned long>(CDROMRESUME));
  audio::CDAudio(3, 0);
  EXPECT_EQ(last_action(), static_cast<unsigned long>(CDROMSTOP));
  audio::CDAudio(6, 0);
  EXPECT_EQ(last_action(), static_cast<unsigned long>(CDROMEJECT));
  audio::CDAudio(7, 0);
  EXPECT_EQ(last_action(), static_cast<unsigned long>(CDROMCLOSETRAY));

  // The other drive opens when it is chosen; a failing call sets the error bit.
  audio::CDAudio(9, 2);
  k_.fail = true;
  audio::cd_stop(3);
  EXPECT_EQ(audio::cd_last_status & (platform::kCdStatusError | platform::kCdStatusDone),
            platform::kCdStatusError | platform::kCdStatusDone);
  EXPECT_EQ(k_.opened, (std::vector<std::string>{"/dev/sr1", "/dev/sr3"}));
  k_.fail = false;
  // The transport goes away at the end of the test body, before TearDown runs, so the global
  // pointer is cleared here.
  platform::set_cd_transport(nullptr);
}

TEST_F(LinuxCd, TheDevicesAreClosedWithTheTransport) {
  k_.devices = {{"/dev/sr0", true}};
  {
    platform::LinuxCdTransport t(kFakeCalls);
    platform::set_cd_transport(&t);
    ASSERT_EQ(audio::detect_cd_audio(), 0);
    // A device opens on its first request; without this call there would be nothing to close.
    audio::CDAudio(1, 0);
    platform::set_cd_transport(nullptr);
  }
  EXPECT_EQ(k_.opened.size(), 1u);
  EXPECT_EQ(k_.closed, 1);
}

}  // namespace
