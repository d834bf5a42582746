// Immediate drawing from scripts: Material.SetPass sets up the pass that
// Graphics.DrawMeshNow then draws with, the quality level may refuse a pass,
// and Material.SetBuffer hands a compute buffer to the material by name. The
// managed members are reached by name through the invoker, as scripts call
// them.
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/camera/QualitySettings.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/ComputeBuffer.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "managed/engine-api/ComputeBuffers.h"
#include "managed/engine-api/Graphics.h"
#include "managed/engine-api/Materials.h"
#include "managed/engine-api/Meshes.h"
#include "tests/bindings/rendering/RenderingApiTestSupport.h"

#include <cstring>

namespace
{
namespace VE = VeltoEngine;
using velto::test::ScopedLogCapture;

ambrel::String* S(const char* text)
{
    return ambrel::NewString(text);
}

// Compared with CountExact, so the text has to match the logged message character for character.
const char kDrawMeshFirst[] = "DrawMesh requires material.SetPass before!";

std::string Program()
{
    // One vertex and one fragment program, each with a gles3 variant only, so the shader has
    // something to run just on a device that takes that variant.
    return "Program \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
           "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n";
}

// Pass 0 draws on every quality level, pass 1 only where soft vegetation is on.
std::string TwoPassShader()
{
    return "Shader \"Test/Immediate\" {\nSubShader {\nPass {\n" + Program() +
           "}\nPass {\nTags { \"RequireOptions\" = \"SoftVegetation\" }\n" + Program() + "}\n}\n}\n";
}

class ImmediateDrawing : public renderingtest::RenderingApiTest
{
protected:
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        // The record of the last set pass is global. One left by an earlier test would make the
        // "no pass yet" draw go ahead.
        GetMaterialSetPassRecord() = MaterialSetPassRecord();
        shader = shaders_test::MakeShader(TwoPassShader());
        made.push_back(shader);
        material = NewManaged<VE::Material>("Material");
        material->CtorWithShader(Wrap<VE::Shader>(shader));
        // The managed constructor created the native material, so it too is listed for cleanup.
        made.push_back(NativeOf<Material>(material));

        // The global quality settings are replaced by the test's own, so that changing levels does
        // not touch the shared ones. The old pointer is saved before the slot is overwritten.
        savedQuality = GetGlobalManagerPointer(kQualitySettingsSlot);
        quality = NewObject<QualitySettings>();
        quality->Reset();
        SetManagerSlot(kQualitySettingsSlot, quality);
        // Must come after quality has been created and reset, because it edits the levels that
        // object holds.
        SetSoftVegetation(false);

        // Two submeshes of one triangle each.
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        // Both triangles share vertices 1 and 2 and together cover the unit square.
        const uint32_t first[3] = {0, 1, 2}, second[3] = {1, 3, 2};
        mesh = NewObject<Mesh>();
        mesh->SetVertices(positions, 4);
        // Two submeshes have to exist before SetIndices can fill number 1.
        mesh->SetSubMeshCount(2, false);
        mesh->SetIndices(first, 3, 0, kMeshTopologyTriangles, 0);
        mesh->SetIndices(second, 3, 1, kMeshTopologyTriangles, 0);
        made.push_back(mesh);
    }
    void TearDown() override
    {
        // The slot gets its old value back before quality is destroyed, so it does not point at a
        // dead object in between.
        SetManagerSlot(kQualitySettingsSlot, savedQuality);
        DestroySingleObject(quality);
        made.DestroyAll();
        // Cleared once more, since the record may still describe a pass of the shader just
        // destroyed.
        GetMaterialSetPassRecord() = MaterialSetPassRecord();
        RenderingApiTest::TearDown();
    }
    void SetSoftVegetation(bool on)
    {
        // Works on a copy of the levels and writes it back with the same current index. Setting
        // every level makes the outcome independent of which one is current.
        std::vector<QualitySetting> levels = quality->GetLevels();
        for (QualitySetting& level : levels)
            level.softVegetation = on;
        quality->SetLevels(levels, quality->GetCurrentIndex());
    }

    // Material.SetPass(pass) and Graphics.DrawMeshNow(mesh, matrix) by name.
    bool SetPass(VE::Material* target, int32_t pass)
    {
        // Found by name and a parameter count of 1. An exception fails the test here, so a false
        // result means the pass was refused and not that the call raised.
        ScriptingInvocation call(FindScriptingMethod(apitest::EngineClass("Material"), "SetPass", 1));
        call.target = reinterpret_cast<ScriptingObjectPtr>(target);
        call.arguments.AddInt(pass);
        ScriptingExceptionPtr exception = nullptr;
        const bool result = call.InvokeBool(&exception);
        EXPECT_EQ(exception, nullptr);
        return result;
    }
    // The managed exception's class name, "" when none.
    std::string DrawMeshNow(VE::Mesh* target, VE::Matrix4x4 matrix)
    {
        // Found by name with two parameters. The method is static, so no target is set; the matrix
        // goes in by address and has to live until Invoke, which the by-value parameter does.
        ScriptingMethodPtr method = FindScriptingMethod(apitest::EngineClass("Graphics"), "DrawMeshNow", 2);
        EXPECT_NE(method, nullptr);
        ScriptingInvocation call(method);
        call.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(target));
        call.arguments.AddStruct(&matrix);
        ScriptingExceptionPtr exception = nullptr;
        // Catching the exception here lets the caller compare its class name, and tell a raise
        // from a draw that was merely logged and skipped.
        call.Invoke(&exception);
        return exception ? reinterpret_cast<ambrel::Object*>(exception)->klass->name : "";
    }
    static VE::Matrix4x4 Moved(float x)
    {
        // Written as 16 floats: ones at 0, 5, 10 and 15 make the identity, and index 12 is the x
        // translation. Moved(5) shifts the mesh by 5 along x.
        VE::Matrix4x4 m{};
        float* f = reinterpret_cast<float*>(&m);
        f[0] = f[5] = f[10] = f[15] = 1.0f;
        f[12] = x;
        return m;
    }

    Shader* shader = nullptr;
    VE::Material* material = nullptr;
    Mesh* mesh = nullptr;
    QualitySettings* quality = nullptr;
    Object* savedQuality = nullptr;
    // Native objects the tests create and TearDown destroys. The quality object is not among them,
    // because it has to leave the manager slot first.
    renderingtest::MadeObjects made;
};

TEST_F(ImmediateDrawing, DrawMeshNowDrawsEverySubmeshWithThePassSetBefore)
{
    auto* managedMesh = Wrap<VE::Mesh>(mesh);
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        device->ClearCalls();
        // Drawing without a pass raises nothing; it logs one error and sends no draw to the
        // device.
        EXPECT_EQ(DrawMeshNow(managedMesh, Moved(0)), "");
        EXPECT_EQ(log.CountExact(kDrawMeshFirst), 1u) << "no pass yet";
        EXPECT_EQ(device->drawCount, 0u);
    }

    ASSERT_TRUE(SetPass(material, 0));
    EXPECT_EQ(GetMaterialSetPassRecord().shaderInstanceID, shader->GetInstanceID());
    ASSERT_NE(GetMaterialSetPassRecord().channelBindings, nullptr);
    device->ClearCalls();
    // A copy, not a reference, so the draw cannot change the value it is compared with afterwards.
    const Matrix4x4f before = device->GetWorldMatrix();
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        EXPECT_EQ(DrawMeshNow(managedMesh, Moved(5)), "");
        EXPECT_EQ(log.CountExact(kDrawMeshFirst), 0u);
    }
    EXPECT_EQ(device->drawCount, 2u) << "submesh -1: both submeshes";
    EXPECT_EQ(device->Count("SetWorldMatrix") > 0, true) << "the matrix reaches the device";
    // Compared byte by byte, so the matrix has to be put back exactly and not just nearly.
    EXPECT_EQ(std::memcmp(&before, &device->GetWorldMatrix(), sizeof before), 0) << "and is restored after";

    // The same pass stays set up for later draws.
    device->ClearCalls();
    // ClearCalls set the count back to zero, so the 2 belongs to this draw alone, made without
    // another SetPass.
    EXPECT_EQ(DrawMeshNow(managedMesh, Moved(1)), "");
    EXPECT_EQ(device->drawCount, 2u);
}

TEST_F(ImmediateDrawing, DrawMeshNowRaisesForNullAndDestroyedMeshes)
{
    // A pass is set first, so the failures below can come only from the mesh. Without it the draw
    // could stop at the SetPass error instead.
    ASSERT_TRUE(SetPass(material, 0));
    Mesh* doomed = NewObject<Mesh>();
    // Wrapped before the native mesh is destroyed, which leaves a managed mesh with nothing behind
    // it.
    auto* deadMesh = Wrap<VE::Mesh>(doomed);
    DestroySingleObject(doomed);
    const MaterialSetPassRecord record = GetMaterialSetPassRecord();
    // The cast gives both list entries the same type, which the braced list needs.
    for (VE::Mesh* target : {static_cast<VE::Mesh*>(nullptr), deadMesh})
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        device->ClearCalls();
        EXPECT_EQ(DrawMeshNow(target, Moved(0)), "NullReferenceException");
        EXPECT_EQ(device->drawCount, 0u);
        EXPECT_EQ(log.CountExact(kDrawMeshFirst), 0u);
        EXPECT_EQ(GetMaterialSetPassRecord().channelBindings, record.channelBindings) << "the pass stays set";
    }

    // Once the shader of the set pass is gone, drawing asks for SetPass again.
    made.DestroyAll();
    // A new mesh is needed because the fixture's own was destroyed together with the shader. With
    // a live mesh, the dead shader is the one reason left for not drawing.
    Mesh* other = NewObject<Mesh>();
    made.push_back(other);
    ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
    device->ClearCalls();
    EXPECT_EQ(DrawMeshNow(Wrap<VE::Mesh>(other), Moved(0)), "");
    EXPECT_EQ(log.CountExact(kDrawMeshFirst), 1u);
    EXPECT_EQ(device->drawCount, 0u);
}

TEST_F(ImmediateDrawing, TheQualityLevelMayRefuseAPassWithoutAnError)
{
    // The count includes pass 1 even while the quality level refuses it.
    ASSERT_EQ(material->get_passCount(), 2);
    ASSERT_TRUE(SetPass(material, 0));
    const MaterialSetPassRecord first = GetMaterialSetPassRecord();
    {
        ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
        device->ClearCalls();
        // A refusal gives false with nothing in the log, unlike the out-of-range pass at the end,
        // which gives false and logs an error.
        EXPECT_FALSE(SetPass(material, 1)) << "soft vegetation is off";
        EXPECT_TRUE(log.Entries().empty()) << "refused quietly";
        EXPECT_EQ(device->Count("SetShadersThreadable"), 0u) << "nothing applied";
        EXPECT_EQ(GetMaterialSetPassRecord().channelBindings, first.channelBindings) << "the earlier pass stays";
    }
    SetSoftVegetation(true);
    // The same material accepts the pass once the option is on, so the check is made at each
    // SetPass and not fixed when the material was created.
    EXPECT_TRUE(SetPass(material, 1));
    EXPECT_NE(GetMaterialSetPassRecord().channelBindings, nullptr);

    // A pass number out of range is still the logged error.
    ScopedLogCapture log(ScopedLogCapture::Source::kPreprocess);
    // Valid passes are 0 and 1, so 2 is the first number out of range.
    EXPECT_FALSE(SetPass(material, 2));
    EXPECT_EQ(log.CountExact("Trying to access pass 2, but material 'Test/Immediate' subshader (0) has only 2 valid "
                             "passes."),
              1u);
}

TEST_F(ImmediateDrawing, SetBufferHandsTheBufferToTheMaterialByName)
{
    auto* buffer = static_cast<VE::ComputeBuffer*>(ambrel::NewObject(VE::ManagedClassOf<VE::ComputeBuffer>()));
    buffer->Ctor(4, 16);
    ASSERT_NE(buffer->m_Ptr, nullptr);
    const uint32_t gpu = static_cast<ComputeBuffer*>(buffer->m_Ptr)->GetBufferID();
    // 0 is what is stored for "no buffer", so a real handle has to differ from it or the checks
    // below would prove nothing.
    ASSERT_NE(gpu, 0u);
    const int name = FastPropertyName::IndexForName("_Points");

    ScriptingMethodPtr method = FindScriptingMethod(apitest::EngineClass("Material"), "SetBuffer", 2);
    ASSERT_NE(method, nullptr) << "declared on the managed class";
    // Calls SetBuffer as a script would and returns the class name of the exception, or an empty
    // string when none was raised.
    auto setBuffer = [&](VE::Material* target, const char* property, VE::ComputeBuffer* value)
    {
        ScriptingInvocation call(method);
        call.target = reinterpret_cast<ScriptingObjectPtr>(target);
        call.arguments.AddString(property);
        call.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(value));
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        return std::string(exception ? reinterpret_cast<ambrel::Object*>(exception)->klass->name : "");
    };
    // Reads the handle from the material's own sheet. -1 means there is no entry, which keeps it
    // apart from a stored handle of 0; the 64-bit result has room for both.
    auto stored = [&]() -> int64_t
    {
        const ShaderPropertySheet* sheet = NativeOf<Material>(material)->GetPropertySheet();
        const uint32_t* value = sheet ? sheet->FindBuffer(name) : nullptr;
        return value ? int64_t(*value) : -1;
    };

    EXPECT_EQ(setBuffer(material, "_Points", buffer), "");
    EXPECT_EQ(stored(), int64_t(gpu));

    // A dead material raises and the live one keeps its buffer.
    auto* dead = NewManaged<VE::Material>("Material");
    dead->CtorWithShader(Wrap<VE::Shader>(shader));
    // Destroyed here and therefore not added to made. The managed object stays behind as the dead
    // target.
    DestroySingleObject(NativeOf<Material>(dead));
    EXPECT_EQ(setBuffer(dead, "_Points", nullptr), "NullReferenceException");
    auto native = apitest::NativeCall<void (*)(ScriptingObjectPtr, ICallString, ScriptingObjectPtr)>(
        "VeltoEngine.Material::SetBuffer");
    // Calls the internal function directly with a null material, so the check is known to sit in
    // the native entry as well as behind the managed method.
    EXPECT_EQ(bindingtest::ExceptionMessage([&] { native(nullptr, ICallString{reinterpret_cast<ScriptingStringPtr>(S("_Points"))}, nullptr); }),
              "NullReferenceException: ");
    EXPECT_EQ(stored(), int64_t(gpu));

    // No buffer, or one already released, stores handle 0.
    EXPECT_EQ(setBuffer(material, "_Points", nullptr), "");
    // 0 and not -1: the entry is overwritten and stays in the sheet.
    EXPECT_EQ(stored(), 0);
    // Puts the real handle back first, so that the 0 after Dispose is a change and not a leftover
    // from the null case.
    material->SetBuffer(ambrel::NewString("_Points"), buffer);
    EXPECT_EQ(stored(), int64_t(gpu));
    buffer->Dispose();
    material->SetBuffer(ambrel::NewString("_Points"), buffer);
    EXPECT_EQ(stored(), 0);
}
} // namespace
