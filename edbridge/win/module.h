// The module's shared state: its lock count, its path, the type library that
// serves IDispatch, and the object map of the five classes.
#pragma once

#include "edbridge/core/objects.h"
#include "interfaces.h"

namespace edbridge {

void module_lock();
void module_unlock();
LONG module_lock_count();

// The module's full path, as the registry scripts' %MODULE%.
const wchar_t* module_path();

// The type information of one of the five interfaces (a new reference).
HRESULT module_type_info(REFIID iid, ITypeInfo** out);

// One class of the object map.
struct ClassEntry {
  const CLSID* clsid;
  const char* name;     // "QAVPlugin", ...
  int registry_script;  // resource id of its registry script
  HRESULT (*create)(REFIID iid, void** out);
};
extern const ClassEntry kObjectMap[5];

// Makes the child objects through the class objects of the object map.
ObjectMaker& module_object_maker();

// Applies a class's registry script ("UpdateRegistry").
HRESULT update_registry(const ClassEntry& entry, bool do_register);

}  // namespace edbridge
