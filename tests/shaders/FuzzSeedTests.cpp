// Writes the seeds of fuzz/corpus/shader_transfer with the engine's own
// writer (run by hand with --gtest_also_run_disabled_tests).
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "tests/shaders/ShaderTestSupport.h"
#include "tools/databuild/ShaderContent.h"

#include <cstdio>

using namespace shaders_test;

class SeedTest : public ShaderTest
{
};

// Writes twelve files: three object sets, each in both byte orders and with or without type trees.
// A name joins the three choices, as in "Material_big_plain".
TEST_F(SeedTest, DISABLED_WriteTransferFuzzSeeds)
{
    // The folder must already exist, because fopen creates no directories. Files of the same name
    // are replaced.
    const std::string folder = std::string(VELTO_SOURCE_DIR) + "/fuzz/corpus/shader_transfer/";
    Shader* shader = MakeShader(databuild::FindBuiltinShaderSource("Sprites-Default.shader"));
    // The shader depends on itself, which fills the dependency list without needing a second
    // shader in the file.
    shader->GetDependencies().push_back(PPtr<Shader>(shader));
    shader->SetBaked(true);
    Material* material = Material::CreateMaterial(shader, 0);
    material->EnableKeyword("_EMISSION");
    material->SetTag(Prismel::GetShaderTagID("RenderType"), Prismel::GetShaderTagID("Opaque"));
    material->SetFloat(FastPropertyName::IndexForName("_Extra"), 2.0f);
    // Also put straight into the saved map, so the seed holds this entry whether or not SetFloat
    // saves it.
    material->GetSavedProperties().m_Floats[FastPropertyName::IndexForName("_Extra")] = 2.0f;
    ScriptMapper* mapper = NewObject<ScriptMapper>();
    mapper->AddShader(shader, "Sprites/Default");
    mapper->SetPreloadShaders(true);
    // The object a file is named after comes first and gets path ID 1. The shader it refers to
    // follows as path ID 2.
    const struct
    {
        const char* name;
        std::vector<Object*> objects;
    } files[] = {{"Shader", {shader}}, {"Material", {material, shader}}, {"ScriptMapper", {mapper, shader}}};
    for (const auto& f : files)
        for (const bool big : {false, true})
            for (const bool trees : {false, true})
            {
                SerializedFileWriterOptions options;
                options.bigEndian = big;
                options.typeTrees = trees;
                SerializedFileWriter writer(options);
                // Path IDs start again at 1 for every file, since each has its own writer.
                int64_t path = 1;
                for (Object* o : f.objects)
                    writer.AddObject(o, path++);
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                ASSERT_TRUE(writer.Write(bytes));
                const std::string name = folder + f.name + (big ? "_big" : "_little") + (trees ? "_trees" : "_plain");
                FILE* out = std::fopen(name.c_str(), "wb");
                ASSERT_NE(out, nullptr);
                std::fwrite(bytes.data(), 1, bytes.size(), out);
                std::fclose(out);
            }
    DestroySingleObject(mapper);
}
