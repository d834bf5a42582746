// The Metal programs the data builder writes beside each GLES 3 program.
#include "tools/databuild/MetalPrograms.h"
#include "tools/databuild/ShaderContent.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
TEST(MetalPrograms, Debug)
{
    const char* text = databuild::FindBuiltinShaderSource("Internal-ErrorShader.shader");
    ASSERT_NE(text, nullptr);
    std::printf("%s\n", databuild::AddMetalPrograms(text).c_str());
}
} // namespace
