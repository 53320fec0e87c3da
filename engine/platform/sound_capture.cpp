#include "platform/sound_capture.h"

#include <allegro/internal/aintern.h>
#include <allegro/platform/aintunix.h>
#include <pthread.h>

#include <cstdio>

namespace platform {

namespace {

bool installed = false;

int capture_detect(int input) { return input ? 0 : 1; }

int capture_init(int input, int voices) {
  if (input) return -1;
  digi_driver->voices = voices;
  // True 16-bit mixing without interpolation, unless the configuration asks
  // for another quality: what it mixes is heard only as numbers, and the
  // streams and most samples play at the mixer's own rate, where
  // interpolation changes nothing.
  if (!get_config_string("sound", "quality", nullptr)) _sound_hq = 1;
  // The mixer's buffer size counts samples of all channels.
  if (_mixer_init(kBlockFrames * 2, kFrequency, TRUE, TRUE, &digi_driver->voices) != 0) return -1;
  installed = true;
  return 0;
}

void capture_exit(int input) {
  if (input) return;
  _mixer_exit();
  installed = false;
}

DIGI_DRIVER make_driver() {
  DIGI_DRIVER d{};
  d.id = kDriverId;
  d.name = d.desc = d.ascii_name = "Capture";
  d.max_voices = -1;
  d.def_voices = 16;
  d.detect = capture_detect;
  d.init = capture_init;
  d.exit = capture_exit;
  d.set_mixer_volume = nullptr;
  d.get_mixer_volume = nullptr;
  d.init_voice = _mixer_init_voice;
  d.release_voice = _mixer_release_voice;
  d.start_voice = _mixer_start_voice;
  d.stop_voice = _mixer_stop_voice;
  d.loop_voice = _mixer_loop_voice;
  d.get_position = _mixer_get_position;
  d.set_position = _mixer_set_position;
  d.get_volume = _mixer_get_volume;
  d.set_volume = _mixer_set_volume;
  d.ramp_volume = _mixer_ramp_volume;
  d.stop_volume_ramp = _mixer_stop_volume_ramp;
  d.get_frequency = _mixer_get_frequency;
  d.set_frequency = _mixer_set_frequency;
  d.sweep_frequency = _mixer_sweep_frequency;
  d.stop_frequency_sweep = _mixer_stop_frequency_sweep;
  d.get_pan = _mixer_get_pan;
  d.set_pan = _mixer_set_pan;
  d.sweep_pan = _mixer_sweep_pan;
  d.stop_pan_sweep = _mixer_stop_pan_sweep;
  d.set_echo = _mixer_set_echo;
  d.set_tremolo = _mixer_set_tremolo;
  d.set_vibrato = _mixer_set_vibrato;
  return d;
}

DIGI_DRIVER driver = make_driver();
_DRIVER_INFO agnostic_list[] = {{kDriverId, &driver, FALSE}, {0, nullptr, 0}};

_DRIVER_INFO* agnostic_digi_drivers() { return agnostic_list; }

// Nor any timer; the threaded one of the library's other systems serves (the
// MIDI player runs on it).
_DRIVER_INFO agnostic_timers[] = {{TIMERDRV_UNIX_PTHREADS, &timerdrv_unix_pthreads, TRUE}, {0, nullptr, 0}};
_DRIVER_INFO* agnostic_timer_drivers() { return agnostic_timers; }

// The software MIDI synthesiser plays through whichever digital driver runs.
_DRIVER_INFO agnostic_midi_list[] = {{MIDI_DIGMID, &midi_digmid, TRUE}, {0, nullptr, 0}};
_DRIVER_INFO* agnostic_midi_drivers() { return agnostic_midi_list; }

// The agnostic system has no mutexes, but the mixer locks one around every
// voice change; pthread mutexes serve.
void* mutex_create() {
  // Recursive, as the library's own: the timer thread holds it while a
  // handler (the MIDI player) installs another.
  auto* m = new pthread_mutex_t;
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(m, &attr);
  pthread_mutexattr_destroy(&attr);
  return m;
}
void mutex_destroy(void* m) {
  pthread_mutex_destroy(static_cast<pthread_mutex_t*>(m));
  delete static_cast<pthread_mutex_t*>(m);
}
void mutex_lock(void* m) { pthread_mutex_lock(static_cast<pthread_mutex_t*>(m)); }
void mutex_unlock(void* m) { pthread_mutex_unlock(static_cast<pthread_mutex_t*>(m)); }

}  // namespace

void register_driver() {
  if (!system_driver) return;
  if (system_driver->id == SYSTEM_NONE) {
    // The agnostic system keeps no driver list of its own.
    system_driver->digi_drivers = agnostic_digi_drivers;
    system_driver->timer_drivers = agnostic_timer_drivers;
    system_driver->midi_drivers = agnostic_midi_drivers;
    if (!system_driver->create_mutex) {
      system_driver->create_mutex = mutex_create;
      system_driver->destroy_mutex = mutex_destroy;
      system_driver->lock_mutex = mutex_lock;
      system_driver->unlock_mutex = mutex_unlock;
    }
    return;
  }
  // The list is rebuilt at each start of the library, so look before adding.
  for (_DRIVER_INFO* d = _unix_digi_driver_list; d && d->driver; d++) {
    if (d->id == kDriverId) return;
  }
  _unix_register_digi_driver(kDriverId, &driver, FALSE, 0);
}

bool active() { return installed && digi_driver == &driver; }

std::vector<int16_t> pull(int frames) {
  std::vector<int16_t> out;
  if (!active() || frames <= 0) return out;
  int blocks = (frames + kBlockFrames - 1) / kBlockFrames;
  out.resize(static_cast<size_t>(blocks) * kBlockFrames * 2);
  for (int b = 0; b < blocks; b++) {
    _mix_some_samples(reinterpret_cast<uintptr_t>(out.data() + static_cast<size_t>(b) * kBlockFrames * 2), 0, TRUE);
  }
  return out;
}

namespace {

FILE* record_file = nullptr;
uint32_t recorded_bytes = 0;
int owed_frames = 0;  // frames due but not yet mixed, in kFrequency units x fps
int owed_fps = 0;

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void write_header() {
  uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0};
  put32(h + 4, 36 + recorded_bytes);
  put32(h + 24, kFrequency);
  put32(h + 28, kFrequency * 4);
  h[32] = 4;
  h[34] = 16;
  h[36] = 'd';
  h[37] = 'a';
  h[38] = 't';
  h[39] = 'a';
  put32(h + 40, recorded_bytes);
  std::fseek(record_file, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, record_file);
  std::fseek(record_file, 0, SEEK_END);
}

}  // namespace

bool start_recording(const char* path) {
  stop_recording();
  if (!active() || !path) return false;
  record_file = std::fopen(path, "wb");
  if (!record_file) return false;
  recorded_bytes = 0;
  owed_frames = 0;
  write_header();
  return true;
}

bool recording() { return record_file != nullptr && active(); }

void record_frame(int fps) {
  if (!recording()) return;
  if (fps <= 0) fps = 40;
  if (fps != owed_fps) {
    owed_fps = fps;
    owed_frames = 0;
  }
  owed_frames += kFrequency;
  const int blocks = owed_frames / fps / kBlockFrames;
  if (blocks <= 0) return;
  owed_frames -= blocks * kBlockFrames * fps;
  std::vector<int16_t> pcm = pull(blocks * kBlockFrames);
  const size_t bytes = pcm.size() * sizeof(int16_t);
  if (recorded_bytes + bytes > 0x7FFF0000u) return;  // a WAV file ends at 2 GB
  std::fwrite(pcm.data(), 1, bytes, record_file);
  recorded_bytes += static_cast<uint32_t>(bytes);
  write_header();
  std::fflush(record_file);
}

void stop_recording() {
  if (!record_file) return;
  write_header();
  std::fclose(record_file);
  record_file = nullptr;
}

}  // namespace platform
