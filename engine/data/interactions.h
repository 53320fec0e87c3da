// Interaction records: for each event of a hotspot, object, character,
// inventory item, region or room, the list of commands the editor's graphical
// interaction system attached to it. Command lists nest under conditionals.
// The dispatcher and the command interpreter that run them live in script/.
#pragma once

#include <cstdint>
#include <memory>

#include "data/stream.h"

namespace data {

constexpr int kMaxInteractionEvents = 30;
constexpr int kMaxInteractionCommands = 40;
constexpr int kInteractionCommandArgs = 5;
constexpr int kInteractionActionTypeCount = 48;
// Lists nested deeper than this are refused as corrupt: the editor never
// nests conditionals anywhere near it, and the reader recurses per level.
constexpr int kMaxInteractionNesting = 64;

// Argument kinds.
constexpr uint8_t kArgumentLiteral = 1;
constexpr uint8_t kArgumentVariable = 2;  // the value names an interaction variable

class NewInteractionCommandList;

class NewInteractionAction {
 public:
  virtual ~NewInteractionAction() = default;
  virtual void reset() = 0;
};

struct CommandArgument {
  uint8_t kind = kArgumentLiteral;
  int32_t value = 0;
  int32_t extra = 0;
};

class NewInteractionCommand : public NewInteractionAction {
 public:
  NewInteractionCommand() = default;
  ~NewInteractionCommand() override;
  NewInteractionCommand(const NewInteractionCommand&) = delete;
  NewInteractionCommand& operator=(const NewInteractionCommand&) = delete;

  // Frees the child list and sets the type to 0.
  void reset() override;
  // Deletes the child list, clears the children and parent pointers, type 0.
  void clear();
  NewInteractionCommandList* get_children() const { return children; }

  int32_t type = 0;  // 0..47, see the interaction command types
  CommandArgument args[kInteractionCommandArgs];
  NewInteractionCommandList* children = nullptr;  // owned
  NewInteractionCommandList* parent = nullptr;    // the list that holds this command
};

class NewInteractionCommandList : public NewInteractionAction {
 public:
  NewInteractionCommandList() = default;
  // Resets every command (freeing its children) and sets the count and the
  // times-run counter to 0.
  void reset() override;

  int32_t command_count = 0;
  NewInteractionCommand commands[kMaxInteractionCommands];
  int32_t times_run = 0;
};

class NewInteraction {
 public:
  NewInteraction() = default;
  ~NewInteraction() { reset(); }
  NewInteraction(const NewInteraction&) = delete;
  NewInteraction& operator=(const NewInteraction&) = delete;

  // Copies the 30 times-run counters of `other` (only the counters: the
  // command lists stay with their own record).
  void copy_times_run(const NewInteraction& other);
  // Deletes every response list and sets the event count to 0.
  void reset();

  int32_t event_count = 0;
  int32_t event_types[kMaxInteractionEvents] = {};
  int32_t times_run[kMaxInteractionEvents] = {};
  NewInteractionCommandList* responses[kMaxInteractionEvents] = {};  // owned; null: no commands
};

// Reads an interaction record. Null when its version word is not 1 (nothing
// further is read). More than 30 events ends the program with the message of
// a newer editor. A command count outside 0..40, a negative event count or
// nesting beyond kMaxInteractionNesting is a DataError. Every times-run
// counter of the record is 0 after reading.
std::unique_ptr<NewInteraction> read_interaction(DataReader& in);
// The same, but a record that the file leaves out becomes an empty record.
std::unique_ptr<NewInteraction> read_interaction_or_empty(DataReader& in);
// Reads one command list and, depth first, the child lists of its commands.
std::unique_ptr<NewInteractionCommandList> read_command_list(DataReader& in, int depth = 0);

}  // namespace data
