// The five classes made by ProgID through CoCreateInstance, and every member
// called early-bound on objects linked to a fake editor.
#include <cstring>

#include "support.h"

namespace edbridge_wine {
namespace {

// T may be a base of the interface named by iid: the first test stores every class's own interface
// in a Com<IUnknown>, which works because each COM interface begins with IUnknown's methods. The
// ProgID is looked up in the registry, so the module must be registered before the run.
template <class T>
void create(const wchar_t* prog_id, const IID& iid, Com<T>* out) {
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(prog_id, &clsid), S_OK);
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, out->void_out()), S_OK);
  ASSERT_NE(out->get(), nullptr);
}

TEST(Objects, EachClassAnswersItsInterfacesAndErrorInfo) {
  struct Case {
    const wchar_t* prog_id;
    // ProgIDs with and without the trailing .1 are mixed, so both registered forms get looked up.
    const IID* iid;
  } cases[] = {{L"Edbridge.QAVPlugin", &edbridge::kIidPlugin},
               {L"Edbridge.TheVAVIzavor.1", &edbridge::kIidEditor},
               {L"Edbridge.VAVIzavorMenu", &edbridge::kIidMenu},
               {L"Edbridge.QAVDialogs.1", &edbridge::kIidDialogs},
               {L"Edbridge.QAVDialogTopic", &edbridge::kIidTopic}};
  for (const Case& c : cases) {
    // Names the class in a failure message, since the same checks run for five of them.
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.prog_id)));
    Com<IUnknown> object;
    create(c.prog_id, *c.iid, &object);
    Com<IDispatch> dispatch;
    EXPECT_EQ(object->QueryInterface(IID_IDispatch, dispatch.void_out()), S_OK);
    Com<ISupportErrorInfo> errors;
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, errors.void_out()), S_OK);
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(*c.iid), S_OK);
    // The object does implement IDispatch, but it promises error information for its own interface
    // alone.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    Com<IUnknown> other;
    // IClassFactory belongs to the class object that made this instance, so the instance has to
    // refuse it.
    EXPECT_EQ(object->QueryInterface(IID_IClassFactory, other.void_out()), E_NOINTERFACE);
    UINT count = 0;
    EXPECT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
  }
}

TEST(Objects, ObjectsMadeByProgIdBeforeLinkingAnswerUnexpected) {
  Com<ITheVAVIzavor> editor;
  create(L"Edbridge.TheVAVIzavor", edbridge::kIidEditor, &editor);
  Bstr s;
  // A marker: the three count getters below all receive it, and finding 7 at the end shows that a
  // failing getter leaves its output untouched.
  long n = 7;
  EXPECT_EQ(editor->get_Version(s.out()), E_UNEXPECTED);
  EXPECT_EQ(editor->SaveInt(1), E_UNEXPECTED);
  EXPECT_EQ(editor->get_MenuCount(&n), E_UNEXPECTED);
  Com<IQAVDialogs> dialogs;
  create(L"Edbridge.QAVDialogs", edbridge::kIidDialogs, &dialogs);
  EXPECT_EQ(dialogs->get_TopicCount(&n), E_UNEXPECTED);
  Com<IQAVDialogTopic> topic;
  create(L"Edbridge.QAVDialogTopic", edbridge::kIidTopic, &topic);
  EXPECT_EQ(topic->get_OptionCount(&n), E_UNEXPECTED);
  Com<IVAVIzavorMenu> menu;
  create(L"Edbridge.VAVIzavorMenu", edbridge::kIidMenu, &menu);
  EXPECT_EQ(menu->get_Name(s.out()), E_UNEXPECTED);
  EXPECT_EQ(n, 7);
}

TEST(Objects, PluginMethodsSucceedAndLeaveOutputsAlone) {
  Com<IQAVPlugin> plugin;
  create(L"Edbridge.QAVPlugin.1", edbridge::kIidPlugin, &plugin);
  // An address that is no string at all. It is only compared, so s is a raw BSTR that nothing will
  // free. In the same way 3 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a write of
  // either value would show.
  BSTR marker = reinterpret_cast<BSTR>(&plugin);
  BSTR s = marker;
  VARIANT_BOOL b = 3;
  EXPECT_EQ(plugin->GetPluginName(&s), S_OK);
  EXPECT_EQ(plugin->EnablePlugin(nullptr, &b), S_OK);
  EXPECT_EQ(plugin->DisablePlugin(), S_OK);
  EXPECT_EQ(plugin->PluginProperties(0), S_OK);
  EXPECT_EQ(plugin->GetRequiredQAVVersion(&s), S_OK);
  EXPECT_EQ(plugin->OnCommandEvent(3), S_OK);
  EXPECT_EQ(plugin->OnSaveGame(), S_OK);
  EXPECT_EQ(plugin->OnLoadGame(), S_OK);
  EXPECT_EQ(s, marker);
  EXPECT_EQ(b, 3);
}

TEST(Objects, ModuleStaysLoadedWhileALinkedEditorLives) {
  // Holds only if no earlier test has left an object alive, because every living object keeps a
  // lock on the module.
  EXPECT_EQ(can_unload(), S_OK);
  {
    // Constructing the editor object takes the module lock, and its destructor gives it back at
    // the closing brace.
    Linked l;
    ASSERT_NE(l.object.get(), nullptr);
    EXPECT_EQ(can_unload(), S_FALSE);
  }
  EXPECT_EQ(can_unload(), S_OK);
}

TEST(Linked, EditorMembers) {
  Linked l;
  Bstr s;
  ASSERT_EQ(l.object->get_Version(s.out()), S_OK);
  EXPECT_EQ(s.text(), L"2.61.714");
  long n = 0;
  ASSERT_EQ(l.object->get_MenuCount(&n), S_OK);
  EXPECT_EQ(n, 3);
  IDispatch* data = nullptr;
  Com<IQAVPlugin> plugin;
  create(L"Edbridge.QAVPlugin", edbridge::kIidPlugin, &plugin);
  data = plugin.get();
  // The Bstr temporaries last until the end of this full expression, long enough for the call to
  // read them.
  ASSERT_EQ(l.object->AddEditorPane(Bstr(L"My.Pane").get(), Bstr(L"Pane").get(), nullptr, &data, &n), S_OK);
  EXPECT_EQ(n, 41);
  ASSERT_EQ(l.editor.panes.size(), 1u);
  EXPECT_EQ(l.editor.panes[0].prog_id, "My.Pane");
  EXPECT_EQ(l.editor.panes[0].data, data);
  // The fake does not give this reference back. Without the release the plugin object would
  // outlive the test and hold its module lock, and can_unload would no longer answer S_OK.
  data->Release();  // the reference the editor keeps
  ASSERT_EQ(l.object->RemoveEditorPane(41), S_OK);
  EXPECT_EQ(l.editor.removed_panes.size(), 1u);

  Com<IVAVIzavorMenu> menu;
  // Called early-bound, the core's own code is visible; through Invoke the same index yields
  // DISP_E_EXCEPTION. The holder is null afterwards because get_Menu writes null when the core
  // supplies no menu.
  EXPECT_EQ(l.object->get_Menu(3, menu.out()), E_INVALIDARG);
  EXPECT_EQ(menu.get(), nullptr);
  EXPECT_EQ(l.object->get_Menu(-1, menu.out()), E_INVALIDARG);
  ASSERT_EQ(l.object->get_Menu(1, menu.out()), S_OK);
  ASSERT_EQ(menu->get_Name(s.out()), S_OK);
  EXPECT_EQ(s.text(), L"Edit");
  ASSERT_EQ(menu->put_Name(Bstr(L"Change").get()), S_OK);
  EXPECT_EQ(l.editor.menu_names[1], "Change");
  ASSERT_EQ(menu->AddMenuItem(Bstr(L"Go").get(), Bstr(L"Goes").get(), &n), S_OK);
  EXPECT_EQ(n, 100);
  EXPECT_EQ(l.editor.items[0].help, "Goes");
  ASSERT_EQ(menu->RemoveMenuItem(100), S_OK);
  EXPECT_EQ(l.editor.removed_items.size(), 1u);
}

TEST(Linked, DataStreamRoundTrip) {
  Linked l;
  // Longer than the stream format accepts, to show where SaveString cuts.
  std::wstring long_text(40000, L'z');
  ASSERT_EQ(l.object->SaveInt(-5), S_OK);
  ASSERT_EQ(l.object->SaveString(Bstr(L"caf\u00e9").get()), S_OK);
  ASSERT_EQ(l.object->SaveString(nullptr), S_OK);
  ASSERT_EQ(l.object->SaveString(Bstr(long_text.c_str()).get()), S_OK);
  // In order: 4 bytes for the integer, 4 for a length and 4 for the text with its accented letter
  // as one byte, 4 for the null string's zero length, then 4 and the 32767 characters that are
  // kept, together 32787.
  EXPECT_EQ(l.editor.stream.size(), 4u + 4 + 4 + 4 + 4 + 32767);
  long n = 0;
  Bstr s;
  ASSERT_EQ(l.object->LoadInt(&n), S_OK);
  EXPECT_EQ(n, -5);
  ASSERT_EQ(l.object->LoadString(s.out()), S_OK);
  EXPECT_EQ(s.text(), L"caf\u00e9");
  // A null string comes back as an empty one; the stream stores just a length and cannot tell them
  // apart.
  ASSERT_EQ(l.object->LoadString(s.out()), S_OK);
  EXPECT_EQ(s.text(), L"");
  ASSERT_EQ(l.object->LoadString(s.out()), S_OK);
  EXPECT_EQ(s.text(), long_text.substr(0, 32767));
  // As a signed 32-bit length these bytes read as -1, which is refused. The output is null after
  // the failure, so the text loaded before does not linger in s.
  l.editor.stream = {0xFF, 0xFF, 0xFF, 0xFF};
  l.editor.read_pos = 0;
  EXPECT_EQ(l.object->LoadString(s.out()), E_FAIL);
  EXPECT_EQ(s.get(), nullptr);
}

TEST(Linked, DialogTopicMembers) {
  Linked l;
  Com<IQAVDialogs> dialogs;
  ASSERT_EQ(l.object->get_Dialogs(dialogs.out()), S_OK);
  long n = 0;
  ASSERT_EQ(dialogs->get_TopicCount(&n), S_OK);
  EXPECT_EQ(n, 2);
  Com<IQAVDialogTopic> topic;
  EXPECT_EQ(dialogs->get_Topic(2, topic.out()), E_INVALIDARG);
  ASSERT_EQ(dialogs->get_Topic(1, topic.out()), S_OK);
  // Points into the fake's list of topics, so it is not used again once NewTopic and DeleteAll
  // change that list.
  data::DialogTopic& record = l.editor.topics[1];
  ASSERT_EQ(topic->get_OptionCount(&n), S_OK);
  EXPECT_EQ(n, 3);
  Bstr s;
  ASSERT_EQ(topic->get_OptionText(3, s.out()), S_OK);
  EXPECT_EQ(s.text(), L"Option 3");
  // Of 200 characters 149 are stored, followed by the terminator; the call still reports success.
  ASSERT_EQ(topic->put_OptionText(1, Bstr(std::wstring(200, L'w').c_str()).get()), S_OK);
  EXPECT_EQ(std::strlen(record.option_names[0]), 149u);
  EXPECT_EQ(topic->get_OptionText(4, s.out()), E_INVALIDARG);
  ASSERT_EQ(topic->put_Script(Bstr(L"return").get()), S_OK);
  ASSERT_EQ(topic->get_Script(s.out()), S_OK);
  EXPECT_EQ(s.text(), L"return");
  VARIANT_BOOL b = 0;
  ASSERT_EQ(topic->put_TextParser(VARIANT_TRUE), S_OK);
  EXPECT_EQ(record.topic_flags, 1);
  ASSERT_EQ(topic->get_TextParser(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  // Clearing the start flag brings option 2's flags to 0, and OptionSay set to false then raises
  // them to 4. The getter answers VARIANT_FALSE while that bit is set.
  ASSERT_EQ(topic->put_OptionShowAtStart(2, VARIANT_FALSE), S_OK);
  EXPECT_EQ(record.option_flags[1], 0);
  ASSERT_EQ(topic->get_OptionShowAtStart(2, &b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  ASSERT_EQ(topic->put_OptionSay(2, VARIANT_FALSE), S_OK);
  EXPECT_EQ(record.option_flags[1], 4);
  ASSERT_EQ(topic->get_OptionSay(2, &b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  ASSERT_EQ(topic->NewOption(Bstr(L"Bye").get(), &n), S_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(record.option_count, 4);
  EXPECT_EQ(std::string(record.option_names[3]), "Bye");
  EXPECT_EQ(l.editor.notifications.size(), 5u);

  long topic_number = 9, line = 9;
  // The fake's compile result is left at its default here, which counts as success: the flag is
  // VARIANT_TRUE and the message still holds a text instead of null.
  ASSERT_EQ(dialogs->CompileAll(&topic_number, &line, s.out(), &b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  EXPECT_EQ(s.text(), L"No error");
  Com<IQAVDialogTopic> added;
  ASSERT_EQ(dialogs->NewTopic(added.out()), S_OK);
  ASSERT_NE(added.get(), nullptr);
  ASSERT_EQ(dialogs->DeleteAll(), S_OK);
  // The topic object outlives the record it stood for. It still has its editor, so the answer is
  // E_INVALIDARG for a topic that no longer exists, not the E_UNEXPECTED of an object that was
  // never linked.
  EXPECT_EQ(topic->get_OptionCount(&n), E_INVALIDARG);
}

}  // namespace
}  // namespace edbridge_wine
