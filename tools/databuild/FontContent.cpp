/*
 * Collects the built-in font, its material and its atlas texture while the resource objects are
 * filled one at a time, then ties them together. Each call tells by resource name and class which
 * part it was given and notes that part's instance ID in a record shared by the whole process. The
 * texture's call does the linking, so the shader, material and font must have come before it. A
 * part that cannot be found by then is left out of the links.
 */
#include "tools/databuild/FontContent.h"

#include "core/log/LogAssert.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/text/Font.h"
#include "Runtime/textures/Texture2D.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace databuild
{
namespace
{
struct BuiltinFontParts
{
    InstanceID material = 0, shader = 0, font = 0;
};

// The record lives as long as the process, so a second build overwrites the first build's IDs part
// by part.
BuiltinFontParts& Parts()
{
    static BuiltinFontParts parts;
    return parts;
}

constexpr const char* kFontResource = "Arial.ttf";
constexpr int kBuiltinFontSize = 16;
} // namespace

const char* BuiltinFontFilePath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

void FillBuiltinFontResource(Object& object, const char* resourceName)
{
    if (std::strcmp(resourceName, "Font.shader") == 0 && object.Is<Shader>())
    {
        Parts().shader = object.GetInstanceID();
        return;
    }
    if (std::strcmp(resourceName, kFontResource) != 0)
        return;
    if (object.Is<Material>())
        Parts().material = object.GetInstanceID();
    else if (Font* font = dynamic_instanceid_cast<Font>(&object))
    {
        Parts().font = font->GetInstanceID();
        font->SetConvertCase(kDynamicFontConvertCase);
        font->SetFontSize(kBuiltinFontSize);
        std::ifstream in(BuiltinFontFilePath(), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file that cannot be opened yields no bytes rather than an exception, so emptiness is
        // the test for a missing font file.
        if (bytes.empty())
            ErrorString(std::string("The built-in font's file is missing: ") + BuiltinFontFilePath());
        font->SetFontData(bytes.data(), bytes.size());
        font->SetFontNames({"Arial"});
    }
    else if (Texture2D* texture = dynamic_instanceid_cast<Texture2D>(&object))
    {
        texture->InitTexture(kInitialFontAtlasSize, kInitialFontAtlasSize, kTexFormatAlpha8, 0, 1, -1, 0);
        Font* font = dynamic_instanceid_cast<Font>(Object::IDToPointer(Parts().font));
        Material* material = dynamic_instanceid_cast<Material>(Object::IDToPointer(Parts().material));
        Shader* shader = dynamic_instanceid_cast<Shader>(Object::IDToPointer(Parts().shader));
        // Without the shader the material still gets the texture; without the material the font is
        // still given its texture.
        if (material != nullptr)
        {
            if (shader != nullptr)
                material->SetShader(shader);
            material->SetTexture(FastPropertyName::IndexForName("_MainTex"), texture);
        }
        if (font != nullptr)
        {
            font->SetTexture(PPtr<Texture>(texture));
            font->SetMaterial(PPtr<Material>(material));
        }
    }
}
} // namespace databuild
