#include "tools/databuild/ShaderContent.h"
#include "tools/databuild/MetalPrograms.h"

#include "Runtime/camera/GraphicsSettings.h"
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"

#include <cstring>
#include <map>

namespace databuild
{
namespace
{
const BuiltinShaderSource kSources[] = {
#include "BuiltinShaderSources.inc"
};

// Shaders filled into the built-in resources file being written, by file name.
std::map<std::string, InstanceID>& FilledShaders()
{
    // Lives as long as the process, which is how one FillBuiltinResource call sees what an earlier
    // one recorded. It keeps instance IDs rather than pointers, so each use resolves the object
    // again.
    static std::map<std::string, InstanceID> filled;
    return filled;
}
} // namespace

const std::vector<BuiltinShaderSource>& BuiltinShaderSources()
{
    static const std::vector<BuiltinShaderSource> sources(std::begin(kSources), std::end(kSources));
    return sources;
}

const char* FindBuiltinShaderSource(const std::string& fileName)
{
    // An exact, case-sensitive comparison; if two rows shared a file name, the first would win.
    for (const BuiltinShaderSource& s : BuiltinShaderSources())
        if (fileName == s.fileName)
            return s.text;
    return nullptr;
}

// Takes what stands between the quotes of the first 'Shader "' in the text: 'Shader "UI/Default"
// {' gives 'UI/Default'. That first match counts wherever it stands, so nothing ahead of the
// declaration may contain the same words. A missing closing quote gives an empty name, as a
// missing declaration does. The text must not be null.
std::string ShaderNameOfText(const char* text)
{
    const char* p = std::strstr(text, "Shader \"");
    if (p == nullptr)
        return std::string();
    // Steps over the 8 characters of 'Shader "', the opening quote included.
    p += 8;
    const char* end = std::strchr(p, '"');
    return end != nullptr ? std::string(p, end) : std::string();
}

// The order here decides path IDs, because AddShaderContent counts up as it walks the list. From a
// counter of 10, the Standard shader gets 10 and UI-Default 11; a file without a source is skipped
// and uses up no ID.
const std::vector<const char*>& MainDataShaderFiles()
{
    // The GI debug overlay and the cube-map filter find their shaders by
    // name; they are no built-in resources, so they come with the game's own.
    static const std::vector<const char*> files = {"Standard.shader",
                                                   "UI-Default.shader",
                                                   "GIDebug-TextureUV.shader",
                                                   "GIDebug-UV1sAsPositions.shader",
                                                   "Unlit-Color.shader",
                                                   "Internal-CubeBlend.shader",
                                                   "Internal-CubeCopy.shader",
                                                   "Internal-CubeBlur.shader"};
    return files;
}

void FillBuiltinResource(Object& object, const char* resourceName)
{
    if (Shader* shader = dynamic_instanceid_cast<Shader>(&object))
    {
        if (const char* text = FindBuiltinShaderSource(resourceName))
        {
            shader->SetScript(EngineString(AddMetalPrograms(text).c_str()));
            FilledShaders()[resourceName] = shader->GetInstanceID();
        }
        // A shader without a source ends here too, keeping the script it had.
        return;
    }
    if (Material* material = dynamic_instanceid_cast<Material>(&object))
    {
        if (std::strcmp(resourceName, "Sprites-Default.mat") != 0)
            return;
        // Works only if the shader was filled before the material. In the other order the lookup
        // finds nothing and the material keeps its shader, with no error raised.
        auto it = FilledShaders().find("Sprites-Default.shader");
        Shader* shader = it != FilledShaders().end() ? dynamic_instanceid_cast<Shader>(Object::IDToPointer(it->second))
                                                     : nullptr;
        if (shader != nullptr)
            material->SetShader(shader);
    }
}

namespace
{
// The built-in resources' shaders go into every build, whatever the scenes
// use; the settings name them through stand-ins of their objects there.
void AddAlwaysIncludedShaders(GraphicsSettings& settings, SerializedFileWriter& writer, std::vector<Object*>& made)
{
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    const int32_t file = writer.AddExternal(BuiltinResourceManager::kResourcePath);
    for (size_t i = 0; i < count; ++i)
    {
        if (rows[i].classID != kClassShader || FindBuiltinShaderSource(rows[i].name) == nullptr)
            continue;
        Shader* standIn = NewObject<Shader>();
        writer.MapExternalObject(standIn->GetInstanceID(), file, rows[i].localID);
        settings.GetAlwaysIncludedShaders().push_back(PPtr<Shader>(standIn));
        made.push_back(standIn);
    }
}

// The deferred paths' lighting shaders live in this file; the settings'
// slots point at them.
void AddDeferredShaders(GraphicsSettings& settings, SerializedFileWriter& writer, int64_t& pathID,
                        std::vector<Object*>& made)
{
    const struct
    {
        // A reference, so setting m_Shader through the const loop variable below changes the
        // settings' own slot.
        BuiltinShaderSettings& slot;
        const char* file;
    } slots[] = {{settings.GetDeferred(), "Internal-DeferredShading.shader"},
                 {settings.GetDeferredReflections(), "Internal-DeferredReflections.shader"},
                 {settings.GetLegacyDeferred(), "Internal-PrePassLighting.shader"}};
    for (const auto& s : slots)
    {
        const char* text = FindBuiltinShaderSource(s.file);
        // Without a source the slot keeps its value and no path ID is spent.
        if (text == nullptr)
            continue;
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        shader->SetName(ShaderNameOfText(text).c_str());
        shader->SetScript(EngineString(AddMetalPrograms(text).c_str()));
        writer.AddObject(shader, pathID++);
        s.slot.m_Shader = PPtr<Shader>(shader);
        made.push_back(shader);
    }
}
} // namespace

void AddShaderContent(Object& manager, SerializedFileWriter& writer, int64_t& pathID, std::vector<Object*>& made)
{
    if (GraphicsSettings* graphics = dynamic_instanceid_cast<GraphicsSettings>(&manager))
    {
        AddAlwaysIncludedShaders(*graphics, writer, made);
        AddDeferredShaders(*graphics, writer, pathID, made);
        return;
    }
    ScriptMapper* mapper = dynamic_instanceid_cast<ScriptMapper>(&manager);
    if (mapper == nullptr)
        return;
    // Shaders of this file.
    for (const char* file : MainDataShaderFiles())
    {
        const char* text = FindBuiltinShaderSource(file);
        if (text == nullptr)
            continue;
        Shader* shader = NewObject<Shader>();
        shader->Reset();
        shader->SetName(ShaderNameOfText(text).c_str());
        shader->SetScript(EngineString(AddMetalPrograms(text).c_str()));
        writer.AddObject(shader, pathID++);
        // The mapper gets the same name the shader was given above, both read from the text.
        mapper->AddShader(shader, ShaderNameOfText(text));
        made.push_back(shader);
    }
    // Shaders of the built-in resources file, named through stand-ins of
    // their objects there.
    size_t count = 0;
    const BuiltinResourceRow* rows = GetBuiltinResourceRows(count);
    const int32_t file = writer.AddExternal(BuiltinResourceManager::kResourcePath);
    for (size_t i = 0; i < count; ++i)
    {
        if (rows[i].classID != kClassShader)
            continue;
        const char* text = FindBuiltinShaderSource(rows[i].name);
        if (text == nullptr)
            continue;
        Shader* standIn = NewObject<Shader>();
        writer.MapExternalObject(standIn->GetInstanceID(), file, rows[i].localID);
        mapper->AddShader(standIn, ShaderNameOfText(text));
        made.push_back(standIn);
    }
}
} // namespace databuild
