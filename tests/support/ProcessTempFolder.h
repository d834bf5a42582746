#pragma once
// The test process's own temporary folders (tools/playworld/ProcessTempFolder.h).
#include "tools/playworld/ProcessTempFolder.h"

namespace velto::test
{
using playworld::MakeProcessTempFolder;
} // namespace velto::test
