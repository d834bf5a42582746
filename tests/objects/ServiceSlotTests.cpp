// The object model's slots for what higher layers own: each owner fills its
// slot when it registers, the object model's calls go through the slot, and
// an empty slot answers as the object model does without the owner.
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/GameObjectHelpers.h"
#include "Runtime/objects/GfxDeviceServices.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/objects/PlayerServices.h"
#include "Runtime/objects/RendererServices.h"
#include "Runtime/objects/ScriptingObjects.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/physics/CollisionRecord.h"
#include "Runtime/textures/TextureUpload.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace objects_test;

namespace
{
// The smallest concrete texture that can be created. The sampler test needs a real object with its
// own texture ID, not pixels, so loading and unloading do nothing and the size is a fixed 4 by 4.
class PlainTexture : public Texture
{
public:
    PlainTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    int GetDimension() const override { return 2; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return 4; }
    int GetDataHeight() const override { return 4; }
    void UnloadFromGfxDevice() override {}
    void UploadToGfxDevice() override {}
};

// What the stand-in owners below were asked.
struct Calls
{
    std::vector<TextureID> freed;
    std::vector<TextureID> registered;
    // Compared by address with the record the test passed in; null until the converter has been
    // called.
    const CollisionRecord* converted = nullptr;
    std::vector<std::pair<Texture*, TextureID>> samplers;
};
// The recording lambdas below capture nothing, so what they note has to live at namespace scope.
// SetUp empties it before each test.
Calls gCalls;
// Serves by its address alone. Cast to Object* or ScriptingObjectPtr it is a non-null pointer the
// tests can recognise; it names no real object, so it may be compared but must not be
// dereferenced.
int gSentinel = 0;

class StandInDevice : public IGfxDeviceServices
{
public:
    // A fixed ID, so a test can tell an answer that came through the slot from one drawn from the
    // counter.
    TextureID CreateTextureID() override { return 1234; }
    void FreeTextureID(TextureID id) override { gCalls.freed.push_back(id); }
    void RegisterNativeTexture(TextureID id, NativeTexturePtr, int) override { gCalls.registered.push_back(id); }
    bool IsDeviceCreated() override { return true; }
};

// Returns the table by value, while the slot keeps only an address. The caller must hold the
// result in a variable that lives as long as the slot points to it.
PlayerServiceFunctions StandInPlayer()
{
    PlayerServiceFunctions player;
    player.getGameClock = []
    {
        GameClock clock;
        clock.frameCount = 7;
        // 0.25 is exact in binary, so the tests can compare it with EXPECT_EQ instead of a
        // tolerance.
        clock.deltaTime = 0.25f;
        return clock;
    };
    // Ignores both arguments, so the tests may ask for a resource name that does not exist.
    player.getBuiltinResource = [](ClassID, const std::string&) { return reinterpret_cast<Object*>(&gSentinel); };
    player.markReachable = nullptr;
    return player;
}

// Puts every owner's filling back, whatever the test did to the slots.
class ObjectModelSlots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        gCalls = Calls();
    }
    void TearDown() override
    {
        Service<const PlayerServiceFunctions>::Set(m_Player);
        Service<IGfxDeviceServices>::Set(m_Device);
        // Static because the slot stores the pointer and goes on using it after TearDown returns;
        // a local would leave it dangling for the next test.
        static const CollisionConverter kPhysics{&CollisionRecordToManaged};
        Service<const CollisionConverter>::Set(&kPhysics);
        Texture::SetSamplerSettingsApplier(&ApplyBaseTextureSettings);
    }

    // Read when the fixture object is constructed, before the test body can replace the slot.
    const PlayerServiceFunctions* const m_Player = Service<const PlayerServiceFunctions>::Get();
    IGfxDeviceServices* const m_Device = Service<IGfxDeviceServices>::Get();
};
} // namespace

TEST_F(ObjectModelSlots, EveryOwnerFillsItsSlotWhenItRegisters)
{
    const PlayerServiceFunctions* player = Service<const PlayerServiceFunctions>::Get();
    const ShaderQueries* shaders = Service<const ShaderQueries>::Get();
    // Both pointers are read through in the table below, so a null has to end the test here
    // instead of crashing it.
    ASSERT_NE(player, nullptr);
    ASSERT_NE(shaders, nullptr);
    const struct
    {
        const char* slot;
        bool filled;
    } cases[] = {
        {"graphics device services", Service<IGfxDeviceServices>::Get() != nullptr},
        {"managed runtime objects", Service<IScriptingObjects>::Get() != nullptr},
        {"default material", shaders->getDefaultMaterialID != nullptr},
        {"shader property names", shaders->internPropertyName != nullptr},
        {"game clock", player->getGameClock != nullptr},
        {"built-in resources", player->getBuiltinResource != nullptr},
        {"collector marking", player->markReachable != nullptr},
    };
    // EXPECT inside the loop reports each empty slot by name in one run, not just the first.
    for (const auto& c : cases)
        EXPECT_TRUE(c.filled) << c.slot;
}

TEST_F(ObjectModelSlots, PlayerCallsGoThroughTheSlotAndAnEmptySlotAnswersAsWithoutAPlayer)
{
    PlayerServiceFunctions standIn = StandInPlayer();
    Service<const PlayerServiceFunctions>::Set(&standIn);
    EXPECT_EQ(GetGameClock().frameCount, 7);
    EXPECT_EQ(GetGameClock().deltaTime, 0.25f);
    EXPECT_EQ(GetBuiltinResource(kClassShader, "Any"), reinterpret_cast<Object*>(&gSentinel));

    // A table of null entries and no table at all both mean no player.
    PlayerServiceFunctions empty;
    // The null pointer comes last on purpose: after the loop the slot no longer holds the address
    // of empty or standIn, which both end with this function.
    for (PlayerServiceFunctions* table : {&empty, static_cast<PlayerServiceFunctions*>(nullptr)})
    {
        Service<const PlayerServiceFunctions>::Set(table);
        const GameClock clock = GetGameClock();
        EXPECT_EQ(clock.frameCount, 0);
        EXPECT_EQ(clock.curTime, 0.0);
        EXPECT_EQ(clock.deltaTime, 0.0f);
        EXPECT_EQ(GetBuiltinResource(kClassShader, "Any"), nullptr);
    }
}

TEST_F(ObjectModelSlots, DeviceCallsGoThroughTheSlotAndAnEmptySlotHasNoDevice)
{
    StandInDevice device;
    Service<IGfxDeviceServices>::Set(&device);
    EXPECT_EQ(GfxCreateTextureID(), 1234u);
    EXPECT_TRUE(IsGfxDeviceCreated());
    GfxFreeTextureID(5);
    GfxRegisterNativeTexture(6, 0, 2);
    EXPECT_EQ(gCalls.freed, std::vector<TextureID>{5});
    EXPECT_EQ(gCalls.registered, std::vector<TextureID>{6});

    // Also detaches the local device before it goes out of scope. From here on the lists in gCalls
    // must not grow.
    Service<IGfxDeviceServices>::Set(nullptr);
    EXPECT_FALSE(IsGfxDeviceCreated());
    // Nothing may draw an ID between this call and NextTextureID below, or the two would not be
    // consecutive.
    const TextureID first = GfxCreateTextureID();
    EXPECT_EQ(NextTextureID(), first + 1) << "without a device the IDs come from the one counter";
    GfxFreeTextureID(7);
    GfxRegisterNativeTexture(8, 0, 2);
    // Still the single entries 5 and 6 from before: freeing 7 and registering 8 without a device
    // went nowhere.
    EXPECT_EQ(gCalls.freed.size(), 1u);
    EXPECT_EQ(gCalls.registered.size(), 1u);
}

TEST_F(ObjectModelSlots, CollisionsAndSamplersReachTheirOwnersThroughTheSlot)
{
    // Static for the same reason as in TearDown: the slot keeps the address. The lambda returns
    // the sentinel so that both the argument and the result can be followed through the slot.
    static const CollisionConverter kRecording{[](const CollisionRecord* record)
                                               {
                                                   gCalls.converted = record;
                                                   return reinterpret_cast<ScriptingObjectPtr>(&gSentinel);
                                               }};
    Service<const CollisionConverter>::Set(&kRecording);
    CollisionRecord record{};
    EXPECT_EQ(ConvertCollisionToManaged(&record), reinterpret_cast<ScriptingObjectPtr>(&gSentinel));
    EXPECT_EQ(gCalls.converted, &record);
    Service<const CollisionConverter>::Set(nullptr);
    EXPECT_EQ(ConvertCollisionToManaged(&record), nullptr) << "no managed collision without physics";

    // The label is given twice: the first is for the allocation, the second is passed on to the
    // constructor together with the mode.
    PlainTexture* texture = velto::NewWithLabel<PlainTexture>(kMemTexture, kMemTexture, kCreateObjectDefault);
    Texture::SetSamplerSettingsApplier([](Texture& target, TextureID id)
                                       { gCalls.samplers.emplace_back(&target, id); });
    texture->ApplySettings();
    // The lines below index the first entry, so an empty list has to stop the test.
    ASSERT_EQ(gCalls.samplers.size(), 1u);
    EXPECT_EQ(gCalls.samplers[0].first, texture);
    EXPECT_EQ(gCalls.samplers[0].second, texture->GetTextureID()) << "the texture's own ID";
    // With no applier set, ApplySettings has to return without a call; the count staying at 1
    // shows that. TearDown installs the real applier again.
    Texture::SetSamplerSettingsApplier(nullptr);
    texture->ApplySettings();
    EXPECT_EQ(gCalls.samplers.size(), 1u);
    // OnBeforeDestroy gives up the texture ID and needs a live object, so it comes before the
    // memory is released.
    texture->OnBeforeDestroy();
    DestroyObjectMemory(texture);
}
