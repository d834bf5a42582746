// Older stored layouts of the canvas classes read into the current ones, and
// the writer of the canvas transfer fuzz target's seeds.
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/ui/UITestSupport.h"

#include <cstdio>
#include <limits>
#include <string>

using namespace ui_test;

namespace
{
// A first canvas form: no override switches, no sorting.
struct OldCanvas
{
    int renderMode = 0;
    float planeDistance = 25.0f;
    bool pixelPerfect = true;
    bool receivesEvents = false;
    // The fields are matched to the current canvas by these name strings, so they must stay
    // spelled as the current class stores them. The sortings, both override switches and m_Camera
    // are absent here.
    template <class T> void Transfer(T& t)
    {
        // One below the version 2 that StoredFormsHaveTheFieldsTypesAndFlagsInOrder expects of the
        // current canvas, which marks this layout as the older one.
        t.SetVersion(1);
        t.Transfer(renderMode, "m_RenderMode");
        t.Transfer(planeDistance, "m_PlaneDistance");
        t.Transfer(pixelPerfect, "m_PixelPerfect");
        t.Transfer(receivesEvents, "m_ReceivesEvents");
        // Two ints' worth of data and two bools make 4 + 4 + 1 + 1 = 10 bytes, which the alignment
        // pads to 12.
        t.Align();
    }
};

// Values no setter would store.
struct WildCanvas
{
    int renderMode = 7;
    // NaN compares false with every number, so a range check written as "too small or too large"
    // does not catch it.
    float planeDistance = std::numeric_limits<float>::quiet_NaN();
    bool pixelPerfect = true, receivesEvents = true, overrideSorting = true, overridePixelPerfect = true;
    int sortingLayerID = -123456;
    // The lowest int16_t; its negation, 32768, does not fit the type.
    int16_t sortingOrder = -32768;
    template <class T> void Transfer(T& t)
    {
        // The current version number, so what is odd in this seed is its values and the lack of
        // m_Camera, not its age.
        t.SetVersion(2);
        t.Transfer(renderMode, "m_RenderMode");
        t.Transfer(planeDistance, "m_PlaneDistance");
        t.Transfer(pixelPerfect, "m_PixelPerfect");
        t.Transfer(receivesEvents, "m_ReceivesEvents");
        t.Transfer(overrideSorting, "m_OverrideSorting");
        t.Transfer(overridePixelPerfect, "m_OverridePixelPerfect");
        t.Align();
        t.Transfer(sortingLayerID, "m_SortingLayerID");
        t.Transfer(sortingOrder, "m_SortingOrder");
    }
};

// A group without the parent switch and with an alpha out of range.
struct OldGroup
{
    float alpha = 5.0f;
    bool interactable = false;
    bool blocksRaycasts = false;
    // No version is set here, unlike in the canvas layouts. What tells this form from the current
    // group is the missing m_IgnoreParentGroups.
    template <class T> void Transfer(T& t)
    {
        t.Transfer(alpha, "m_Alpha");
        t.Transfer(interactable, "m_Interactable");
        t.Transfer(blocksRaycasts, "m_BlocksRaycasts");
        t.Align();
    }
};

class CanvasTransferTest : public UITest
{
};
} // namespace

TEST_F(CanvasTransferTest, OlderLayoutsReadWithDefaultsForTheMissingFields)
{
    OldCanvas old;
    // Made without a game object, so it is not under m_Roots and TearDown does not reach it; the
    // test destroys it by hand.
    UI::Canvas* canvas = NewObject<UI::Canvas>();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassCanvas, old), *canvas));
    EXPECT_EQ(canvas->GetStoredRenderMode(), UI::kRenderOverlay);
    EXPECT_FLOAT_EQ(canvas->GetPlaneDistance(), 25.0f);
    EXPECT_TRUE(canvas->GetPixelPerfect());
    EXPECT_FALSE(canvas->GetReceivesEvents());
    // From here on the expected values are the canvas's own defaults, since OldCanvas stores
    // neither field.
    EXPECT_FALSE(canvas->GetOverrideSorting());
    EXPECT_EQ(canvas->GetSortingOrder(), 0);
    DestroySingleObject(canvas);

    OldGroup oldGroup;
    UI::CanvasGroup* group = NewObject<UI::CanvasGroup>();
    ASSERT_TRUE(player_test::ReadFromFile(player_test::FileWithLayout(kClassCanvasGroup, oldGroup), *group));
    // The file holds an alpha of 5; after this call the group must report it limited to 1.
    group->CheckConsistency();
    EXPECT_FLOAT_EQ(group->GetAlpha(), 1.0f);
    EXPECT_FALSE(group->GetInteractable());
    EXPECT_FALSE(group->GetIgnoreParentGroups());
    DestroySingleObject(group);
}

// Writes the seed corpus of fuzz/canvas_transfer. Run on demand:
// --gtest_also_run_disabled_tests --gtest_filter='*WriteTransferFuzzSeeds'.
TEST_F(CanvasTransferTest, DISABLED_WriteTransferFuzzSeeds)
{
    const std::string folder = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/canvas_transfer/";
    // The folder must exist already, since fopen creates files but not directories. A fatal
    // assertion inside the lambda leaves only the lambda, so the remaining seeds are still tried.
    auto save = [&](const std::string& name, const dynamic_array<uint8_t>& bytes)
    {
        FILE* f = std::fopen((folder + name).c_str(), "wb");
        ASSERT_NE(f, nullptr) << folder + name;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    UI::Canvas& canvas = MakeCanvas("Canvas");
    canvas.SetRenderMode(UI::kRenderCamera);
    canvas.SetWorldCamera(&MakeCamera());
    canvas.SetSortingOrder(3);
    UI::CanvasGroup& group = Add<UI::CanvasGroup>(MakeRect("Group"));
    group.SetAlpha(0.5f);
    UI::CanvasRenderer& renderer = MakeRenderer("Renderer", canvas.GetGameObject());
    // The list type is spelled out because three different pointer types would not deduce to one.
    // Three objects, two byte orders and two type tree settings give 12 files.
    for (Object* object : std::initializer_list<Object*>{&canvas, &group, &renderer})
        for (const bool big : {false, true})
            for (const bool trees : {false, true})
            {
                SerializedFileWriterOptions options;
                options.bigEndian = big;
                options.typeTrees = trees;
                SerializedFileWriter writer(options);
                writer.AddObject(object, 1);
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                // This assertion is in the test body, so a failed write ends the whole run, unlike
                // a file that cannot be opened in save.
                ASSERT_TRUE(writer.Write(bytes));
                // Both switches go into the name, from "_little_plain" to "_big_trees", or later
                // rounds would overwrite earlier ones.
                save(std::string(object->GetClassName()) + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain"),
                     bytes);
            }
    OldCanvas oldCanvas;
    save("Canvas_v1", player_test::FileWithLayout(kClassCanvas, oldCanvas));
    WildCanvas wild;
    save("Canvas_wild_values", player_test::FileWithLayout(kClassCanvas, wild));
    OldGroup oldGroup;
    save("CanvasGroup_old_alpha_out_of_range", player_test::FileWithLayout(kClassCanvasGroup, oldGroup));
}

TEST_F(CanvasTransferTest, StoredFormsHaveTheFieldsTypesAndFlagsInOrder)
{
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags; // the meta flags that must be set
    };
    // Builds the object's type tree and walks its top-level fields against the list, which must be
    // complete from its first name to the end of the tree.
    auto check = [](Object& object, std::initializer_list<Field> fields, uint16_t version)
    {
        TypeTree tree;
        TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
        object.TransferTypeTreeBuild(build);
        EXPECT_EQ(tree.Root()->m_Version, version) << tree.Dump();
        // Next moves between siblings, so the parts inside a PPtr<Camera> are stepped over and
        // m_PlaneDistance follows m_Camera directly. If the first listed name is never found, the
        // search runs off the end and the first assertion below reports it.
        TypeTreeIterator it = tree.Root().Children();
        // Past the behaviour's own fields.
        while (it && std::string(it.Name()) != fields.begin()->name)
            it = it.Next();
        for (const Field& f : fields)
        {
            ASSERT_TRUE(it) << f.name << "\n" << tree.Dump();
            EXPECT_STREQ(it.Name(), f.name);
            EXPECT_STREQ(it.Type(), f.type) << f.name;
            // Only the listed bits are compared: 0x800 demands that bit and ignores others, while
            // 0 accepts whatever flags the field has.
            EXPECT_EQ(it->m_MetaFlag & f.flags, f.flags) << f.name;
            it = it.Next();
        }
        // Catches a field added at the end of the class but not to the list.
        EXPECT_FALSE(it) << "no field after the last";
    };
    UI::Canvas& canvas = MakeCanvas("Canvas");
    check(canvas,
          {{"m_RenderMode", "int", 0},
           {"m_Camera", "PPtr<Camera>", 0x800},
           {"m_PlaneDistance", "float", 0},
           {"m_PixelPerfect", "bool", 0},
           {"m_ReceivesEvents", "bool", 0},
           {"m_OverrideSorting", "bool", 0},
           {"m_OverridePixelPerfect", "bool", 0},
           {"m_SortingLayerID", "int", 0x1},
           {"m_SortingOrder", "SInt16", 0x1}},
          2);
    UI::CanvasGroup& group = Add<UI::CanvasGroup>(MakeRect("Group"));
    check(group,
          {{"m_Alpha", "float", 0x800},
           {"m_Interactable", "bool", 0},
           {"m_BlocksRaycasts", "bool", 0},
           {"m_IgnoreParentGroups", "bool", 0}},
          1);

    // Binary: the behaviour part, then int32, PPtr, float, four bytes (no
    // padding needed), int32, int16.
    dynamic_array<uint8_t> withCanvas(kMemTempAlloc), behaviourOnly(kMemTempAlloc);
    {
        MemoryCacheWriter sink(withCanvas);
        BinaryWriteTransfer write(kReadWriteFromSerializedFile, &sink);
        canvas.TransferBinaryWrite(write);
        write.CompleteWriting();
    }
    // The group serves to measure the behaviour part: its size less its own 8 bytes. Taking that
    // from the canvas's size must leave 4 + 12 + 4 + 4 + 4 + 2 = 30 bytes, so the closing int16 is
    // not padded to 32.
    UI::CanvasGroup& reference = group;
    {
        MemoryCacheWriter sink(behaviourOnly);
        BinaryWriteTransfer write(kReadWriteFromSerializedFile, &sink);
        reference.TransferBinaryWrite(write);
        write.CompleteWriting();
    }
    // The group stores 8 bytes after the behaviour part (float, three bytes, pad).
    EXPECT_EQ(withCanvas.size() - (behaviourOnly.size() - 8), 4u + 12u + 4u + 4u + 4u + 2u);
}
