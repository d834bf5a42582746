// The data builder's sample procedural material read from the shared assets
// file: asked for its textures, it generates its 512 x 512 outputs and
// writes them to the disk cache; read again from the file (a second run)
// and asked again, it takes them from the cache without computing.
#include "Platform/substance/Substance.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/online/CachingManager.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "tests/support/ProcessTempFolder.h"
#include "tests/support/ScopedService.h"
#include "tests/textures/TextureTestSupport.h"
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SubstanceContent.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
std::string gLibrary;
const char* LibraryPath()
{
    return gLibrary.c_str();
}
const CacheLibraryPath kLibrary{&LibraryPath};

class ProceduralDataFolder : public textures_test::TexturesTest
{
protected:
    void SetUp() override
    {
        TexturesTest::SetUp();
        // The folder is the process's: a repeated run starts with no cache.
        const std::filesystem::path library = velto::test::MakeProcessTempFolder("substance-data");
        std::filesystem::remove_all(library);
        std::filesystem::create_directories(library);
        gLibrary = library.string();
        if (GetPersistentManagerPtr() == nullptr)
            InitPersistentManager();
        CreateSubstanceSystem();
        data = databuild::BuildTemporaryDataFolder();
        ASSERT_FALSE(data.empty());
    }
    void TearDown() override
    {
        GetSubstanceSystem()->WaitForIdle();
        // What was read from the file goes: later tests of the process walk
        // every live procedural material.
        std::vector<Object*> left;
        for (ClassID id : {kClassProceduralMaterial, kClassProceduralTexture, kClassSubstanceArchive})
            FindAllObjectsDerivedFrom(id, left, false);
        for (Object* object : left)
            DestroySingleObject(object);
        GetSubstanceSystem()->WaitForIdle();
        // The cache's index thread is joined, and the next test's library used.
        DestroyCachingManager();
        databuild::RemoveTemporaryDataFolder(data);
        TexturesTest::TearDown();
    }
    ProceduralMaterial* Load(int64_t offset = 3)
    {
        const std::string path = data + "/sharedassets0.assets";
        return dynamic_instanceid_cast<ProceduralMaterial>(InstanceIDToObject(
            GetPersistentManager().GetInstanceIDForPath(path, databuild::kSubstanceFirstPathID + offset)));
    }
    velto::test::ScopedService<const CacheLibraryPath> library{&kLibrary};
    std::string data;
};

TEST_F(ProceduralDataFolder, SampleGeneratesAtLoadAndASecondRunReadsTheCache)
{
    ProceduralMaterial* m = Load();
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->GetName(), "bricks");
    EXPECT_EQ(m->GetLoadingBehavior(), LoadNothingCached);
    ASSERT_EQ(m->GetTextures().size(), 2u);
    ProceduralTexture* diffuse = m->GetTextures()[0].Get();
    ASSERT_NE(diffuse, nullptr);
    GetSubstanceSystem()->WaitForIdle();
    EXPECT_EQ(GetSubstanceSystem()->CountQueued(6) + GetSubstanceSystem()->CountQueued(8), 0u);
    EXPECT_EQ(diffuse->GetDescription().uploadState, ProceduralTexture::kUploadPlaceholder) << "nothing at load";
    m->RequestRegeneration();
    GetSubstanceSystem()->WaitForIdle();
    ASSERT_FALSE(m->GetData().IsBroken());
    EXPECT_EQ(diffuse->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(diffuse->GetDataWidth(), 512);
    EXPECT_EQ(diffuse->CountMipmaps(), 10);
    EXPECT_NE(m->GetFlags() & kPMFlagCacheWritten, 0u);
    SubstanceHandleStats first{};
    substanceHandleGetStats(m->GetLinkedHandle(), &first);
    EXPECT_EQ(first.computedOutputs, 2u);
    const std::vector<uint8_t> generated = device.uploads.back().bytes;

    // The objects go and are read from the file again.
    std::vector<InstanceID> ids = {m->GetInstanceID()};
    for (auto& t : m->GetTextures())
        ids.push_back(t.GetInstanceID());
    ids.push_back(m->GetPackageInstanceID());
    for (InstanceID id : ids)
        DestroySingleObject(InstanceIDToObject(id));
    GetSubstanceSystem()->WaitForIdle();
    ProceduralMaterial* again = Load();
    ASSERT_NE(again, nullptr);
    again->RequestRegeneration();
    GetSubstanceSystem()->WaitForIdle();
    ASSERT_NE(again->GetLinkedHandle(), nullptr);
    SubstanceHandleStats second{};
    substanceHandleGetStats(again->GetLinkedHandle(), &second);
    EXPECT_EQ(second.computedOutputs, 0u) << "both outputs from the cache";
    EXPECT_EQ(again->GetTextures()[0]->GetDescription().uploadState, ProceduralTexture::kUploadGenerated);
    EXPECT_EQ(again->GetTextures()[0]->GetDataWidth(), 512);
}

// A texture read from its file brings its material in; one made by code
// leaves the material where it is.
TEST_F(ProceduralDataFolder, ATextureReadFromItsFileBringsItsMaterialIn)
{
    const std::string path = data + "/sharedassets0.assets";
    const InstanceID material =
        GetPersistentManager().GetInstanceIDForPath(path, databuild::kSubstanceFirstPathID + 3);
    ASSERT_EQ(Object::IDToPointer(material), nullptr);
    ProceduralTexture* diffuse = dynamic_instanceid_cast<ProceduralTexture>(InstanceIDToObject(
        GetPersistentManager().GetInstanceIDForPath(path, databuild::kSubstanceFirstPathID + 1)));
    ASSERT_NE(diffuse, nullptr);
    ASSERT_NE(Object::IDToPointer(material), nullptr) << "read with the texture";
    DestroySingleObject(Object::IDToPointer(material));
    diffuse->PostLoad(kPostLoadCreatedByCode);
    EXPECT_EQ(Object::IDToPointer(material), nullptr);
    diffuse->PostLoad(kPostLoadFromFile);
    EXPECT_NE(Object::IDToPointer(material), nullptr);
}
} // namespace
