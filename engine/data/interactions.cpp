/*
 * Builds and frees the tree of interaction records. A record owns its response lists and each
 * command owns its child list, so deleting the record frees the whole tree; parent pointers only
 * point back up. While reading, unique_ptr holds each unfinished record or list and release()
 * hands it to its owner once complete, so a DataError from a deeper level leaks nothing.
 */
#include "data/interactions.h"

#include "base/fatal.h"

namespace data {

NewInteractionCommand::~NewInteractionCommand() { delete children; }

void NewInteractionCommand::reset() {
  delete children;
  children = nullptr;
  type = 0;
}

void NewInteractionCommand::clear() {
  delete children;
  children = nullptr;
  parent = nullptr;
  type = 0;
}

void NewInteractionCommandList::reset() {
  for (auto& c : commands) c.reset();
  command_count = 0;
  times_run = 0;
}

void NewInteraction::copy_times_run(const NewInteraction& other) {
  for (int i = 0; i < kMaxInteractionEvents; i++) times_run[i] = other.times_run[i];
}

void NewInteraction::reset() {
  for (auto& r : responses) {
    delete r;
    r = nullptr;
  }
  event_count = 0;
}

std::unique_ptr<NewInteractionCommandList> read_command_list(DataReader& in, int depth) {
  if (depth > kMaxInteractionNesting) in.fail("interaction commands nested too deeply");
  auto list = std::make_unique<NewInteractionCommandList>();
  list->command_count = in.count(kMaxInteractionCommands, "interaction command");
  list->times_run = in.i32();
  bool has_children[kMaxInteractionCommands] = {};
  for (int i = 0; i < list->command_count; i++) {
    NewInteractionCommand& c = list->commands[i];
    in.skip(4);  // the editor's object word
    c.type = in.i32();
    for (auto& a : c.args) {
      a.kind = in.u8();
      in.skip(3);
      a.value = in.i32();
      a.extra = in.i32();
    }
    has_children[i] = in.i32() != 0;
    in.skip(4);  // the stored parent word
    c.parent = list.get();
  }
  // The child lists follow the whole command array in the stream, so they are read in a second
  // pass. With commands 0 and 2 flagged, the list of 0 comes first with everything nested in it,
  // then the list of 2.
  for (int i = 0; i < list->command_count; i++) {
    if (has_children[i]) list->commands[i].children = read_command_list(in, depth + 1).release();
  }
  return list;
}

std::unique_ptr<NewInteraction> read_interaction(DataReader& in) {
  if (in.i32() != 1) return nullptr;
  auto rec = std::make_unique<NewInteraction>();
  int32_t events = in.i32();
  // Tested before check_count so that too many events gives the newer-version message; a negative
  // count passes here and is refused below.
  if (events > kMaxInteractionEvents) {
    base::shutdown_with_message("Error: this interaction was saved with a newer version of QAV");
  }
  in.check_count(events, kMaxInteractionEvents, "interaction event");
  rec->event_count = events;
  for (int i = 0; i < events; i++) rec->event_types[i] = in.i32();
  bool has_list[kMaxInteractionEvents] = {};
  for (int i = 0; i < events; i++) has_list[i] = in.i32() != 0;
  for (int i = 0; i < events; i++) {
    if (has_list[i]) rec->responses[i] = read_command_list(in).release();
  }
  return rec;
}

std::unique_ptr<NewInteraction> read_interaction_or_empty(DataReader& in) {
  auto rec = read_interaction(in);
  return rec ? std::move(rec) : std::make_unique<NewInteraction>();
}

}  // namespace data
