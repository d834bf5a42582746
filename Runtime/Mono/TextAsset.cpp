#include "Runtime/Mono/TextAsset.h"

const EngineString& TextAsset::GetDefinedName() const
{
    // One for the process, made on first use.
    static const EngineString empty;
    return empty;
}
