// The registrar: applies a class's registry script (resource type
// "REGISTRY") to the registry, to register or to unregister.
//
// A script names the root HKCR and nests keys in braces:
//   HKCR
//   {
//     NoRemove CLSID
//     {
//       ForceRemove {...} = s 'Some Class'
//       {
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'both'
//         }
//       }
//     }
//   }
// A key may carry a default value (= s '...') and named values (val N = s
// '...'). Registering creates every key and value; ForceRemove first removes
// the key's old tree. Unregistering removes every key whole, except NoRemove
// keys, which stay and are walked into. Quoted texts double a quote to hold
// one; %NAME% is replaced by a variable and %% is a percent sign.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "com_types.h"

namespace edbridge {

// Where the scripts land; paths are below HKEY_CLASSES_ROOT, "\"-separated.
class RegistrySink {
 public:
  virtual bool create_key(const std::string& path) = 0;
  // An empty name is the key's default value.
  virtual bool set_value(const std::string& path, const std::string& name, const std::string& value) = 0;
  // Removes the key and everything below it; a missing key is no failure.
  virtual bool delete_tree(const std::string& path) = 0;

 protected:
  ~RegistrySink() = default;
};

using RegistryVariables = std::vector<std::pair<std::string, std::string>>;

// The whole script is checked before anything is written. E_INVALIDARG for a
// script that does not parse (its reason in *error when given), E_FAIL when
// the sink refuses a change.
HRESULT apply_registry_script(const std::string& script, const RegistryVariables& variables, bool do_register,
                              RegistrySink& sink, std::string* error = nullptr);

}  // namespace edbridge
