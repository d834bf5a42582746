// Writes the seed corpus of fuzz/guiskin_read: a skin with two custom
// styles, plain and byte-swapped, whole, cut short and with a damaged array
// count. Disabled: run it by name when the skin's fields change.
#include "tests/managed/imgui/IMGUITestSupport.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/New.h"
#include "Runtime/Mono/serialization/ScriptingTransfer.h"
#include "Runtime/objects/serialize/Transfer.h"

#include <filesystem>
#include <fstream>

namespace imguitest
{
TEST_F(GUIWorld, DISABLED_WriteGUISkinFuzzSeeds)
{
    VE::GUISkin* skin = VE::ScriptableObject::CreateInstance<VE::GUISkin>();
    auto* custom = static_cast<ambrel::ArrayOf<VE::GUIStyle*>*>(ambrel::NewArray(ambrel::ClassOf<VE::GUIStyle>(), 2));
    for (int i = 0; i < 2; ++i)
    {
        (*custom)[i] = ambrel::New<VE::GUIStyle>();
        (*custom)[i]->set_name(ambrel::NewString(i == 0 ? "Title" : "Small"));
        auto* native = static_cast<::GUIStyle*>((*custom)[i]->m_Ptr);
        native->m_FontSize = 12 + i;
        native->padding() = RectOffset{1, 2, 3, 4};
        native->m_WordWrap = i == 1;
    }
    skin->set_customStyles(custom);
    ScriptingClassPtr klass = reinterpret_cast<ScriptingClassPtr>(ambrel::ClassOf<VE::GUISkin>());
    const std::filesystem::path folder = std::filesystem::path(VELTO_SOURCE_DIR) / "fuzz" / "corpus" / "guiskin_read";
    std::filesystem::create_directories(folder);
    for (const bool swapped : {false, true})
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            MemoryCacheWriter sink(bytes);
            BinaryWriteTransfer write(swapped ? TransferFlags(kSwapEndianess) : TransferFlags(0), &sink);
            TransferScriptingObject(write, reinterpret_cast<ScriptingObjectPtr>(skin), klass, nullptr);
            write.CompleteWriting();
        }
        ASSERT_GT(bytes.size(), 64u);
        // The first byte picks the read: 0 plain, 1 swapped, 2 and 3 type-checked.
        for (int mode : swapped ? std::vector<int>{1, 3} : std::vector<int>{0, 2})
        {
            auto save = [&](const std::string& name, const dynamic_array<uint8_t>& body, size_t length) {
                std::ofstream out(folder / (name + "_mode" + std::to_string(mode)), std::ios::binary);
                out.put(static_cast<char>(mode));
                out.write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(length));
            };
            save("skin", bytes, bytes.size());
            save("skin_cut", bytes, bytes.size() / 2);
            dynamic_array<uint8_t> damaged(bytes);
            // The custom-style count sits after the font reference and the
            // twenty styles: overwrite the last count-sized word before the
            // settings with a huge count.
            for (size_t at = damaged.size() - 40; at + 4 <= damaged.size(); at += 4)
                if (damaged[at] == (swapped ? 0 : 2) && damaged[at + 3] == (swapped ? 2 : 0))
                {
                    damaged[at] = damaged[at + 1] = damaged[at + 2] = 0x7f;
                    break;
                }
            save("skin_count", damaged, damaged.size());
        }
    }
}
} // namespace imguitest

namespace imguitest
{
// The skin's styles are written with every style field and read back into
// a skin made without its constructor, as a loaded asset is.
TEST_F(GUIWorld, ASkinsStylesRoundTripThroughItsSerializedFields)
{
    VE::GUISkin* skin = VE::ScriptableObject::CreateInstance<VE::GUISkin>();
    auto* button = static_cast<::GUIStyle*>(skin->get_button()->m_Ptr);
    button->padding() = RectOffset{6, 7, 8, 9};
    button->m_Alignment = 4;
    button->m_FixedHeight = 21.5f;
    button->m_States[5].textColor = ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
    auto* custom = static_cast<ambrel::ArrayOf<VE::GUIStyle*>*>(ambrel::NewArray(ambrel::ClassOf<VE::GUIStyle>(), 1));
    (*custom)[0] = ambrel::New<VE::GUIStyle>();
    (*custom)[0]->set_name(ambrel::NewString("Title"));
    skin->set_customStyles(custom);
    ScriptingClassPtr klass = reinterpret_cast<ScriptingClassPtr>(ambrel::ClassOf<VE::GUISkin>());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer write(0, &sink);
        TransferScriptingObject(write, reinterpret_cast<ScriptingObjectPtr>(skin), klass, nullptr);
        write.CompleteWriting();
    }
    auto* read = static_cast<VE::GUISkin*>(ambrel::NewObject(ambrel::ClassOf<VE::GUISkin>()));
    MemoryCacheReader source(bytes);
    BinaryReadTransfer transfer(0, kMemTempAlloc);
    transfer.GetReader().Init(&source, 0, bytes.size());
    TransferScriptingObject(transfer, reinterpret_cast<ScriptingObjectPtr>(read), klass, nullptr);
    transfer.GetReader().End();
    ASSERT_NE(read->get_button(), nullptr);
    const auto* back = static_cast<::GUIStyle*>(read->get_button()->m_Ptr);
    EXPECT_EQ(back->padding().m_Bottom, 9);
    EXPECT_EQ(back->m_Alignment, 4);
    EXPECT_FLOAT_EQ(back->m_FixedHeight, 21.5f);
    EXPECT_FLOAT_EQ(back->m_States[5].textColor.b, 0.75f);
    EXPECT_EQ(std::string(back->m_Name.c_str()), "button");
    ASSERT_NE(read->get_customStyles(), nullptr);
    ASSERT_EQ(read->get_customStyles()->length, 1u);
    EXPECT_EQ(ambrel::StringToUTF8((*read->get_customStyles())[0]->get_name()), "Title");
}
} // namespace imguitest
