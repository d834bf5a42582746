#pragma once
// Shared set-up of the online tests: the engine's start-up once, a scratch
// cache folder per test, and helpers to run a stream to its end.
#include "core/memory/EngineString.h"

#include <string>
#include <vector>

namespace webtest
{
void EnsureOnlineEngine();
// A fresh Library folder for the disk cache; the caching manager is rebuilt.
class ScratchCache
{
public:
    ScratchCache();
    ~ScratchCache();
    const std::string& Library() const { return m_Library; }

private:
    std::string m_Library;
};
std::string ReadWholeFile(const std::string& path);
} // namespace webtest
