// The built-in font the data builder writes: "Arial.ttf" in the built-in
// resources file, a dynamic font over DejaVu Sans with its atlas texture and
// its material on "Font.shader", renders glyphs once loaded.
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Texture2D.h"
#include "tests/text/FontTestSupport.h"
#include "tools/databuild/DataBuilder.h"

using namespace text_test;

class BuiltinFontTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        // A manager that already exists is reused, so tests sharing a process also share it.
        if (GetPersistentManagerPtr() == nullptr)
            InitPersistentManager();
        data = databuild::BuildTemporaryDataFolder();
        ASSERT_FALSE(data.empty());
    }
    void TearDown() override
    {
        databuild::RemoveTemporaryDataFolder(data);
        FontTest::TearDown();
    }
    // Turns the file's path and a local ID into an instance ID, fetches the object for it and
    // casts it to T. Callers check for null before they use the result.
    template <class T> T* Load(int64_t localID)
    {
        const std::string path = data + "/velto default resources";
        return dynamic_instanceid_cast<T>(
            InstanceIDToObject(GetPersistentManager().GetInstanceIDForPath(path, localID)));
    }
    std::string data;
};

TEST_F(BuiltinFontTest, ArialResourceIsADynamicDejaVuFontThatRenders)
{
    Font* font = Load<Font>(10102);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "Arial.ttf");
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->GetFontSize(), 16);
    ASSERT_FALSE(font->GetFontNames().empty());
    EXPECT_EQ(font->GetFontNames()[0], "DejaVu Sans") << "the file's family goes first";
    EXPECT_EQ(font->GetFontNames().back(), "Arial");
    EXPECT_GT(font->GetAscent(), 10.0f);

    Texture2D* texture = Load<Texture2D>(10103);
    ASSERT_NE(texture, nullptr);
    // Comparing pointers shows that the font's own reference and the direct load by local ID give
    // one object, not two copies.
    EXPECT_EQ(font->GetTexturePPtr().Get(), texture);
    EXPECT_EQ(texture->GetTextureFormat(), 1);
    Material* material = Load<Material>(10100);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(font->GetMaterial().Get(), material);
    ASSERT_NE(material->GetShader(), nullptr);
    EXPECT_EQ(material->GetShader(), Load<Shader>(10101));
    EXPECT_EQ(material->GetTexture(FastPropertyName::IndexForName("_MainTex")), texture);

    // Uploads made while loading are dropped here, so the count at the end covers the request
    // alone.
    device.subUploads.clear();
    // 0x0141 lies past the first 256 characters, so the run is not plain ASCII alone.
    const uint16_t text[] = {'V', 'e', 'l', 't', 'o', 0x0141};
    ASSERT_TRUE(font->RequestCharactersInTexture(text, 6));
    for (uint16_t c : text)
        EXPECT_GT(font->GetCharacterWidth(c), 3.0f) << c;
    // The six characters differ from each other and each takes one upload; a repeated letter in
    // the text would break this count.
    EXPECT_EQ(device.subUploads.size(), 6u);
}
