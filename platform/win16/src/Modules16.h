#pragma once

#include <string>
#include <utility>
#include <vector>

#include "win16/Modules.h"

namespace win16::detail {

HINSTANCE programModule();
// KERNEL's exports as they are now (the thunks come and go with their switch).
std::vector<std::pair<std::string, FARPROC>> kernelExports();

}  // namespace win16::detail
