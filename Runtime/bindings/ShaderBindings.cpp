// VeltoEngine.Shader: the native side of its internal calls.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"

#include <string>

namespace
{
ScriptingObjectPtr Shader_CUSTOM_Find(ICallString name)
{
    ScriptMapper* mapper = GetScriptMapper();
    // Without a mapper there is nothing to search, so managed code gets null instead of an
    // exception.
    if (mapper == nullptr)
        return nullptr;
    return GetOrCreateScriptingObject(mapper->FindShader(std::string(name.ToUTF8().c_str())));
}

ScriptingBool Shader_Get_Custom_PropIsSupported(ScriptingObjectPtr self)
{
    return ResolveSelf<Shader>(self)->IsSupported() ? 1 : 0;
}

int32_t Shader_CUSTOM_PropertyToID(ICallString name)
{
    // The string is handed on as it came, unlike in Find, which makes a UTF-8 copy first.
    return PropertyNameToID(name);
}
} // namespace

void RegisterShaderBindings()
{
    // Static, so the address passed on below stays valid after this function returns. A name has
    // the form Namespace.Class::Method and must match the managed declaration exactly.
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Shader::Find", &Shader_CUSTOM_Find},
        {"VeltoEngine.Shader::get_isSupported", &Shader_Get_Custom_PropIsSupported},
        {"VeltoEngine.Shader::PropertyToID", &Shader_CUSTOM_PropertyToID},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
