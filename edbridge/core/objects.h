// The logic of the automation objects: the editor object with its menus and
// plug-in data stream, the plug-in placeholder, and the dialog topic objects
// that edit the editor's DialogTopic records in place. Each method keeps the
// signature of its automation member; the Windows classes forward to them.
#pragma once

#include <vector>

#include "com_types.h"
#include "native_editor.h"

namespace edbridge {

// The editor object has room for this many menu objects; menus beyond them
// get none.
constexpr int kMaxMenus = 30;
// Plug-in data stream strings hold at most this many bytes.
constexpr LONG kMaxStreamString = 32767;
// Option texts keep at most this many characters before their terminator.
constexpr int kMaxOptionText = data::kDialogOptionTextLength - 1;

class Counted {
 public:
  virtual ULONG add_ref() = 0;
  virtual ULONG release() = 0;

 protected:
  virtual ~Counted() = default;
};

class MenuCore;
class DialogsCore;
class TopicCore;

// Makes the child objects through the module's class objects. A made object
// carries one reference for the caller.
class ObjectMaker {
 public:
  virtual HRESULT make_menu(MenuCore** out) = 0;
  virtual HRESULT make_dialogs(DialogsCore** out) = 0;
  virtual HRESULT make_topic(TopicCore** out) = 0;

 protected:
  ~ObjectMaker() = default;
};

// The registered placeholder of the plug-in interface: every method succeeds
// and sets nothing.
class PluginCore : public Counted {
 public:
  HRESULT GetPluginName(BSTR*) { return S_OK; }
  HRESULT EnablePlugin(void*, VARIANT_BOOL*) { return S_OK; }
  HRESULT DisablePlugin() { return S_OK; }
  HRESULT PluginProperties(LONG) { return S_OK; }
  HRESULT GetRequiredQAVVersion(BSTR*) { return S_OK; }
  HRESULT OnCommandEvent(LONG) { return S_OK; }
  HRESULT OnSaveGame() { return S_OK; }
  HRESULT OnLoadGame() { return S_OK; }
};

class MenuCore : public Counted {
 public:
  HRESULT _comms(LONG purpose, LONG data);
  HRESULT get_Name(BSTR* out);
  HRESULT put_Name(BSTR name);
  HRESULT AddMenuItem(BSTR name, BSTR help_text, LONG* id);
  HRESULT RemoveMenuItem(LONG id);

 private:
  int index_ = 0;
  NativeEditor* native_ = nullptr;
};

class EditorCore : public Counted {
 public:
  explicit EditorCore(ObjectMaker& maker) : maker_(maker) {}
  ~EditorCore() override;

  HRESULT _setup(char* native);
  HRESULT get_Version(BSTR* out);
  HRESULT AddEditorPane(BSTR prog_id, BSTR pane_name, IDispatch** icon, IDispatch** data, LONG* handle);
  HRESULT RemoveEditorPane(LONG handle);
  HRESULT get_Menu(LONG index, MenuCore** out);
  HRESULT get_MenuCount(LONG* out);
  HRESULT get_Dialogs(DialogsCore** out);
  HRESULT SaveInt(LONG number);
  HRESULT SaveString(BSTR text);
  HRESULT LoadInt(LONG* out);
  HRESULT LoadString(BSTR* out);

 private:
  void release_children();

  ObjectMaker& maker_;
  NativeEditor* native_ = nullptr;
  int menus_made_ = 0;
  MenuCore* menus_[kMaxMenus] = {};
  DialogsCore* dialogs_ = nullptr;
};

class DialogsCore : public Counted {
 public:
  explicit DialogsCore(ObjectMaker& maker) : maker_(maker) {}
  ~DialogsCore() override;

  HRESULT get_TopicCount(LONG* out);
  HRESULT _init(LONG editor);
  HRESULT get_Topic(LONG index, TopicCore** out);
  HRESULT CompileAll(LONG* topic, LONG* line, BSTR* message, VARIANT_BOOL* success);
  HRESULT DeleteAll();
  HRESULT NewTopic(TopicCore** out);

 private:
  // Creates topic objects up to the editor's count; the cache only grows.
  HRESULT refresh(int* count);

  ObjectMaker& maker_;
  NativeEditor* native_ = nullptr;
  std::vector<TopicCore*> topics_;
};

// One topic. Every call fetches the record afresh, after checking the index
// against the editor's current topic count.
class TopicCore : public Counted {
 public:
  HRESULT _init(LONG what, LONG value);
  HRESULT get_OptionCount(LONG* out);
  HRESULT get_OptionText(LONG option, BSTR* out);
  HRESULT put_OptionText(LONG option, BSTR text);
  HRESULT get_Script(BSTR* out);
  HRESULT put_Script(BSTR text);
  HRESULT get_TextParser(VARIANT_BOOL* out);
  HRESULT put_TextParser(VARIANT_BOOL value);
  HRESULT get_OptionShowAtStart(LONG option, VARIANT_BOOL* out);
  HRESULT put_OptionShowAtStart(LONG option, VARIANT_BOOL value);
  HRESULT get_OptionSay(LONG option, VARIANT_BOOL* out);
  HRESULT put_OptionSay(LONG option, VARIANT_BOOL value);
  HRESULT NewOption(BSTR text, LONG* out);

 private:
  HRESULT record(data::DialogTopic** out);
  HRESULT option_flags(LONG option, int32_t** out);
  void notify();

  int index_ = 0;
  NativeEditor* native_ = nullptr;
};

}  // namespace edbridge
