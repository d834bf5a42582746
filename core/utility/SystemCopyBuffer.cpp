#include "core/utility/SystemCopyBuffer.h"

namespace
{
// Built on first use so that static initialisers may already use it.
EngineString& CopyBuffer()
{
    static EngineString buffer;
    return buffer;
}
} // namespace

EngineString GetSystemCopyBuffer()
{
    return CopyBuffer();
}

void SetSystemCopyBuffer(std::string_view text)
{
    CopyBuffer().assign(text.data(), text.size());
}
