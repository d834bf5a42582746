#pragma once
// The built-in font "Arial.ttf": a dynamic font over DejaVu Sans (from
// fonts-dejavu-core) under that resource name, with its atlas texture and
// its material on "Font.shader".
class Object;

namespace databuild
{
// Where DejaVu Sans is read from.
const char* BuiltinFontFilePath();
// Fills the font, its material and its texture as the built-in resources
// file is written (after the shaders were filled): the texture comes last,
// and links the three.
void FillBuiltinFontResource(Object& object, const char* resourceName);
} // namespace databuild
