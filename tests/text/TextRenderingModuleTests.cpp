// The text module: its life between start-up and clean-up, the loop step and the
// callbacks it plugs in, the forwarding of the interface, and the Font row.
#include "core/log/CallbackArray.h"
#include "Runtime/gfx/GfxDeviceCreation.h"
#include "Runtime/gfx/GfxDeviceModuleCallbacks.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/loop/PlayerLoopOrder.h"
#include "Runtime/text/TextRenderingModule.h"
#include "tests/text/FontTestSupport.h"

using namespace text_test;

namespace
{
// The two hooks take no argument, so their counts live at file scope, and SetUp zeroes them for
// each test.
int gFlushes = 0;
int gAges = 0;
void CountFlush()
{
    ++gFlushes;
}
void CountAge()
{
    ++gAges;
}
} // namespace

class TextRenderingModuleTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        wasCreated = Service<TextRendering::ITextRendering>::Get() != nullptr;
        // A module left by earlier code goes before the counting table is installed, so its
        // closing flush runs against the table it lived with.
        DestroyTextRenderingModule();
        savedHooks = Service<const TextMeshCacheHooks>::Get();
        // Copying the table in the slot keeps its other entries, and only flush and age are
        // replaced. With an empty slot the default-made table gets just these two.
        if (savedHooks != nullptr)
            hooks = *savedHooks;
        hooks.flush = &CountFlush;
        hooks.age = &CountAge;
        // The slot is given the address of a fixture member, so TearDown must put the saved
        // pointer back before the fixture dies.
        Service<const TextMeshCacheHooks>::Set(&hooks);
        gFlushes = gAges = 0;
    }
    void TearDown() override
    {
        // The module is destroyed while the counting table is still in place, and a module that
        // existed before is made again only once the saved table is back.
        DestroyTextRenderingModule();
        Service<const TextMeshCacheHooks>::Set(savedHooks);
        if (wasCreated)
            CreateTextRenderingModule();
        FontTest::TearDown();
    }
    bool wasCreated = false;
    TextMeshCacheHooks hooks;
    const TextMeshCacheHooks* savedHooks = nullptr;
};

TEST_F(TextRenderingModuleTest, LivesBetweenCreationAndDestructionWithItsHooks)
{
    // The loop's ageing step is registered once and ages only while the module lives.
    const PlayerLoopCallback age = FindPlayerLoopCallback(kStageEarlyUpdate, kOrderText);
    // The step is found before any module exists, and this one pointer is then called before,
    // during and after the module's life.
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(Service<TextRendering::ITextRendering>::Get(), nullptr);
    age();
    EXPECT_EQ(gAges, 0);
    CreateTextRenderingModule();
    ASSERT_NE(Service<TextRendering::ITextRendering>::Get(), nullptr);
    age();
    EXPECT_EQ(gAges, 1);

    // A finished scene load and the device's second list flush the cache.
    GetGlobalCallbacks().levelLoadFinished.Invoke();
    EXPECT_EQ(gFlushes, 1);
    GetGfxDeviceModuleCallbacks().textRendering[1].Invoke();
    EXPECT_EQ(gFlushes, 2);
    // The device's first list empties every dynamic atlas, then flushes.
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    const uint16_t text[] = {'a', 'b'};
    // The glyphs are put in the atlas first, so that their absence after the callback proves it
    // was emptied. Zeroing the counter next keeps the request itself out of the count.
    ASSERT_TRUE(font->RequestCharactersInTexture(text, 2));
    gFlushes = 0;
    GetGfxDeviceModuleCallbacks().textRendering[0].Invoke();
    EXPECT_FALSE(font->HasCharacterInTexture('a', 0, 0));
    EXPECT_EQ(gFlushes, 1);

    Service<TextRendering::ITextRendering>::Get()->FlushCache();
    EXPECT_EQ(gFlushes, 2);
    EXPECT_EQ(Service<TextRendering::ITextRendering>::Get()->FindCharacterIndexAtOffset(*font, text, 2, 0, 0, 1.0f),
              0u);

    DestroyTextRenderingModule();
    EXPECT_EQ(Service<TextRendering::ITextRendering>::Get(), nullptr);
    EXPECT_EQ(gFlushes, 3) << "destruction flushes the cache";
    age();
    EXPECT_EQ(gAges, 1);
    GetGlobalCallbacks().levelLoadFinished.Invoke();
    EXPECT_EQ(gFlushes, 3) << "nothing left registered";
    // Created again, it registers once more (not twice).
    CreateTextRenderingModule();
    // The count goes from 3 to 4. A callback registered twice would make it 5.
    GetGlobalCallbacks().levelLoadFinished.Invoke();
    EXPECT_EQ(gFlushes, 4);
}

TEST_F(TextRenderingModuleTest, FontClassIsRegisteredUnderNamedObject)
{
    const ClassRecord* record = GetClassRecord(kClassFont);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(ClassIDToName(kClassFont), "Font");
    EXPECT_TRUE(IsDerivedFrom(kClassFont, kClassNamedObject));
    // Making the object from its class ID alone shows that the registered row can build a Font.
    // The test owns the result and destroys it.
    Object* made = Object::Produce(kClassFont, 0, kMemFont, kCreateObjectDefault);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_instanceid_cast<Font>(made), nullptr);
    EXPECT_EQ(made->GetClassID(), kClassFont);
    DestroySingleObject(made);
}

TEST_F(TextRenderingModuleTest, WithoutACacheNothingIsLaidOutAndTheHooksDoNothing)
{
    // SetUp has just filled the slot, so it is emptied here before the module is created.
    Service<const TextMeshCacheHooks>::Set(nullptr);
    CreateTextRenderingModule();
    TextRendering::ITextRendering* module = Service<TextRendering::ITextRendering>::Get();
    ASSERT_NE(module, nullptr);
    Font* font = MakeDynamicFont("DejaVuSans.ttf", 16);
    const UTF16Buffer text("ab");
    EXPECT_EQ(module->GenerateText(text, font, 0, 0, false, false, Color32(255, 255, 255, 255), 16, 0.0f, 4.0f, 1.0f,
                                   1.0f, 0),
              nullptr);
    module->FlushCache();
    const PlayerLoopCallback age = FindPlayerLoopCallback(kStageEarlyUpdate, kOrderText);
    ASSERT_NE(age, nullptr);
    age();
    GetGlobalCallbacks().levelLoadFinished.Invoke();
    // Both counters only ever go up, so a sum of 0 means that neither hook ran.
    EXPECT_EQ(gFlushes + gAges, 0) << "the counting table is out of the slot";
}
