#pragma once
// The shader tests' world: the object model and start-up entries, a
// recording device current with GLES 3 capabilities, GPU programs that
// always build (or refuse when their text says "UNSUPPORTED"), and the
// built-in error shader registered as a resource.
#include "Runtime/gfx/GfxCaps.h"
#include "Runtime/gfx/GfxDevice.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "tests/support/RecordingGfxDevice.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace shaders_test
{
void EnsureShaderWorld();
// GPU programs made through the fake factory so far.
int CreatedProgramCount();
// While set, new stand-in programs report a parameter set of their own (one
// vector, "_Color"), as a real back end reflects its uniforms.
void SetStandInProgramsReflect(bool reflect);

// The error shader of the tests (built from the data builder's text).
Shader* TestErrorShader();
// A shader object with the text, post-loaded as code makes it.
Shader* MakeShader(const std::string& text);

class ShaderTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // One device for the whole program: state objects made by it live in
    // shaders that outlive a test.
    velto::test::RecordingGfxDevice* device = nullptr;
    GfxDevice* previousDevice = nullptr;
    GfxCaps savedCaps;
};

// A small text: one pass with the given state lines and a vertex and
// fragment program.
std::string PassShader(const std::string& name, const std::string& state, const std::string& extra = "");
// Parses text (GLES 3 renderer); errors receives the messages.
std::unique_ptr<Prismel::ParserShader> Parse(const std::string& text, ShaderErrors& errors, int renderer = 11);
} // namespace shaders_test
