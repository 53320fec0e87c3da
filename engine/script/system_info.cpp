/*
 * Binds the system record's reference to its fixed script-memory address.
 */
#include "script/system_info.h"

namespace script {

SystemInfo& system_info = *place_script_record<SystemInfo>(kSystemRecordAddress);

}  // namespace script
