// Display lists: shader values recorded as patches are refreshed from the
// caller's properties on every call, in both client modes, and the recorded
// stage flags come back to the client.
#include "Runtime/gfx/GpuProgramParamSet.h"
#include "tests/gfx/threaded/ClientTestSupport.h"
#include "core/base/Service.h"

namespace threaded_test
{
namespace
{
// One vector property (name 5) whose value the test sets.
class Properties : public GpuProgramPropertySource
{
public:
    explicit Properties(float value) : m_Value(value) {}
    float GetFloat(int, int* kind) const override
    {
        *kind = kPropertySourceMaterial;
        return m_Value;
    }
    BuiltinVector GetVector(int, int* kind) const override
    {
        *kind = kPropertySourceMaterial;
        return BuiltinVector{m_Value, 0, 0, 1};
    }
    void GetMatrix(int, float out[16], int* kind) const override
    {
        *kind = kPropertySourceNone;
        for (int i = 0; i < 16; ++i)
            out[i] = i % 5 == 0 ? 1.0f : 0.0f;
    }
    bool GetTexture(int, TextureID* texture, int* kind) const override
    {
        *kind = kPropertySourceNone;
        *texture = 0;
        return true;
    }
    uint32_t GetBuffer(int, int* kind) const override
    {
        *kind = kPropertySourceNone;
        return 0;
    }

private:
    float m_Value;
};

GpuProgramParamSet* gSet = nullptr;
const Properties* gRecordingProperties = nullptr;

class ThreadedDisplayListTest : public ClientTest
{
protected:
    void SetUp() override
    {
        ClientTest::SetUp();
        m_Set.AddVectorParam(5, 0, 0, 4, -1);
        gSet = &m_Set;
        static GfxClientShaderHooks hooks;
        hooks.getParamSet = [](GpuProgram*) -> const GpuProgramParamSet* { return gSet; };
        hooks.getProperties = [](const ShaderPropertySheet*) -> const GpuProgramPropertySource*
        { return gRecordingProperties; };
        Service<const GfxClientShaderHooks>::Set(&hooks);
    }
    void TearDown() override
    {
        Service<const GfxClientShaderHooks>::Set(nullptr);
        ClientTest::TearDown();
    }
    GpuProgramParamSet m_Set;
};

TEST_F(ThreadedDisplayListTest, PatchedValuesFollowEachCallsProperties)
{
    int programStorage = 0;
    GpuProgram* programs[kShaderTypeCount] = {};
    programs[kShaderVertex] = reinterpret_cast<GpuProgram*>(&programStorage);
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        GfxDeviceClient& c = Make(threaded);
        EXPECT_FALSE(c.IsShaderActive(kShaderVertex));
        const Properties recording(1.0f), second(2.0f), third(3.0f);
        gRecordingProperties = &recording;
        ASSERT_TRUE(c.BeginDisplayListRecording());
        c.SetShadersMainThread(programs, nullptr);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(c.EndDisplayListRecording(list, &recording));
        // The closing replay handed the recorded stage flags to the client.
        EXPECT_TRUE(c.IsShaderActive(kShaderVertex));
        EXPECT_FALSE(c.IsShaderActive(kShaderFragment));
        list->Call(&second);
        list->Call(&third);
        list->Release();
        TracingGfxDevice& device = Real();
        std::vector<std::string> values;
        for (const velto::test::GfxCall& call : device.calls)
            if (call.name == "SetShaders")
                values.push_back(call.args);
        EXPECT_EQ(values, (std::vector<std::string>{"1 1", "1 2", "1 3"}));
    }
}

TEST_F(ThreadedDisplayListTest, GpuProgramsAreNeverPartOfAList)
{
    GfxDeviceClient& c = Make(true);
    ASSERT_TRUE(c.BeginDisplayListRecording());
    GpuProgramCreationInfo info;
    c.CreateGpuProgram("!!GLES3x program", info);
    // Created before the recording ends: the worker ran it from the ring.
    EXPECT_EQ(real->Count("CreateGpuProgram"), 1u);
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(c.EndDisplayListRecording(list, nullptr));
    list->Call(nullptr);
    list->Release();
    EXPECT_EQ(Real().Count("CreateGpuProgram"), 1u);
}

TEST_F(ThreadedDisplayListTest, ListsCallingListsNestOneWorkerLevelEach)
{
    GfxDeviceClient& c = Make(true);
    ThreadedDisplayList* inner = nullptr;
    ASSERT_TRUE(c.BeginDisplayListRecording());
    c.SetLODFade(0.5f);
    ASSERT_TRUE(c.EndDisplayListRecording(inner, nullptr));
    // The outer recording holds a call of the inner list.
    ThreadedDisplayList* outer = nullptr;
    ASSERT_TRUE(c.BeginDisplayListRecording());
    inner->Call(nullptr);
    c.SetLODFade(0.75f);
    ASSERT_TRUE(c.EndDisplayListRecording(outer, nullptr));
    outer->Call(nullptr);
    outer->Release();
    inner->Release();
    TracingGfxDevice& device = Real();
    // The inner list: its own closing replay, one inside the outer closing
    // replay and one inside the call.
    EXPECT_EQ(device.Count("SetLODFade"), 5u);
    EXPECT_EQ(device.LastArgs("SetLODFade"), "0.75");
    EXPECT_EQ(c.GetWorker()->GetDepth(), 0);
}
} // namespace
} // namespace threaded_test
