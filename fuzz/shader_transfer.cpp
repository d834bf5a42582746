// The stored forms of Shader, Material and ScriptMapper read from any bytes
// (seeded by the writer: both byte orders, with and without type trees):
// reading fails cleanly or gives an object that finishes loading and answers
// its lookups. Huge counts, duplicate keys and missing fields included.
#include "core/log/LogAssert.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "fuzz/driver/TransferRead.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>

namespace
{
int Quiet(int, const char*, va_list)
{
    return 0;
}

void Exercise(Object& object)
{
    if (Shader* shader = dynamic_instanceid_cast<Shader>(&object))
    {
        shader->PostLoad(kPostLoadFromFile);
        shader->IsSupported();
        int pass = 0;
        shader->GetShadowCasterPassToUse(0, &pass);
    }
    else if (Material* material = dynamic_instanceid_cast<Material>(&object))
    {
        material->PostLoad(kPostLoadFromFile);
        for (const auto& e : material->GetSavedProperties().m_Floats)
            material->GetFloat(e.first);
        material->GetPassCount();
        material->ComputeCRC();
    }
    else if (ScriptMapper* mapper = dynamic_instanceid_cast<ScriptMapper>(&object))
    {
        for (const auto& e : mapper->GetObjectToName())
            mapper->FindShader(e.second);
        mapper->FindShader("Diffuse");
    }
}

bool IsShaderClass(ClassID id)
{
    return id == kClassShader || id == kClassMaterial || id == kClassScriptMapper;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    SetConsoleHook(&Quiet);
    if (GetShaderKeywordCount() > 100)
    {
        CleanupShaderKeywords();
        InitializeShaderKeywords();
    }
    transfer_read::ReadEachObject(data, size, 8, &IsShaderClass, &Exercise);
    ClearLogMessageOnceSet();
    SetConsoleHook(nullptr);
    return 0;
}
