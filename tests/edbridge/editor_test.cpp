// The editor object: set-up, version, panes, menus and the placeholder plug-in.
#include "support.h"

namespace edbridge_test {
namespace {

using edbridge::MenuCore;

// A counted stand-in for the icon and data objects a plug-in hands over.
struct Counter : IDispatch {
  // Starts at 1 for the test's own hold on the object, so a count of 2 means one reference was
  // taken and kept.
  ULONG refs = 1;
  HRESULT QueryInterface(const void*, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes, because the tests create these objects on the stack.
  ULONG Release() override { return --refs; }
};

TEST(Editor, SetupMakesOneMenuObjectPerEditorMenu) {
  Linked l;
  ASSERT_EQ(l.link(), S_OK);
  EXPECT_EQ(Plain<MenuCore>::alive(), 3);
  LONG count = 0;
  ASSERT_EQ(l.object->get_MenuCount(&count), S_OK);
  EXPECT_EQ(count, 3);
  for (int i = 0; i < 3; i++) {
    MenuCore* m = nullptr;
    ASSERT_EQ(l.object->get_Menu(i, &m), S_OK);
    // Takes over the reference from get_Menu and drops it at the end of each pass; one kept longer
    // would spoil the count of 0 below.
    Ref<MenuCore> menu(m);
    Bstr name;
    ASSERT_EQ(menu->get_Name(name.out()), S_OK);
    EXPECT_EQ(name.latin(), l.editor.menu_names[i]);
  }
  // Releasing the editor object must take its menu and dialog objects with it.
  l.object.reset();
  EXPECT_EQ(Plain<MenuCore>::alive(), 0);
  EXPECT_EQ(Plain<edbridge::DialogsCore>::alive(), 0);
}

TEST(Editor, MenuIndexOutsideTheCreatedMenusIsInvalid) {
  Linked l;
  l.editor.menu_names.assign(35, "M");
  ASSERT_EQ(l.link(), S_OK);
  EXPECT_EQ(Plain<MenuCore>::alive(), 30);  // only the first 30 get objects
  // Menus 30 and 34 exist in the editor but have no object, 35 lies past both, and -1 is below the
  // range.
  for (LONG index : {-1, 30, 34, 35}) {
    SCOPED_TRACE(index);
    // Any non-null address will do here: it is never dereferenced and only shows that the failing
    // call resets the pointer.
    MenuCore* m = reinterpret_cast<MenuCore*>(&l);
    EXPECT_EQ(l.object->get_Menu(index, &m), E_INVALIDARG);
    EXPECT_EQ(m, nullptr);
  }
  MenuCore* m = nullptr;
  ASSERT_EQ(l.object->get_Menu(29, &m), S_OK);
  m->release();
}

TEST(Editor, MenuForwardsToTheEditor) {
  Linked l;
  ASSERT_EQ(l.link(), S_OK);
  MenuCore* m = nullptr;
  ASSERT_EQ(l.object->get_Menu(2, &m), S_OK);
  Ref<MenuCore> menu(m);
  ASSERT_EQ(menu->put_Name(Bstr(u"Tools \u00e9").get()), S_OK);
  // U+00E9 reaches the editor as the single byte 0xE9, so names cross over in Latin-1 and not in
  // UTF-8.
  EXPECT_EQ(l.editor.menu_names[2], "Tools \xe9");
  LONG id = 0;
  ASSERT_EQ(menu->AddMenuItem(Bstr(std::string("Run")).get(), nullptr, &id), S_OK);
  EXPECT_EQ(id, 100);
  ASSERT_EQ(l.editor.items.size(), 1u);
  // The item arrives with the menu's own index, 2, which the caller never passed to AddMenuItem.
  EXPECT_EQ(l.editor.items[0].menu, 2);
  EXPECT_EQ(l.editor.items[0].name, "Run");
  EXPECT_EQ(l.editor.items[0].help, "");  // a null BSTR is an empty text
  ASSERT_EQ(menu->RemoveMenuItem(100), S_OK);
  EXPECT_EQ(l.editor.removed_items, std::vector<int>{100});
  EXPECT_TRUE(l.editor.notifications.empty());
}

TEST(Editor, VersionAndNullTextsFromTheEditor) {
  Linked l;
  ASSERT_EQ(l.link(), S_OK);
  Bstr v;
  ASSERT_EQ(l.object->get_Version(v.out()), S_OK);
  EXPECT_EQ(v.latin(), "2.61.714");
  // The editor now returns null for its texts, and callers must still get a real BSTR of length 0
  // instead of a null one.
  l.editor.null_texts = true;
  ASSERT_EQ(l.object->get_Version(v.out()), S_OK);
  ASSERT_NE(v.get(), nullptr);
  EXPECT_EQ(SysStringLen(v.get()), 0u);
  MenuCore* m = nullptr;
  ASSERT_EQ(l.object->get_Menu(0, &m), S_OK);
  Ref<MenuCore> menu(m);
  ASSERT_EQ(menu->get_Name(v.out()), S_OK);
  EXPECT_EQ(SysStringLen(v.get()), 0u);
}

TEST(Editor, AddEditorPaneKeepsAReferenceToTheDataObject) {
  Linked l;
  ASSERT_EQ(l.link(), S_OK);
  Counter icon, data;
  IDispatch* icon_p = &icon;
  IDispatch* data_p = &data;
  LONG handle = 0;
  ASSERT_EQ(l.object->AddEditorPane(Bstr(std::string("My.Pane")).get(), Bstr(std::string("Pane")).get(), &icon_p,
                                    &data_p, &handle),
            S_OK);
  EXPECT_EQ(handle, 41);
  // The pane keeps one reference to the data object, raising it from 1 to 2, while the icon's
  // count ends where it began.
  EXPECT_EQ(data.refs, 2u);
  EXPECT_EQ(icon.refs, 1u);
  ASSERT_EQ(l.editor.panes.size(), 1u);
  EXPECT_EQ(l.editor.panes[0].prog_id, "My.Pane");
  EXPECT_EQ(l.editor.panes[0].name, "Pane");
  EXPECT_EQ(l.editor.panes[0].icon, &icon);
  EXPECT_EQ(l.editor.panes[0].data, &data);

  // Null object pointers and null names are no objects and empty names.
  IDispatch* none = nullptr;
  // Covers both forms of "no object": a null IDispatch** for the icon and a pointer to a null
  // IDispatch* for the data.
  ASSERT_EQ(l.object->AddEditorPane(nullptr, nullptr, nullptr, &none, &handle), S_OK);
  EXPECT_EQ(handle, 42);
  EXPECT_EQ(l.editor.panes[1].icon, nullptr);
  EXPECT_EQ(l.editor.panes[1].data, nullptr);
  EXPECT_EQ(l.editor.panes[1].prog_id, "");
  ASSERT_EQ(l.object->RemoveEditorPane(41), S_OK);
  EXPECT_EQ(l.editor.removed_panes, std::vector<int>{41});
}

TEST(Editor, UnlinkedObjectsAnswerUnexpected) {
  PlainMaker maker;
  // Created directly and never set up, so it has no editor to forward to.
  Ref<edbridge::EditorCore> editor(new Plain<edbridge::EditorCore>(maker));
  Bstr s;
  LONG n = 9;
  MenuCore* m = nullptr;
  edbridge::DialogsCore* d = nullptr;
  EXPECT_EQ(editor->get_Version(s.out()), E_UNEXPECTED);
  EXPECT_EQ(editor->get_MenuCount(&n), E_UNEXPECTED);
  EXPECT_EQ(editor->get_Menu(0, &m), E_UNEXPECTED);
  EXPECT_EQ(editor->get_Dialogs(&d), E_UNEXPECTED);
  EXPECT_EQ(editor->AddEditorPane(nullptr, nullptr, nullptr, nullptr, &n), E_UNEXPECTED);
  EXPECT_EQ(editor->RemoveEditorPane(1), E_UNEXPECTED);
  EXPECT_EQ(editor->_setup(nullptr), E_POINTER);
  // No failing call, get_MenuCount and AddEditorPane included, has written to n.
  EXPECT_EQ(n, 9);

  Ref<MenuCore> menu(new Plain<MenuCore>());
  EXPECT_EQ(menu->get_Name(s.out()), E_UNEXPECTED);
  EXPECT_EQ(menu->put_Name(nullptr), E_UNEXPECTED);
  EXPECT_EQ(menu->AddMenuItem(nullptr, nullptr, &n), E_UNEXPECTED);
  EXPECT_EQ(menu->RemoveMenuItem(1), E_UNEXPECTED);
  // A cookie that was never given out names no editor.
  EXPECT_EQ(menu->_comms(1, 0x7654321), E_INVALIDARG);
  EXPECT_EQ(menu->_comms(7, 1), S_OK);
}

TEST(Editor, CreationFailureInSetupIsFailButLeavesTheEditorUsable) {
  struct Case {
    int menus_left, dialogs_left;
    // In the first case the second menu fails after one was made, so one stays alive; in the
    // second all three menus are made and the dialogs object fails.
    int menus_alive;
  } cases[] = {{1, 1, 1}, {3, 0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menus_left);
    Linked l;
    l.maker.menus_left = c.menus_left;
    l.maker.dialogs_left = c.dialogs_left;
    EXPECT_EQ(l.link(), E_FAIL);
    EXPECT_EQ(Plain<MenuCore>::alive(), c.menus_alive);
    Bstr v;
    EXPECT_EQ(l.object->get_Version(v.out()), S_OK);
    edbridge::DialogsCore* d = nullptr;
    // The dialogs object is absent in both cases, even in the first, where the maker could still
    // have made one.
    EXPECT_EQ(l.object->get_Dialogs(&d), E_UNEXPECTED);
  }
  // Each pass destroys its Linked, so the menus left from a partial set-up are released too.
  EXPECT_EQ(Plain<MenuCore>::alive(), 0);
}

TEST(Editor, SecondSetupReplacesTheObjects) {
  Linked l;
  ASSERT_EQ(l.link(), S_OK);
  // With one menu left, the second set-up must drop the three old objects: a total of 1, where
  // keeping them would give 4.
  l.editor.menu_names.resize(1);
  ASSERT_EQ(l.link(), S_OK);
  EXPECT_EQ(Plain<MenuCore>::alive(), 1);
  EXPECT_EQ(Plain<edbridge::DialogsCore>::alive(), 1);
}

TEST(Plugin, EveryMethodSucceedsAndLeavesItsOutputAlone) {
  Plain<edbridge::PluginCore> plugin;
  // The plug-in's address serves as a recognisable non-null value; it is compared but never read
  // as a string.
  BSTR marker = reinterpret_cast<BSTR>(&plugin);
  BSTR s = marker;
  // Neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a write of either would show.
  VARIANT_BOOL b = 3;
  EXPECT_EQ(plugin.GetPluginName(&s), S_OK);
  EXPECT_EQ(plugin.EnablePlugin(nullptr, &b), S_OK);
  EXPECT_EQ(plugin.DisablePlugin(), S_OK);
  EXPECT_EQ(plugin.PluginProperties(0), S_OK);
  EXPECT_EQ(plugin.GetRequiredQAVVersion(&s), S_OK);
  EXPECT_EQ(plugin.OnCommandEvent(5), S_OK);
  EXPECT_EQ(plugin.OnSaveGame(), S_OK);
  EXPECT_EQ(plugin.OnLoadGame(), S_OK);
  EXPECT_EQ(s, marker);
  EXPECT_EQ(b, 3);
}

}  // namespace
}  // namespace edbridge_test
