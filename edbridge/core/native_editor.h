// The editor's native object, which every automation object drives. Its
// first word points to a table of stdcall functions, each taking the object
// first. Strings cross as NUL-terminated ANSI text owned by the editor.
#pragma once

#include <cstddef>

#include "com_types.h"
#include "data/dialog_topic.h"

struct NativeEditor;

struct NativeEditorTable {
  void* unused[4];  // entries 0 to 3 belong to the editor alone
  const char*(QAV_STDCALL* GetVersion)(NativeEditor* self);
  int(QAV_STDCALL* AddPane)(NativeEditor* self, const char* prog_id, const char* pane_name, IDispatch* icon,
                            IDispatch* data);
  void(QAV_STDCALL* RemovePane)(NativeEditor* self, int handle);
  int(QAV_STDCALL* GetMenuCount)(NativeEditor* self);
  const char*(QAV_STDCALL* GetMenuName)(NativeEditor* self, int menu);
  void(QAV_STDCALL* SetMenuName)(NativeEditor* self, int menu, const char* name);
  int(QAV_STDCALL* AddMenuItem)(NativeEditor* self, int menu, const char* name, const char* help_text);
  void(QAV_STDCALL* RemoveMenuItem)(NativeEditor* self, int item_id);
  int(QAV_STDCALL* GetTopicCount)(NativeEditor* self);
  data::DialogTopic*(QAV_STDCALL* GetTopic)(NativeEditor* self, int topic);
  const char*(QAV_STDCALL* GetTopicScript)(NativeEditor* self, int topic);
  void(QAV_STDCALL* SetTopicScript)(NativeEditor* self, int topic, const char* text);
  // 0 on success; otherwise the topic, message and line of the first error.
  int(QAV_STDCALL* CompileDialogScripts)(NativeEditor* self, int* topic, char** message, int* line);
  // Appends to, and reads the next bytes of, the plug-in data stream.
  void(QAV_STDCALL* WriteData)(NativeEditor* self, const void* data, int size);
  void(QAV_STDCALL* ReadData)(NativeEditor* self, void* data, int size);
  void(QAV_STDCALL* NotifyChanged)(NativeEditor* self, int kind);
  void(QAV_STDCALL* DeleteAllTopics)(NativeEditor* self);
  // The index of the new topic, below 0 when none was made.
  int(QAV_STDCALL* NewTopic)(NativeEditor* self);
};

static_assert(offsetof(NativeEditorTable, GetVersion) == 4 * sizeof(void*), "entry 4");
static_assert(offsetof(NativeEditorTable, NotifyChanged) == 19 * sizeof(void*), "entry 19");
static_assert(sizeof(NativeEditorTable) == 22 * sizeof(void*), "22 entries");

struct NativeEditor {
  const NativeEditorTable* table;
};

namespace edbridge {

// The kind of change passed to NotifyChanged after every dialog topic edit.
constexpr int kTopicChanged = 5;

// The hidden members _comms, _init and the dialogs' _init carry the native
// object in a 32-bit long. They carry this cookie instead, which stays valid
// for the life of the process; 0 stands for no editor.
LONG editor_cookie(NativeEditor* editor);
// The editor of a cookie; null for 0 or a cookie never given out.
NativeEditor* editor_from_cookie(LONG cookie);

}  // namespace edbridge
