/*
 * Sets up and takes down the surroundings in which shaders can be built without a real graphics
 * back end. ShaderTest::SetUp makes the object world, then puts in fixed capabilities and the
 * shared recording device, and last builds the error shader, which needs all of these. TearDown
 * puts the capabilities and the device back. The program count, the reflection flag and the error
 * shader's id are shared by the whole process, so a test that changes the flag has to restore it.
 */
#include "tests/shaders/ShaderTestSupport.h"

#include "core/log/StartupShutdown.h"
#include "Runtime/gfx/GpuProgram.h"
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tools/databuild/ShaderContent.h"

#include <cstring>

namespace shaders_test
{
namespace
{
int gCreated = 0;

class FakeProgram : public GpuProgram
{
public:
    explicit FakeProgram(bool supported)
    {
        m_ImplType = 6;
        m_NotSupported = !supported;
    }
    void ApplyGpuProgram(const GpuProgramParamSet&, const uint8_t*) override {}
};

bool gReflect = false;

// Counts every program asked for, including those that come out unsupported.
GpuProgram* MakeFakeProgram(const char* text, GpuProgramCreationInfo& info)
{
    ++gCreated;
    if (gReflect)
        info.GetOrCreateParamSet()->AddVectorParam(FastPropertyName::IndexForName("_Color"), 0, 0, 4, -1);
    return new FakeProgram(std::strstr(text, "UNSUPPORTED") == nullptr);
}

// Held as an id and not a pointer: once the shader is destroyed the lookup in TestErrorShader
// fails and a new one is made.
InstanceID gErrorShader = 0;
} // namespace

void SetStandInProgramsReflect(bool reflect)
{
    gReflect = reflect;
}

int CreatedProgramCount()
{
    return gCreated;
}

// Runs before every ShaderTest and from plain tests too, so its steps must bear repetition. The
// script mapper is made only while its slot is empty.
void EnsureShaderWorld()
{
    objects_test::EnsureObjectModel();
    RunStartupEntries();
    SetGpuProgramFactory(kGpuProgramFactoryGLSL, &MakeFakeProgram);
    if (GetScriptMapper() == nullptr)
    {
        ScriptMapper* mapper = NewObject<ScriptMapper>();
        mapper->Reset();
        SetManagerSlot(kScriptMapperSlot, mapper);
    }
}

Shader* MakeShader(const std::string& text)
{
    Shader* shader = NewObject<Shader>();
    shader->Reset();
    shader->SetScript(EngineString(text.c_str()));
    return shader;
}

Shader* TestErrorShader()
{
    if (Shader* s = dynamic_instanceid_cast<Shader>(Object::IDToPointer(gErrorShader)))
        return s;
    velto::test::ScopedLogCapture quiet;
    Shader* shader = MakeShader(databuild::FindBuiltinShaderSource("Internal-ErrorShader.shader"));
    gErrorShader = shader->GetInstanceID();
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    if (!manager.AreAllResourcesAccessible())
        manager.InitializeResources();
    manager.RegisterResource(kClassShader, "Internal-ErrorShader.shader", gErrorShader);
    Shader::GetErrorShader();
    return shader;
}

void ShaderTest::SetUp()
{
    EnsureShaderWorld();
    // Made before the caps are saved: making it fills them, and a test after
    // the first must not lose what it filled in.
    static velto::test::RecordingGfxDevice* shared = new velto::test::RecordingGfxDevice();
    savedCaps = GetGfxCaps();
    GfxCaps& caps = GetGfxCaps();
    // The trailing space belongs to the name; PassShader writes its SubProgram names the same way.
    caps.shaderRendererNames[0] = "gles3 ";
    caps.shaderRendererNameCount = 1;
    caps.hasSeparateAlphaBlend = true;
    caps.hasBlendDstColor = true;
    caps.hasBlendSubtract = true;
    caps.hasBlendMinMax = true;
    device = shared;
    // The device is shared, so calls recorded by an earlier test would otherwise show up in this
    // one.
    device->ClearCalls();
    previousDevice = PeekGfxDevice();
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    TestErrorShader();
}

void ShaderTest::TearDown()
{
    // Comes first, while the test's own capabilities and device are still in place.
    Shader::ProcessPendingSupportChecks();
    GetGfxCaps() = savedCaps;
    // The recording device is not left current: a later test's own device
    // serves in both roles, as before the first shader test.
    SetRealGfxDevice(nullptr);
    SetGfxDevice(previousDevice);
}

// The extra text lands before the SubShader, the state lines inside the Pass ahead of its
// programs.
std::string PassShader(const std::string& name, const std::string& state, const std::string& extra)
{
    return "Shader \"" + name + "\" {\n" + extra +
           "SubShader { Pass {\n" + state +
           "\nProgram \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
           "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n} }\n}\n";
}

std::unique_ptr<Prismel::ParserShader> Parse(const std::string& text, ShaderErrors& errors, int renderer)
{
    return Prismel::ParseShaderText(text.c_str(), text.size(), renderer, errors);
}
} // namespace shaders_test
