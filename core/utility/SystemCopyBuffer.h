#pragma once
// The process-wide copy-and-paste text of the immediate-mode GUI (main thread).
#include "core/memory/EngineString.h"

#include <string_view>

EngineString GetSystemCopyBuffer();
void SetSystemCopyBuffer(std::string_view text);
