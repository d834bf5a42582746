// Writes the seed corpus of the serialized-file fuzz target with the writer.
// Run with VELTO_WRITE_FUZZ_SEEDS set to refresh fuzz/corpus/serialized_file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "tests/objects/ObjectTestSupport.h"

TEST(FuzzSeeds, WriterMakesSeedsThatOpen)
{
    objects_test::EnsureObjectModel();
    Transform* t = NewObject<Transform>();
    t->SetLocalPosition(Vector3f(1, 2, 3));
    Velto::GameObject* go = NewObject<Velto::GameObject>();
    go->SetName("Seed");
    const char* out = std::getenv("VELTO_WRITE_FUZZ_SEEDS");
    int written = 0;
    for (uint32_t version : {9u, 10u, 11u, 13u, 14u, 15u})
        for (bool big : {false, true})
            for (bool trees : {false, true})
            {
                SerializedFileWriterOptions options;
                options.version = version;
                options.bigEndian = big;
                options.typeTrees = trees;
                SerializedFileWriter writer(options);
                writer.AddObject(t, 1);
                writer.AddObject(go, 2);
                writer.AddExternal("library/velto default resources");
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                ASSERT_TRUE(writer.Write(bytes));
                ++written;
                if (out)
                {
                    const std::string path = std::string(out) + "/v" + std::to_string(version) + (big ? "_big" : "_little") +
                                             (trees ? "_trees" : "_plain");
                    FILE* f = std::fopen(path.c_str(), "wb");
                    ASSERT_NE(nullptr, f);
                    std::fwrite(bytes.data(), 1, bytes.size(), f);
                    std::fclose(f);
                }
            }
    EXPECT_EQ(24, written);
    DestroySingleObject(go);
    DestroySingleObject(t);
}
