/*
 * Builds a complete data folder and reads it back, first file by file and then through the
 * engine's own resource loading. The first test compares the build report with the files on disk
 * and deserializes several managers from mainData to check their values. Another puts a regular
 * file in the way of the folder to force an error message, and the last loads built-in resources
 * by class and name through the persistent manager. The tests that build a temporary folder remove
 * it at the end, after whatever reads from it has been closed.
 */
#include <gtest/gtest.h>

#include "Runtime/objects/serialize/CacheReader.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/TimeManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ProcessTempFolder.h"
#include "tools/databuild/DataBuilder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace
{
// A memory reader that holds the file's bytes itself, so they last as long as the reader and
// whoever opened the file need not keep a buffer.
class OwnedMemoryReader : public MemoryCacheReader
{
public:
    explicit OwnedMemoryReader(dynamic_array<uint8_t> bytes) : MemoryCacheReader(m_Bytes), m_Bytes(std::move(bytes)) {}

private:
    dynamic_array<uint8_t> m_Bytes;
};

// An opened serialized file of the built folder.
struct Opened
{
    // Ended with Release in the destructor, not with delete.
    SerializedFile* file = new SerializedFile();
    // Reads the whole file into memory and opens it from there. A failure to open is reported with
    // the path, but it does not stop the test, since a constructor can't use the fatal assertions.
    explicit Opened(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses around the first iterator are needed: without them the line would
        // declare a function instead of a vector.
        std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_uninitialized(chars.size());
        std::copy(chars.begin(), chars.end(), reinterpret_cast<char*>(bytes.data()));
        EXPECT_EQ(file->OpenFromReader(new OwnedMemoryReader(std::move(bytes)), ResourceImageGroup(), 0, 0, -1), 0)
            << path;
    }
    ~Opened() { file->Release(); }
    // Maps each class in the file to the path ID of its first object, in the order of the object
    // list. That is enough for managers, which the test reads by class ID.
    std::map<ClassID, int64_t> FirstPathIDOfClass() const
    {
        std::map<ClassID, int64_t> out;
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            const ClassID classID = file->GetClassID(info.pathID);
            // Later objects of a class already seen are passed over, so they can't replace the
            // first one.
            if (!out.count(classID))
                out[classID] = info.pathID;
        }
        return out;
    }
};
} // namespace

TEST(DataBuilder, WritesManagersSceneAndBuiltinResources)
{
    objects_test::EnsureObjectModel();
    databuild::DataBuildReport report;
    const std::string data = databuild::BuildTemporaryDataFolder(&report);
    ASSERT_FALSE(data.empty());
    // Fatal, because the next check builds a range from the first six names and would run past the
    // end of a shorter list.
    ASSERT_GE(report.files.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(report.files.begin(), report.files.begin() + 6),
              (std::vector<std::string>{"mainData", "sharedassets0.assets", "velto default resources",
                                        "Web/crate.bundle", "Web/notes.stream", "Raw/SampleMovie.mp4"}));
    // Then the GI sample's data files, each under the GI folder.
    EXPECT_EQ(report.files.size(), 6u + 13u);
    for (size_t i = 6; i < report.files.size(); ++i)
    {
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(report.files[i].rfind("GI/GISample/", 0), 0u) << report.files[i];
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(data) / report.files[i])) << report.files[i];
    }
    for (const char* name : {"PlayerSettings", "InputManager", "TagManager", "GraphicsSettings", "TimeManager",
                             "BuildSettings", "QualitySettings", "ResourceManager", "RuntimeInitializeOnLoadManager"})
        EXPECT_NE(std::find(report.managers.begin(), report.managers.end(), name), report.managers.end()) << name;
    EXPECT_GE(report.sceneObjectCount, 10u);

    {
        // The inner block closes the file before the folder is removed at the end of the test.
        Opened main(data + "/mainData");
        auto byClass = main.FirstPathIDOfClass();
        // The lookups below use operator[], which would quietly insert path ID 0 for a missing
        // class. This check names the missing class first.
        for (ClassID id : {129, 13, 5, 141, 300, 1, 4})
            EXPECT_TRUE(byClass.count(id)) << id;

        BuildSettings* build = NewObject<BuildSettings>();
        ASSERT_TRUE(main.file->ReadObject(byClass[141], 1, false, nullptr, nullptr, *build));
        build->PostLoad(3);
        EXPECT_EQ(build->GetSceneName(0), "First");
        EXPECT_EQ(build->GetLevelFileName(0), "mainData");
        EXPECT_EQ(build->m_GraphicsAPIs, (std::vector<int32_t>{11, 8}));
        DestroySingleObject(build);

        PlayerSettings* player = NewObject<PlayerSettings>();
        ASSERT_TRUE(main.file->ReadObject(byClass[129], 1, false, nullptr, nullptr, *player));
        EXPECT_EQ(player->productName, "Velto Sample");
        EXPECT_FALSE(player->submitAnalytics);
        DestroySingleObject(player);

        InputManager* input = NewObject<InputManager>();
        // Emptied before reading, so that the 18 axes counted below come from the file and not
        // from the object's defaults.
        input->GetAxes().clear();
        ASSERT_TRUE(main.file->ReadObject(byClass[13], 1, false, nullptr, nullptr, *input));
        EXPECT_EQ(input->GetAxes().size(), 18u);
        DestroySingleObject(input);

        TimeManager* time = NewObject<TimeManager>();
        // A value unlike the expected one goes in first. The 0.02 checked below can then only come
        // from the file, not from a default that happens to match.
        time->SetFixedDeltaTime(1.0f);
        ASSERT_TRUE(main.file->ReadObject(byClass[5], 1, false, nullptr, nullptr, *time));
        EXPECT_FLOAT_EQ(time->GetFixedDeltaTime(), 0.02f);
        DestroySingleObject(time);
    }
    {
        Opened builtin(data + "/velto default resources");
        EXPECT_EQ(builtin.file->GetObjects().size(), report.builtinResourceCount);
        EXPECT_TRUE(builtin.file->HasObject(10207));
        EXPECT_EQ(builtin.file->GetClassID(10207), 43);
        EXPECT_EQ(builtin.file->GetClassID(10100), 21);
        EXPECT_EQ(builtin.file->GetClassID(10102), 128);
    }
    EXPECT_TRUE(std::filesystem::exists(data + "/sharedassets0.assets"));

    // The data folder sits inside a temporary folder of its own, and removing the data has to take
    // that parent along too.
    const std::filesystem::path parent = std::filesystem::path(data).parent_path();
    // A path that the builder did not hand out; the call only has to return. The real folder is
    // removed by the next line.
    databuild::RemoveTemporaryDataFolder("/tmp/elsewhere/Data");
    databuild::RemoveTemporaryDataFolder(data);
    EXPECT_FALSE(std::filesystem::exists(parent));
}

TEST(DataBuilder, UnwritableFolderFailsWithAMessage)
{
    objects_test::EnsureObjectModel();
    // A regular file stands where a folder would be needed. No folder can be created beneath it,
    // whatever rights the user has, so the failure does not depend on permissions.
    const std::string file = (velto::test::MakeProcessTempFolder("velto-databuild") / "not-a-folder").string();
    std::ofstream(file) << "x";
    std::string error;
    EXPECT_FALSE(databuild::BuildDataFolder(file + "/Data", nullptr, &error));
    EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
    std::filesystem::remove(file);
}

TEST(DataBuilder, BuiltinResourcesLoadThroughThePersistentManager)
{
    objects_test::EnsureObjectModel();
    const std::string data = databuild::BuildTemporaryDataFolder();
    ASSERT_FALSE(data.empty());
    InitPersistentManager();
    // Requests for the library path are sent to the file just built. This has to be in place
    // before the manager initializes and loads from it.
    GetPersistentManager().SetPathRemap("Library/velto default resources", data + "/velto default resources");
    BuiltinResourceManager manager;
    manager.InitializeResources();
    Object* cube = manager.GetResource(43, "Cube.fbx");
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetClassID(), 43);
    EXPECT_STREQ(cube->GetName(), "Cube.fbx");
    // The same pointer has to come back: a second request finds the loaded object instead of
    // reading another copy.
    EXPECT_EQ(manager.GetResource(43, "Cube.fbx"), cube) << "loaded once";
    // Two resources share this name and differ only in class, so a lookup by name alone would
    // return the wrong one for one of the requests.
    Object* font = manager.GetResource(128, "Arial.ttf");
    Object* material = manager.GetResource(21, "Arial.ttf");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(material, nullptr);
    EXPECT_NE(font, material);
    {
        // Captures the log for this block only. A resource that is absent from the file must give
        // null and exactly one message.
        objects_test::LogCapture log;
        EXPECT_EQ(manager.GetResource(114, "GameSkin/GameSkin.guiskin"), nullptr);
        EXPECT_EQ(log.Count("The resource GameSkin/GameSkin.guiskin could not be loaded from the resource file!"), 1u);
    }
    // Torn down in reverse: the loaded objects first, then the persistent manager, and last the
    // folder that their file lies in.
    manager.DestroyAllResources();
    CleanupPersistentManager();
    databuild::RemoveTemporaryDataFolder(data);
}
