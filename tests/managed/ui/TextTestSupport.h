#pragma once
// Fonts for the text tests: the dynamic font the built-in "Arial.ttf"
// resource is (DejaVu Sans through FreeType, size 16, its atlas texture and
// material), and a font of fixed glyph bitmaps made of glyph records; a text
// that notes its mesh builds; the mesh a text builds, read back.
#include "managed/ui/Text.h"
#include "tests/managed/ui/GraphicTestSupport.h"

#include <vector>

namespace texttest
{
namespace VE = VeltoEngine;
using VE::UI::Text;

// Destroys the native fonts (with their textures and materials) it made.
class TestFonts
{
public:
    TestFonts() = default;
    ~TestFonts();
    TestFonts(const TestFonts&) = delete;
    TestFonts& operator=(const TestFonts&) = delete;

    // Null (and the test skips) when the DejaVu file is missing.
    VE::Font* Dynamic(int size = 16);
    // A font of fixed glyph bitmaps of that own size: 'A' to 'Z' and the
    // space, each `advance` pixels wide.
    VE::Font* Bitmap(int ownSize, float advance = 10.0f);

private:
    std::vector<int32_t> m_Made; // instance IDs
    std::vector<char> m_Bytes;
};

struct NotingText : Text
{
    void Ctor() { Text::Ctor(); }
    void OnPopulateMesh(VE::UI::VertexHelper* vh);
};

// Give back the native memory of a text's generators (of every live
// text's) now: a test ends before the collector would finalize them.
void DisposeGenerators(Text* text);
void DisposeTextGenerators();

// The positions of a vertex helper.
std::vector<VE::Vector3> Positions(VE::UI::VertexHelper* vh);
// The texture coordinates of the renderer's mesh; empty without one.
std::vector<VE::Vector2> RendererUvs(VE::UI::Graphic* graphic);
// The generator's vertices as the mesh takes them (the last four dropped).
std::vector<VE::UIVertex> DrawnVertices(VE::TextGenerator* generator);
} // namespace texttest

AMBREL_MANAGED_NAME(texttest::NotingText, "Tests", "NotingText")
