// The keyboard as the input layer sees it: keypressed, readkey and the key
// states, all in the key numbering of the graphics library's 4.0 series,
// which the engine's key codes and replay files are built on (115 keys,
// Shift/Ctrl/Alt at 103..107). The 4.4 library numbers its keys differently
// from index 103 on; allegro_to_key40 is the one fixed table between the two.
//
// Two back-ends: AllegroKeySource on the library's keyboard and
// ScriptedKeySource for tests.
#pragma once

#include <cstdint>
#include <deque>

namespace platform {

constexpr int kKey40Count = 115;  // key indices 0..114; 0 is "no key"
constexpr int kKey40LShift = 103;
constexpr int kKey40Alt = 107;
constexpr int kKey40ScrollLock = 112;

// The 4.0 index of a 4.4 key index; 0 for a key the 4.0 series had not.
int allegro_to_key40(int index44);
// The 4.4 index of a 4.0 key index; 0 when out of range.
int key40_to_allegro(int index40);

class KeySource {
 public:
  virtual ~KeySource() = default;
  // True when a key is waiting to be read.
  virtual bool keypressed() = 0;
  // Waits for a key: the 4.0 key index in the high byte, the character in the
  // low byte (0 for a key without one; Alt with a letter gives 0 too).
  virtual int readkey() = 0;
  // The key-array byte of a 4.0 key index (non-zero while held); 0 for an
  // index outside 0..114.
  virtual int key_state(int index40) = 0;
  // Polls the keyboard when the driver needs it.
  virtual void poll() = 0;
};

void set_key_source(KeySource* source);
KeySource* key_source();

// A keyboard driven by the test: keys are queued, states set directly.
class ScriptedKeySource : public KeySource {
 public:
  bool keypressed() override { return !queue_.empty(); }
  int readkey() override;
  int key_state(int index40) override;
  void poll() override { polls++; }

  // Queues a key: index40 in the high byte, character in the low byte.
  void type(int index40, int character) { queue_.push_back((index40 << 8) | (character & 0xff)); }
  void set_state(int index40, int state);
  int polls = 0;
  // What readkey returns when the queue is empty (the test must not block).
  int empty_read = 0;

 private:
  std::deque<int> queue_;
  int8_t states_[kKey40Count] = {};
};

// The library's keyboard. install_keyboard is the caller's business.
class AllegroKeySource : public KeySource {
 public:
  bool keypressed() override;
  int readkey() override;
  int key_state(int index40) override;
  void poll() override;
};

}  // namespace platform
