// What the lower parts ask of the engine above them, answered for tests that
// run a part without the engine: a sound host with no close request at 40
// frames a second, a room file sound poll that counts its calls, an input
// environment in which no game runs, and an interaction command host that
// takes only the sound polls of "Run script" commands. The engine installs
// its own; a part used before that ends with a fatal error, so tests install
// these by hand.
#pragma once

#include <cstdio>
#include <string>

#include "audio/sound_config.h"
#include "base/fatal.h"
#include "data/room_file.h"
#include "script/interaction_interpreter.h"
#include "ui/input.h"

namespace testkit {

// Every poll of the sound channels asks once for a close request, so
// `close_checks` counts the polls.
class QuietSoundHost : public audio::SoundHost {
 public:
  bool take_abort_request() override {
    close_checks++;
    return false;
  }
  int game_speed_fps() override { return 40; }
  int close_checks = 0;
};

// Installs a QuietSoundHost for its lifetime.
class InstalledSoundHost {
 public:
  InstalledSoundHost() { audio::set_sound_host(&host); }
  ~InstalledSoundHost() { audio::set_sound_host(nullptr); }
  InstalledSoundHost(const InstalledSoundHost&) = delete;
  InstalledSoundHost& operator=(const InstalledSoundHost&) = delete;
  QuietSoundHost host;
};

// The room file's sound poll, counting its calls; installed for the
// lifetime of the object.
class CountedRoomLoadPoll {
 public:
  CountedRoomLoadPoll() {
    calls() = 0;
    data::room_load_poll_sound = [] { calls()++; };
  }
  ~CountedRoomLoadPoll() { data::room_load_poll_sound = nullptr; }
  CountedRoomLoadPoll(const CountedRoomLoadPoll&) = delete;
  CountedRoomLoadPoll& operator=(const CountedRoomLoadPoll&) = delete;
  int count() const { return calls(); }

 private:
  static int& calls() {
    static int n = 0;
    return n;
  }
};

// No game runs: no frame counted, no game state to write or restore.
class NoGameEnvironment : public ui::InputEnvironment {
 public:
  int loop_counter() override { return 0; }
  bool write_game_state(const std::string&) override { return false; }
  bool restore_game_state(FILE*, const std::string&) override { return false; }
};

// Counts the sound polls around script handlers; a command handed on to the
// engine ends the test's run with a fatal error, as no engine is there.
class ScriptOnlyInteractionHost : public script::InteractionCommandHost {
 public:
  int perform(int type, const int32_t*) override {
    base::shutdown_with_messagef("interaction command %d needs the engine", type);
  }
  bool condition_holds(int type, const int32_t*) override {
    base::shutdown_with_messagef("interaction condition %d needs the engine", type);
  }
  void poll_sound() override { polls++; }
  int polls = 0;
};

// Installs a ScriptOnlyInteractionHost for its lifetime.
class InstalledInteractionHost {
 public:
  InstalledInteractionHost() { script::set_interaction_command_host(&host); }
  ~InstalledInteractionHost() { script::set_interaction_command_host(nullptr); }
  InstalledInteractionHost(const InstalledInteractionHost&) = delete;
  InstalledInteractionHost& operator=(const InstalledInteractionHost&) = delete;
  ScriptOnlyInteractionHost host;
};

}  // namespace testkit
