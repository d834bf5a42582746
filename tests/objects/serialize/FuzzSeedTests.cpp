// Writes the seed corpus of the serialized-file fuzz target with the writer.
// Run with VELTO_WRITE_FUZZ_SEEDS set to refresh fuzz/corpus/serialized_file.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/objects/serialize/SerializeTestSupport.h"

// Serializes one Transform and one GameObject with many writer settings, checks that each write
// succeeds, and saves the bytes as files when the environment variable names a directory. The
// first test varies the format version, the byte order and whether type trees are stored. The
// second stores trees through a helper, then opens the bytes and reads the Transform back before
// saving. The checks run with or without the variable, and the file names of the two tests differ,
// so one directory can hold all seeds.
TEST(FuzzSeeds, WriterMakesSeedsThatOpen)
{
    objects_test::EnsureObjectModel();
    Transform* t = NewObject<Transform>();
    t->SetLocalPosition(Vector3f(1, 2, 3));
    Velto::GameObject* go = NewObject<Velto::GameObject>();
    go->SetName("Seed");
    // Null when the variable is unset: the loops then still write to memory and check, but create
    // no files.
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
                    // Version 9, big-endian, with trees gives "v9_big_trees". Each combination has
                    // its own name, so no seed of this run overwrites another.
                    const std::string path = std::string(out) + "/v" + std::to_string(version) + (big ? "_big" : "_little") +
                                             (trees ? "_trees" : "_plain");
                    // Mode "wb" replaces an older seed but creates no directory, so a missing one
                    // ends the test at the assertion below.
                    FILE* f = std::fopen(path.c_str(), "wb");
                    ASSERT_NE(nullptr, f);
                    std::fwrite(bytes.data(), 1, bytes.size(), f);
                    std::fclose(f);
                }
            }
    // Six versions times two byte orders times two tree settings; a change to the version list
    // changes this number.
    EXPECT_EQ(24, written);
    DestroySingleObject(go);
    DestroySingleObject(t);
}

// Seeds whose stored trees differ from the running classes', so the fuzzer
// starts inside the type-checked read: both stored tree forms, both byte orders.
TEST(FuzzSeeds, ForeignTreeSeedsReadThroughTheTypeCheckedPath)
{
    objects_test::EnsureObjectModel();
    Transform* t = NewObject<Transform>();
    t->SetLocalPosition(Vector3f(1, 2, 3));
    Velto::GameObject* go = NewObject<Velto::GameObject>();
    go->SetName("Seed");
    const char* out = std::getenv("VELTO_WRITE_FUZZ_SEEDS");
    // The second number of each ID is the path ID the same object gets in the AddWithForeignTree
    // calls below; keep them in step.
    const std::map<InstanceID, LocalObjectID> ids = {{t->GetInstanceID(), {0, 1}}, {go->GetInstanceID(), {0, 2}}};
    for (uint32_t version : {11u, 15u})
        for (bool big : {false, true})
        {
            SerializedFileWriterOptions options;
            options.version = version;
            options.bigEndian = big;
            SerializedFileWriter writer(options);
            serialize_test::AddWithForeignTree(writer, *t, 1, big, ids);
            serialize_test::AddWithForeignTree(writer, *go, 2, big, ids);
            dynamic_array<uint8_t> bytes(kMemTempAlloc);
            ASSERT_TRUE(writer.Write(bytes));
            int result;
            SerializedFile* file = serialize_test::OpenBytes(bytes, result);
            // A failure leaves the test before the save below, so bytes that do not open are not
            // written as a seed.
            ASSERT_EQ(0, result);
            Transform* back = NewObject<Transform>();
            // Starts false, so a true afterwards can only have been set by ReadObject.
            bool withTree = false;
            EXPECT_TRUE(file->ReadObject(1, 0, false, nullptr, &withTree, *back));
            EXPECT_TRUE(withTree) << version << big;
            EXPECT_EQ(Vector3f(1, 2, 3), back->GetLocalPosition());
            DestroySingleObject(back);
            file->Release();
            if (out)
            {
                const std::string path = std::string(out) + "/v" + std::to_string(version) + (big ? "_big" : "_little") +
                                         "_foreign";
                FILE* f = std::fopen(path.c_str(), "wb");
                ASSERT_NE(nullptr, f);
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
    DestroySingleObject(go);
    DestroySingleObject(t);
}
