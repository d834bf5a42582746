// LayerMask: layer names from the tag manager.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/TagManager.h"

namespace
{
// Before the global managers are loaded there are no names: layers in range
// are unnamed and the range error is still reported.
ScriptingStringPtr LayerMask_CUSTOM_LayerToName(int32_t layer)
{
    if (const TagManager* tags = GetTagManagerPtr())
        return NewScriptingString(tags->LayerToString(layer).c_str());
    VELTO_FAIL_IF_V(layer < 0 || layer >= 32, "Layer index out of bounds", NewScriptingString(""));
    return NewScriptingString("");
}

int32_t LayerMask_CUSTOM_NameToLayer(ICallString name)
{
    const TagManager* tags = GetTagManagerPtr();
    if (tags == nullptr || name.IsNull())
        return -1;
    const EngineString text = name.ToUTF8();
    return tags->StringToLayer(std::string_view(text.data(), text.size()));
}
} // namespace

void RegisterLayerMaskBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.LayerMask::LayerToName", &LayerMask_CUSTOM_LayerToName},
        {"VeltoEngine.LayerMask::NameToLayer", &LayerMask_CUSTOM_NameToLayer},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
