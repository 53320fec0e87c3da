// The interaction commands' hand-offs: each command type that acts on the
// world, the interface or the sound calls the engine command of its name.
#pragma once

#include "script/interaction_interpreter.h"

namespace core {

class EngineInteractionHost : public script::InteractionCommandHost {
 public:
  int perform(int type, const int32_t* a) override;
  bool condition_holds(int type, const int32_t* a) override;
  void poll_sound() override;
};

}  // namespace core
