// A NativeEditor of our own for the tests of both builds: it records what
// the automation objects ask of it and answers from plain fields.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "edbridge/core/native_editor.h"

namespace edbridge_test {

// The core reaches these functions through the table pointer of the NativeEditor base, so a test
// passes a FakeEditor where the editor is expected, sets the fields beforehand and inspects them
// afterwards.
struct FakeEditor : NativeEditor {
  struct Pane {
    std::string prog_id, name;
    IDispatch* icon;
    IDispatch* data;
  };
  struct Item {
    int menu;
    std::string name, help;
  };

  std::string version = "2.61.714";
  bool null_texts = false;  // every text result is null
  std::vector<Pane> panes;
  std::vector<int> removed_panes;
  std::vector<std::string> menu_names{"File", "Edit", "Plugins"};
  std::vector<Item> items;
  std::vector<int> removed_items;
  int next_item_id = 100;
  std::vector<data::DialogTopic> topics;
  std::vector<std::string> scripts;
  // Makes get_topic return null even for a valid index, while get_topic_count still reports the
  // topics.
  bool null_records = false;
  int compile_result = 0, compile_topic = 0, compile_line = 0;
  // Handed out by compile() as it stands; the fake neither allocates nor frees it.
  char* compile_message = nullptr;
  bool refuse_new_topic = false;
  std::vector<uint8_t> stream;
  // Separate from the writing end: writes append to the stream and reads start at its first byte,
  // so a test can save and then load without a reset.
  size_t read_pos = 0;
  std::vector<int> notifications;
  int deletes = 0;

  FakeEditor() { table = &kTable; }

  // The count is stored as given, even above kMaxDialogOptions, but names and flags are filled
  // just up to that limit. topics and scripts grow together, so one index serves both; the first
  // topic's script is "// topic 0".
  void add_topic(int options) {
    data::DialogTopic t;
    std::memset(&t, 0, sizeof t);
    t.option_count = options;
    for (int i = 0; i < options && i < data::kMaxDialogOptions; i++) {
      std::string text = "Option " + std::to_string(i + 1);
      std::memcpy(t.option_names[i], text.c_str(), text.size() + 1);
      t.option_flags[i] = data::kDialogOptionShown;
    }
    topics.push_back(t);
    scripts.push_back("// topic " + std::to_string(topics.size() - 1));
  }

  // Valid because the editor passed in is the FakeEditor whose constructor set the table.
  static FakeEditor* self(NativeEditor* e) { return static_cast<FakeEditor*>(e); }
  // The pointer refers to the stored string and lasts until that string is changed or destroyed.
  const char* text(const std::string& s) const { return null_texts ? nullptr : s.c_str(); }

  static const char* QAV_STDCALL get_version(NativeEditor* e) { return self(e)->text(self(e)->version); }
  static int QAV_STDCALL add_pane(NativeEditor* e, const char* prog, const char* name, IDispatch* icon,
                                  IDispatch* data) {
    self(e)->panes.push_back({prog, name, icon, data});
    // The first pane gets handle 41, the second 42, so a handle cannot be mistaken for an index
    // into panes.
    return static_cast<int>(self(e)->panes.size()) + 40;
  }
  static void QAV_STDCALL remove_pane(NativeEditor* e, int handle) { self(e)->removed_panes.push_back(handle); }
  static int QAV_STDCALL get_menu_count(NativeEditor* e) { return static_cast<int>(self(e)->menu_names.size()); }
  static const char* QAV_STDCALL get_menu_name(NativeEditor* e, int menu) {
    auto* f = self(e);
    if (menu < 0 || menu >= static_cast<int>(f->menu_names.size())) return nullptr;
    return f->text(f->menu_names[static_cast<size_t>(menu)]);
  }
  static void QAV_STDCALL set_menu_name(NativeEditor* e, int menu, const char* name) {
    auto* f = self(e);
    if (menu >= 0 && menu < static_cast<int>(f->menu_names.size())) f->menu_names[static_cast<size_t>(menu)] = name;
  }
  static int QAV_STDCALL add_menu_item(NativeEditor* e, int menu, const char* name, const char* help) {
    self(e)->items.push_back({menu, name, help});
    // Ids run on from next_item_id, so the first item gets 100 and the second 101. The menu index
    // is recorded unchecked.
    return self(e)->next_item_id++;
  }
  // The id is noted, but items keeps its entry, so a test can still see what was added.
  static void QAV_STDCALL remove_menu_item(NativeEditor* e, int id) { self(e)->removed_items.push_back(id); }
  static int QAV_STDCALL get_topic_count(NativeEditor* e) { return static_cast<int>(self(e)->topics.size()); }
  static data::DialogTopic* QAV_STDCALL get_topic(NativeEditor* e, int topic) {
    auto* f = self(e);
    if (f->null_records || topic < 0 || topic >= static_cast<int>(f->topics.size())) return nullptr;
    // Points into the vector, so callers edit the record in place. Adding a topic may move the
    // records and delete_all destroys them, so the pointer must be fetched again after either.
    return &f->topics[static_cast<size_t>(topic)];
  }
  static const char* QAV_STDCALL get_topic_script(NativeEditor* e, int topic) {
    auto* f = self(e);
    if (topic < 0 || topic >= static_cast<int>(f->scripts.size())) return nullptr;
    return f->text(f->scripts[static_cast<size_t>(topic)]);
  }
  static void QAV_STDCALL set_topic_script(NativeEditor* e, int topic, const char* text) {
    auto* f = self(e);
    if (topic >= 0 && topic < static_cast<int>(f->scripts.size())) f->scripts[static_cast<size_t>(topic)] = text;
  }
  static int QAV_STDCALL compile(NativeEditor* e, int* topic, char** message, int* line) {
    auto* f = self(e);
    // On a zero result the three outputs are left untouched, so a caller must not rely on them
    // being set.
    if (f->compile_result != 0) {
      *topic = f->compile_topic;
      *message = f->compile_message;
      *line = f->compile_line;
    }
    return f->compile_result;
  }
  static void QAV_STDCALL write_data(NativeEditor* e, const void* data, int size) {
    const auto* p = static_cast<const uint8_t*>(data);
    self(e)->stream.insert(self(e)->stream.end(), p, p + size);
  }
  // Past the end of the stream the bytes read are zeros.
  static void QAV_STDCALL read_data(NativeEditor* e, void* data, int size) {
    auto* f = self(e);
    auto* p = static_cast<uint8_t*>(data);
    for (int i = 0; i < size; i++) p[i] = f->read_pos < f->stream.size() ? f->stream[f->read_pos++] : 0;
  }
  static void QAV_STDCALL notify_changed(NativeEditor* e, int kind) { self(e)->notifications.push_back(kind); }
  static void QAV_STDCALL delete_all(NativeEditor* e) {
    self(e)->topics.clear();
    self(e)->scripts.clear();
    self(e)->deletes++;
  }
  static int QAV_STDCALL new_topic(NativeEditor* e) {
    auto* f = self(e);
    // Refusal returns -1 and adds nothing; otherwise the result is the new topic's index, for
    // example 2 when there were two topics.
    if (f->refuse_new_topic) return -1;
    f->add_topic(0);
    return static_cast<int>(f->topics.size()) - 1;
  }

  // Filled by position, so the order here must match the members of NativeEditorTable. The four
  // leading entries are null and must not be called.
  static inline const NativeEditorTable kTable = {
      {nullptr, nullptr, nullptr, nullptr},
      get_version, add_pane, remove_pane, get_menu_count, get_menu_name, set_menu_name, add_menu_item,
      remove_menu_item, get_topic_count, get_topic, get_topic_script, set_topic_script, compile, write_data,
      read_data, notify_changed, delete_all, new_topic};
};

}  // namespace edbridge_test
