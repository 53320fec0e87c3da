// The five dual interfaces as C++ classes, in the slot order of the type
// library: IDispatch's seven slots first, then the members as listed there.
// The wine tests compare these slots with the registered type library.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include "guids.h"

#undef LoadString

// Declared ahead because methods refer to interfaces defined further down, such as EnablePlugin,
// which takes an ITheVAVIzavor pointer.
struct ITheVAVIzavor;
struct IVAVIzavorMenu;
struct IQAVDialogs;
struct IQAVDialogTopic;

// The order of declaration fixes the binary layout: with IDispatch in slots 0 to 6, GetPluginName
// is slot 7 and OnLoadGame slot 14. Inserting, removing or moving a member shifts the ones behind
// it and breaks callers built against the old order.
struct IQAVPlugin : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE GetPluginName(BSTR* sName) = 0;
  virtual HRESULT STDMETHODCALLTYPE EnablePlugin(ITheVAVIzavor* pEditor, VARIANT_BOOL* pSuccess) = 0;
  virtual HRESULT STDMETHODCALLTYPE DisablePlugin() = 0;
  virtual HRESULT STDMETHODCALLTYPE PluginProperties(long pHwndParentWin) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRequiredQAVVersion(BSTR* pVersion) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnCommandEvent(long pEventID) = 0;
  virtual HRESULT STDMETHODCALLTYPE OnSaveGame() = 0;
  virtual HRESULT STDMETHODCALLTYPE OnLoadGame() = 0;
};

struct ITheVAVIzavor : IDispatch {
  // LinkEditorInterface passes the native editor's address here, cast to char*.
  virtual HRESULT STDMETHODCALLTYPE _setup(char* tpt) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Version(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddEditorPane(BSTR sProgID, BSTR sPaneName, IDispatch** icon, IDispatch** pData,
                                                  long* iHandle) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveEditorPane(long iHandle) = 0;
  // By COM's rules an interface pointer returned through an out parameter carries a reference that
  // the caller releases, and a returned BSTR is the caller's to free.
  virtual HRESULT STDMETHODCALLTYPE get_Menu(long index, IVAVIzavorMenu** pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MenuCount(long* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Dialogs(IQAVDialogs** pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveInt(long numberToWrite) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveString(BSTR stringToWrite) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadInt(long* pLoadedInt) = 0;
  // The Windows headers define a macro of this name, which would turn the member into LoadStringA
  // or LoadStringW; hence the #undef above.
  virtual HRESULT STDMETHODCALLTYPE LoadString(BSTR* pLoadedString) = 0;
};

struct IVAVIzavorMenu : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE _comms(long purpose, long data) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Name(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddMenuItem(BSTR Name, BSTR helpString, long* pID) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveMenuItem(long pItemID) = 0;
};

// Here _init is in slot 8, behind get_TopicCount, whereas the topic interface has its _init in
// slot 7. The difference is part of the layout and must stay.
struct IQAVDialogs : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE get_TopicCount(long* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE _init(long eref) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Topic(long topicIndex, IQAVDialogTopic** pVal) = 0;
  // Whether the scripts compiled is reported through success, separately from the HRESULT, which
  // tells how the call itself went.
  virtual HRESULT STDMETHODCALLTYPE CompileAll(long* pRetTopicNumber, long* pRetLineNumber, BSTR* pRetErrorMsg,
                                               VARIANT_BOOL* success) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteAll() = 0;
  virtual HRESULT STDMETHODCALLTYPE NewTopic(IQAVDialogTopic** pRetVal) = 0;
};

struct IQAVDialogTopic : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE _init(long val, long theid) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_OptionCount(long* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_OptionText(long optionIndex, BSTR* pVal) = 0;
  // A get_ and put_ pair forms one automation property but takes two slots; the option index is
  // the property's argument and comes before the value.
  virtual HRESULT STDMETHODCALLTYPE put_OptionText(long optionIndex, BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Script(BSTR* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Script(BSTR newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TextParser(VARIANT_BOOL* pVal) = 0;
  // A VARIANT_BOOL is 16 bits wide with VARIANT_TRUE equal to -1, so it should not be compared
  // with 1 or TRUE.
  virtual HRESULT STDMETHODCALLTYPE put_TextParser(VARIANT_BOOL newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_OptionShowAtStart(long optionIndex, VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_OptionShowAtStart(long optionIndex, VARIANT_BOOL newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_OptionSay(long optionIndex, VARIANT_BOOL* pVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_OptionSay(long optionIndex, VARIANT_BOOL newVal) = 0;
  virtual HRESULT STDMETHODCALLTYPE NewOption(BSTR pOptionText, long* pVal) = 0;
};

// The editor's native object hands its automation object over through this
// export: a new TheVAVIzavor linked to `native`, or null.
extern "C" ITheVAVIzavor* __stdcall LinkEditorInterface(void* native);
