#include "tools/databuild/ImageEffectContent.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/core/memory/EngineString.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/shaders/Shader.h"
#include "tools/databuild/SampleContent.h"
#include "tools/databuild/ShaderContent.h"

#include <cstring>

namespace databuild
{
namespace
{
std::vector<ImageEffectShaderRow>& Rows()
{
    // One row per shader field, grouped by effect:
    //   {"SepiaToneEffect", "shader", "ImageEffects-SepiaTone.shader"},
    static std::vector<ImageEffectShaderRow> rows = {
        {"BloomOptimizedEffect", "bloomShader", "ImageEffects-FastBloom.shader"},
        {"BlurOptimizedEffect", "blurShader", "ImageEffects-FastBlur.shader"},
        {"BlurEffect", "blurShader", "ImageEffects-BlurConeTap.shader"},
    };
    return rows;
}
} // namespace

const std::vector<ImageEffectShaderRow>& ImageEffectShaderRows()
{
    return Rows();
}

ScopedImageEffectShaderRows::ScopedImageEffectShaderRows(const std::vector<ImageEffectShaderRow>& rows)
    : m_Count(rows.size())
{
    Rows().insert(Rows().end(), rows.begin(), rows.end());
}

ScopedImageEffectShaderRows::~ScopedImageEffectShaderRows()
{
    Rows().resize(Rows().size() - m_Count);
}

Shader* MakeImageEffectShader(const char* shaderFile)
{
    const char* text = FindBuiltinShaderSource(shaderFile);
    if (text == nullptr)
        return nullptr;
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    shader->SetScript(EngineString(text));
    return shader;
}

namespace
{
// The field of the class or of its nearest base that declares it.
ScriptingFieldPtr FindField(ScriptingClassPtr klass, const char* name)
{
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
        if (ScriptingFieldPtr field = ScriptingClassGetFieldByName(klass, name))
            return field;
    return nullptr;
}

bool IsOrDerivesFrom(ScriptingClassPtr klass, const char* className)
{
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
        if (std::strcmp(ScriptingClassGetName(klass), className) == 0)
            return true;
    return false;
}
} // namespace

int FillImageEffectShaders(MonoBehaviour& component, std::vector<Object*>& made,
                           const std::vector<ImageEffectShaderRow>& rows)
{
    ScriptingClassPtr klass = component.GetScriptClass();
    ScriptingObjectPtr instance = component.GetInstance();
    if (klass == nullptr || instance == nullptr)
        return 0;
    int filled = 0;
    for (const ImageEffectShaderRow& row : rows)
    {
        if (!IsOrDerivesFrom(klass, row.className))
            continue;
        ScriptingFieldPtr field = FindField(klass, row.field);
        Shader* shader = field != nullptr ? MakeImageEffectShader(row.shaderFile) : nullptr;
        if (shader == nullptr)
            continue;
        made.push_back(shader);
        ScriptingObjectPtr wrapper = ManagedWrapperOf(shader);
        std::memcpy(static_cast<char*>(static_cast<void*>(instance)) + ScriptingFieldGetOffset(field), &wrapper,
                    sizeof(wrapper));
        ++filled;
    }
    return filled;
}
} // namespace databuild
