/*
 * Serialises in-memory specs into a DataWriter field by field, with counts ahead of the items they
 * count. Interactions hand their command lists to write_command_list, which calls itself for
 * nested lists. Stored counts can be overridden, so that a test can make a count disagree with the
 * data after it.
 */
#include "testkit/game_blocks.h"

#include "data/strings.h"

namespace testkit {

std::shared_ptr<CommandListSpec> command_list(std::vector<int32_t> types, int32_t times_run) {
  auto list = std::make_shared<CommandListSpec>();
  list->times_run = times_run;
  for (int32_t t : types) {
    CommandSpec c;
    c.type = t;
    list->commands.push_back(c);
  }
  return list;
}

// All commands of a list come first, then the child lists in order, each with its own descendants.
// Commands A and B with children X and Y give A B X Y. A list that contains itself would never
// end.
void write_command_list(const CommandListSpec& spec, data::DataWriter& out) {
  // An override changes only this number; the records written below still follow `commands`.
  out.i32(spec.stored_count != -1 ? spec.stored_count : static_cast<int32_t>(spec.commands.size()));
  out.i32(spec.times_run);
  for (const CommandSpec& c : spec.commands) {
    out.i32(0x5a5a5a5a);  // the editor's object word: ignored
    out.i32(c.type);
    for (const ArgumentSpec& a : c.args) {
      out.u8(a.kind);
      // Pads the one-byte kind so that the value starts on a four-byte step; an argument takes 12
      // bytes.
      out.zeros(3);
      out.i32(a.value);
      out.i32(a.extra);
    }
    out.i32(c.children ? 1 : 0);
    out.i32(0x12345678);  // the stored parent word: ignored
  }
  for (const CommandSpec& c : spec.commands) {
    if (c.children) write_command_list(*c.children, out);
  }
}

void write_interaction(const InteractionSpec& spec, data::DataWriter& out) {
  out.i32(spec.version);
  // Any version but 1 is stored as a bare version word.
  if (spec.version != 1) return;
  out.i32(spec.stored_event_count != -1 ? spec.stored_event_count : static_cast<int32_t>(spec.event_types.size()));
  for (int32_t t : spec.event_types) out.i32(t);
  // Presence words for all events come before the first list. A missing response counts as null,
  // and responses beyond the events are dropped.
  for (size_t i = 0; i < spec.event_types.size(); i++) {
    out.i32(i < spec.responses.size() && spec.responses[i] ? 1 : 0);
  }
  for (size_t i = 0; i < spec.event_types.size(); i++) {
    if (i < spec.responses.size() && spec.responses[i]) write_command_list(*spec.responses[i], out);
  }
}

void write_property_schema(const PropertySchemaSpec& spec, data::DataWriter& out) {
  out.i32(spec.version);
  out.i32(static_cast<int32_t>(spec.properties.size()));
  for (const PropertySpec& p : spec.properties) {
    write_string(p.name.c_str(), out);
    write_string(p.description.c_str(), out);
    write_string(p.default_value.c_str(), out);
    out.i32(p.type);
  }
}

void write_property_values(const PropertyValuesSpec& spec, data::DataWriter& out) {
  out.i32(spec.version);
  out.i32(static_cast<int32_t>(spec.values.size()));
  for (const auto& v : spec.values) {
    write_string(v.first.c_str(), out);
    write_string(v.second.c_str(), out);
  }
}

void write_dictionary(const DictionarySpec& words, data::DataWriter& out) {
  out.i32(static_cast<int32_t>(words.size()));
  for (const auto& w : words) {
    write_scrambled_string(w.first.c_str(), out);
    out.i16(w.second);
  }
}

}  // namespace testkit
