#pragma once
// The process-wide copy-and-paste text of the immediate-mode GUI (main thread).
#include <string_view>

#include "Runtime/core/memory/EngineString.h"

EngineString GetSystemCopyBuffer();
void SetSystemCopyBuffer(std::string_view text);
