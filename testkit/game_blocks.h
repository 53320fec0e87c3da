// Writers of the sub-blocks that the game data file and room files share:
// interaction records, custom properties and the parser dictionary.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/stream.h"

namespace testkit {

struct CommandListSpec;

struct ArgumentSpec {
  uint8_t kind = 1;
  int32_t value = 0;
  int32_t extra = 0;
};

struct CommandSpec {
  int32_t type = 0;
  ArgumentSpec args[5];
  std::shared_ptr<CommandListSpec> children;  // null: none
};

struct CommandListSpec {
  int32_t times_run = 0;
  std::vector<CommandSpec> commands;
  // The count written; -1 writes the number of commands.
  int32_t stored_count = -1;  // other negatives are stored
};

struct InteractionSpec {
  int32_t version = 1;
  std::vector<int32_t> event_types;
  std::vector<std::shared_ptr<CommandListSpec>> responses;  // per event; null: no commands
  int32_t stored_event_count = -1;  // -1 writes the number of events; other negatives are stored
};

// A command list of plain commands of the given types.
std::shared_ptr<CommandListSpec> command_list(std::vector<int32_t> types, int32_t times_run = 0);
void write_interaction(const InteractionSpec& spec, data::DataWriter& out);
void write_command_list(const CommandListSpec& spec, data::DataWriter& out);

struct PropertySpec {
  std::string name;
  std::string description;
  std::string default_value;
  int32_t type = 1;
};

struct PropertySchemaSpec {
  int32_t version = 1;
  std::vector<PropertySpec> properties;
};

struct PropertyValuesSpec {
  int32_t version = 1;
  std::vector<std::pair<std::string, std::string>> values;  // name, value
};

void write_property_schema(const PropertySchemaSpec& spec, data::DataWriter& out);
void write_property_values(const PropertyValuesSpec& spec, data::DataWriter& out);

// Words with their group numbers.
using DictionarySpec = std::vector<std::pair<std::string, int16_t>>;
void write_dictionary(const DictionarySpec& words, data::DataWriter& out);

}  // namespace testkit
