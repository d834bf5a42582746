/*
 * Turns a shader's text into its runtime form and replaces, shares or frees that form as shaders
 * load, fail, reload or lose their device. Parse builds the form and FindShadowCasterPass then
 * finishes its setup, so the two normally run as a pair. Shaders that can't be built point at one
 * shared error form, which is why deletions here first compare against it or leave such shaders
 * out. Failures met while drawing are queued by instance ID and applied together later. Before a
 * form is deleted, the record of the last set pass is cleared if it belongs to that shader.
 */
#include "Runtime/shaders/Shader.h"

#include "core/log/LogAssert.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ShaderRuntime.h"

#include <algorithm>
#include <strings.h>

VELTO_IMPLEMENT_OBJECT_CLASS(Shader)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(Shader)

using Prismel::CompiledShader;

namespace
{
// Shared by the shaders that failed to build, so no single shader may delete it. It is freed in
// ReleaseAllShaderPrograms and CleanupShaders.
CompiledShader* gErrorForm = nullptr;
// Kept as IDs rather than pointers, so that a destroyed shader is noticed on the next lookup and
// fetched again.
InstanceID gErrorShader = 0;
InstanceID gClearShader = 0;
std::vector<int> gErrorList;
std::vector<int> gRecheckList;
// The largest int: until a lower limit is set, no subshader is ruled out by its LOD.
int gGlobalMaximumLOD = 2147483647;
MaterialSetPassRecord gSetPassRecord;

// Must run before the shader's form is deleted, so that the record doesn't keep bindings of a form
// that is gone. Records of other shaders are left alone.
void ClearSetPassRecord(const Shader& shader)
{
    if (gSetPassRecord.shaderInstanceID == shader.GetInstanceID())
        gSetPassRecord.channelBindings = nullptr;
}

int CurrentRenderer()
{
    GfxDevice* device = PeekGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}
} // namespace

MaterialSetPassRecord& GetMaterialSetPassRecord()
{
    return gSetPassRecord;
}

Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : TextAsset(label, mode)
{
    if (gErrorForm == nullptr)
        Prismel::InitializeShaderRuntime();
    m_Runtime = gErrorForm;
    // FindShadowCasterPass runs FinishSetup, which writes into the form, and here that is the
    // shared one. A shader created on the loading thread leaves it alone.
    if (mode != kCreateObjectFromLoadingThread)
        FindShadowCasterPass();
}

Shader::~Shader()
{
    if (GetInstanceID() == gErrorShader && gErrorShader != 0)
    {
        // Other shaders still point at the shared form: it stays until
        // CleanupShaders.
        if (m_Runtime == gErrorForm)
            m_Runtime = nullptr;
        gErrorShader = 0;
    }
    if (GetInstanceID() == gClearShader)
        gClearShader = 0;
    DestroyRuntime();
}

// The cached shadow caster pass belongs to the form, so its pointer and index are reset together
// with it. The shared error form is only let go, not deleted.
void Shader::DestroyRuntime()
{
    if (m_Runtime != nullptr && m_Runtime != gErrorForm)
        delete m_Runtime;
    m_Runtime = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}

void Shader::OnBeforeDestroy()
{
    ClearSetPassRecord(*this);
    if (m_Runtime != gErrorForm)
        DestroyRuntime();
    TextAsset::OnBeforeDestroy();
}

// Swaps the placeholder error form for "not parsed yet". The text is then parsed by PostLoad, or
// earlier by EnsureParsed if another shader needs this one as its fallback.
void Shader::PostLoadOnLoadingThread()
{
    if (m_Runtime == gErrorForm)
    {
        m_Runtime = nullptr;
        m_ShadowCasterPass = nullptr;
        m_ShadowCasterPassIndex = 0;
        m_NeedsParse = true;
    }
}

void Shader::PostLoad(int mode)
{
    TextAsset::PostLoad(mode);
    Parse(m_Script.c_str(), m_Script.size());
    FindShadowCasterPass();
}

bool Shader::SetScript(const EngineString& text)
{
    // Parse is about to delete the old form, so cached passes are dropped before that, as is the
    // shadow caster pointer below.
    Material::ClearAllPassCaches();
    SetScriptText(text);
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    Parse(m_Script.c_str(), m_Script.size());
    FindShadowCasterPass();
    return IsSupported();
}

void Shader::Parse(const char* text, size_t length)
{
    // Cleared before the build because the build can come back here. If A falls back to B and B to
    // A, the inner EnsureParsed on A returns at once instead of parsing without end.
    m_NeedsParse = false;
    if (m_Runtime != gErrorForm)
    {
        ClearSetPassRecord(*this);
        if (m_Runtime != nullptr)
            delete m_Runtime;
        m_Runtime = nullptr;
    }
    ShaderErrors errors;
    std::unique_ptr<Prismel::ParserShader> parsed;
    m_Runtime = Prismel::ParseShaderAndBuild(text, length, &m_Dependencies, m_ShaderIsBaked, &parsed, errors,
                                             CurrentRenderer(), this);
    parsed.reset();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    // Taken even when the build failed, and before the messages are printed, since they carry the
    // name.
    m_ParsedName = Prismel::CurrentParsedShaderName().c_str();
    // The parse's own messages are shown, so that a broken shader says why.
    for (const ShaderErrorRecord& record : errors.GetErrors())
    {
        const std::string line = "Shader '" + std::string(m_ParsedName.c_str()) + "': " + record.message +
                                 " (line " + std::to_string(record.line) + ")";
        if (record.warning)
            ConsoleProblemPrintf("WARNING: %s\n", line.c_str());
        else
            ErrorStringObject(line, GetInstanceID());
    }
    // No form means a parse error or no subshader that can run here. While the error shader itself
    // is being built for the first time the shared form is still null, and so the result stays
    // null, which EnsureErrorShaderAvailable reports.
    if (m_Runtime == nullptr)
    {
        ConsoleProblemPrintf("WARNING: Shader Unsupported: '%s' - Setting to default shader.\n", m_ParsedName.c_str());
        m_Runtime = gErrorForm;
    }
}

// Finds the first shadow caster in the whole shader, which serves subshaders that have none of
// their own. The active subshader and the queue are also worked out here, through FinishSetup, and
// not in Parse.
void Shader::FindShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_Runtime == nullptr)
        return;
    m_Runtime->FinishSetup();
    for (Prismel::SubShader* sub : m_Runtime->subShaders)
        for (size_t i = 0; i < sub->passes.size(); ++i)
        {
            const int mode = sub->passes[i]->GetTag(Prismel::kTagLightMode);
            if (mode != -1 && strcasecmp(Prismel::GetShaderTagName(mode).c_str(), "SHADOWCASTER") == 0)
            {
                m_ShadowCasterPass = sub->passes[i];
                // Counts within the pass's own subshader, not across the shader.
                m_ShadowCasterPassIndex = static_cast<int>(i);
                return;
            }
        }
}

void Shader::EnsureParsed()
{
    if (!m_NeedsParse)
        return;
    // The caller may be in the middle of building another shader whose name is held there.
    const std::string saved = Prismel::CurrentParsedShaderName();
    Parse(m_Script.c_str(), m_Script.size());
    FindShadowCasterPass();
    Prismel::CurrentParsedShaderName() = saved;
}

// A form that is still null because the text has not been parsed counts as supported as long as
// the error form exists.
bool Shader::IsSupported() const
{
    return m_Runtime != gErrorForm;
}

ShaderPropertySheet* Shader::MakeProperties(MemoryLabel label) const
{
    return m_Runtime != nullptr ? m_Runtime->CreatePropertySheet(label) : nullptr;
}

Prismel::Pass* Shader::GetShadowCasterPassToUse(int subShaderIndex, int* outPassIndex) const
{
    *outPassIndex = 0;
    if (m_Runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= static_cast<int>(m_Runtime->subShaders.size()))
        return nullptr;
    const Prismel::SubShader& sub = *m_Runtime->subShaders[static_cast<size_t>(subShaderIndex)];
    if (!sub.castsShadows)
        return nullptr;
    // Without a caster of its own the subshader borrows the shader's first one. If that is pass 2
    // of subshader 0, a call for subshader 1 returns that pass and index 2, which counts in
    // subshader 0. The borrowed pass can be null.
    if (sub.shadowCasterPass < 0)
    {
        *outPassIndex = m_ShadowCasterPassIndex;
        return m_ShadowCasterPass;
    }
    *outPassIndex = sub.shadowCasterPass;
    return sub.passes[static_cast<size_t>(sub.shadowCasterPass)];
}

int Shader::GetActiveSubShaderIndex() const
{
    return m_Runtime != nullptr ? m_Runtime->activeSubShader : 0;
}

int Shader::FindSubShaderWithTag(int tagKey, int tagValue) const
{
    if (m_Runtime == nullptr)
        return -1;
    for (size_t i = 0; i < m_Runtime->subShaders.size(); ++i)
    {
        const auto& tags = m_Runtime->subShaders[i]->tags;
        auto it = tags.find(tagKey);
        if (it != tags.end() && it->second == tagValue)
            return static_cast<int>(i);
    }
    return -1;
}

// Mode 1 disables batching in any case, mode 2 only during a fade: with mode 2 a lodFade of 0
// gives false and 0.5 gives true.
bool Shader::IsBatchingDisabled(float lodFade) const
{
    if (m_Runtime == nullptr)
        return false;
    return m_Runtime->batchingMode == 1 || (m_Runtime->batchingMode == 2 && lodFade != 0.0f);
}

int Shader::GetRenderQueue() const
{
    return m_Runtime != nullptr ? m_Runtime->queue : -1;
}

int Shader::GetGlobalMaximumLOD()
{
    return gGlobalMaximumLOD;
}

void Shader::SetGlobalMaximumLOD(int lod)
{
    gGlobalMaximumLOD = lod;
}

Shader* Shader::GetErrorShader()
{
    if (Shader* cached = dynamic_instanceid_cast<Shader>(Object::IDToPointer(gErrorShader)))
        return cached;
    Shader* shader = dynamic_instanceid_cast<Shader>(GetBuiltinResource(kClassShader, "Internal-ErrorShader.shader"));
    if (shader == nullptr)
        return nullptr;
    gErrorShader = shader->GetInstanceID();
    if (shader->m_Runtime == nullptr)
        shader->Parse(shader->m_Script.c_str(), shader->m_Script.size());
    // From here the error shader and the failed shaders share one form, which is null if the error
    // shader did not build.
    gErrorForm = shader->m_Runtime;
    return shader;
}

bool Shader::EnsureErrorShaderAvailable(std::string* message)
{
    Shader* shader = GetErrorShader();
    if (shader != nullptr && gErrorForm != nullptr)
        return true;
    if (message != nullptr)
        *message = shader == nullptr ? "the built-in resources hold no \"Internal-ErrorShader.shader\""
                                     : "the built-in error shader \"Internal-ErrorShader.shader\" does not build";
    return false;
}

Shader* Shader::GetClearShader()
{
    if (Shader* cached = dynamic_instanceid_cast<Shader>(Object::IDToPointer(gClearShader)))
        return cached;
    Shader* shader = dynamic_instanceid_cast<Shader>(GetBuiltinResource(kClassShader, "Internal-Clear.shader"));
    if (shader != nullptr)
        gClearShader = shader->GetInstanceID();
    return shader;
}

// Only notes the ID, so the form and its passes live on until ProcessPendingSupportChecks. A null
// shader is stored as 0.
void Shader::QueueForErrorForm(Shader* shader)
{
    gErrorList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueForSupportRecheck(Shader* shader)
{
    gRecheckList.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::ProcessPendingSupportChecks()
{
    if (gErrorList.empty() && gRecheckList.empty())
        return;
    // Rechecks go first because a shader left with no subshaders joins the error list, which the
    // loop below works through in the same call.
    for (int id : gRecheckList)
    {
        Shader* shader = dynamic_instanceid_cast<Shader>(Object::IDToPointer(id));
        if (shader == nullptr || shader->m_Runtime == gErrorForm || shader->m_Runtime == nullptr)
            continue;
        shader->m_Runtime->PruneUnsupportedSubShaders();
        if (shader->m_Runtime->subShaders.empty())
            gErrorList.push_back(id);
    }
    gRecheckList.clear();
    for (size_t i = 0; i < gErrorList.size(); ++i)
    {
        Shader* shader = dynamic_instanceid_cast<Shader>(Object::IDToPointer(gErrorList[i]));
        // An ID may be queued twice. The second time the shader is already on the shared form,
        // which must not be deleted, so it is skipped.
        if (shader == nullptr || shader->m_Runtime == gErrorForm)
            continue;
        ClearSetPassRecord(*shader);
        delete shader->m_Runtime;
        shader->m_Runtime = gErrorForm;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
    }
    gErrorList.clear();
    Material::ClearAllPassCaches();
}

// Works in three steps whose order matters: drop the old forms, make sure of the error form, then
// parse each shader. With the old forms gone and marked for parsing, a shader that needs another
// one as its fallback builds that one first instead of copying passes from its old form.
void Shader::ReloadAllShaders()
{
    std::vector<Object*> shaders;
    FindAllObjectsDerivedFrom(kClassShader, shaders, true);
    for (Object* o : shaders)
    {
        Shader* shader = static_cast<Shader*>(o);
        if (shader->m_Runtime == gErrorForm)
            continue;
        ClearSetPassRecord(*shader);
        delete shader->m_Runtime;
        shader->m_Runtime = nullptr;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
        shader->m_NeedsParse = true;
    }
    Material::ClearAllPassCaches();
    // The error form went with a device: the error shader builds it first,
    // so that the shaders that fail again take the new one.
    Shader* error = dynamic_instanceid_cast<Shader>(Object::IDToPointer(gErrorShader));
    if (error != nullptr && error->m_Runtime == nullptr)
    {
        error->Parse(error->m_Script.c_str(), error->m_Script.size());
        gErrorForm = error->m_Runtime;
        error->FindShadowCasterPass();
    }
    for (Object* o : shaders)
    {
        Shader* shader = static_cast<Shader*>(o);
        // The error shader already has the shared form. Parsing it again would give it a separate
        // one, while gErrorForm went on pointing at the old.
        if (shader->GetInstanceID() == gErrorShader)
            continue;
        shader->Parse(shader->m_Script.c_str(), shader->m_Script.size());
        shader->FindShadowCasterPass();
    }
    Material::MarkAllStateHashesStale();
}

void Shader::ReleaseAllShaderPrograms()
{
    std::vector<Object*> shaders;
    FindAllObjectsDerivedFrom(kClassShader, shaders, true);
    for (Object* o : shaders)
    {
        Shader* shader = static_cast<Shader*>(o);
        ClearSetPassRecord(*shader);
        // Many shaders may point at the shared form, so the loop only drops their pointers and the
        // form is deleted once, after it.
        if (shader->m_Runtime != gErrorForm)
            delete shader->m_Runtime;
        shader->m_Runtime = nullptr;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
        shader->m_NeedsParse = true;
    }
    delete gErrorForm;
    gErrorForm = nullptr;
    Material::ClearAllPassCaches();
    Material::MarkAllStateHashesStale();
}

void Shader::CleanupShaders()
{
    // Detached first: once gErrorForm is null, the error shader's destructor could no longer tell
    // the shared form from its own and would delete it a second time.
    if (Shader* error = dynamic_instanceid_cast<Shader>(Object::IDToPointer(gErrorShader)))
        if (error->m_Runtime == gErrorForm)
            error->m_Runtime = nullptr;
    delete gErrorForm;
    gErrorForm = nullptr;
    gErrorShader = 0;
    gClearShader = 0;
    gErrorList.clear();
    gRecheckList.clear();
    Prismel::CleanupShaderRuntime();
}
