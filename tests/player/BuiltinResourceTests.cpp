/*
 * Exercises the table that leads from a class ID and a name to a built-in resource. The first test
 * asks before and after InitializeResources fills the table and compares the IDs with those the
 * persistent manager gives for the same file. The second puts live objects into the table by hand,
 * so that GetResource can succeed without a resource file, and then destroys them. Both use a
 * manager of their own, so no entries carry over.
 */
#include <gtest/gtest.h>

#include "Runtime/shaders/Material.h"
#include "Runtime/objects/Texture.h"
#include "Runtime/objects/serialize/PersistentManager.h"
#include "Runtime/player/BuiltinResourceManager.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/RendererServices.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cstring>
#include <map>

using objects_test::LogCapture;

TEST(BuiltinResources, TableLookupsAndEarlyRequests)
{
    objects_test::EnsureObjectModel();
    BuiltinResourceManager manager;
    {
        LogCapture log;
        EXPECT_EQ(manager.GetResource(kClassMesh, "Cube.fbx"), nullptr);
        EXPECT_TRUE(log.Entries().empty()) << "silent before the table is filled";
        // The early mesh request above is silent, but this one, for class 48, logs the failure
        // even before the table is filled.
        EXPECT_EQ(manager.GetResource(48, "Internal-GUITexture.shader"), nullptr);
        EXPECT_EQ(log.Count("The resource Internal-GUITexture.shader could not be loaded from the resource file!"), 1u);
    }
    // The expected IDs below come from this manager, so it has to live until the last comparison.
    InitPersistentManager();
    manager.InitializeResources();
    size_t rows = 0;
    GetBuiltinResourceRows(rows);
    EXPECT_EQ(manager.GetEntries().size(), rows);
    EXPECT_EQ(rows, 71u);
    for (size_t i = 1; i < manager.GetEntries().size(); ++i)
    {
        const BuiltinResourceEntry& a = manager.GetEntries()[i - 1];
        const BuiltinResourceEntry& b = manager.GetEntries()[i];
        // Rows must rise strictly by name and then by class ID, which also rules out duplicates:
        // the Arial.ttf rows come as 21, 28, 128.
        const int c = std::strcmp(a.name, b.name);
        EXPECT_TRUE(c < 0 || (c == 0 && a.classID < b.classID)) << a.name << " " << b.name;
    }
    // One name, three classes; the IDs are the file's.
    const std::string path = "Library/velto default resources";
    EXPECT_EQ(manager.GetResourceInstanceID(128, "Arial.ttf"), GetPersistentManager().GetInstanceIDForPath(path, 10102));
    EXPECT_EQ(manager.GetResourceInstanceID(21, "Arial.ttf"), GetPersistentManager().GetInstanceIDForPath(path, 10100));
    EXPECT_EQ(manager.GetResourceInstanceID(28, "Arial.ttf"), GetPersistentManager().GetInstanceIDForPath(path, 10103));
    EXPECT_EQ(manager.GetResourceInstanceID(28, "GameSkin/slidert humb hover.png"),
              GetPersistentManager().GetInstanceIDForPath(path, 11012));
    EXPECT_NE(manager.GetResourceInstanceID(128, "Arial.ttf"), manager.GetResourceInstanceID(21, "Arial.ttf"));
    EXPECT_EQ(manager.GetResourceInstanceID(27, "Soft.psd"), 0) << "the class must match exactly";
    EXPECT_EQ(manager.GetResourceInstanceID(28, "Nothing"), 0);
    CleanupPersistentManager();
}

TEST(BuiltinResources, LiveObjectsClassCheckAndDestroy)
{
    objects_test::EnsureObjectModel();
    BuiltinResourceManager manager;
    manager.InitializeResources();
    Mesh* cube = NewObject<Mesh>();
    const InstanceID cubeID = cube->GetInstanceID();
    manager.RegisterResource(kClassMesh, "Cube.fbx", cubeID);
    // A material registered under the mesh class: the object is alive, but its class does not fit,
    // so the request fails and logs just as for a resource that cannot be loaded.
    manager.RegisterResource(kClassMesh, "Sphere.fbx", NewObject<Material>()->GetInstanceID());
    EXPECT_EQ(manager.GetResource(kClassMesh, "Cube.fbx"), cube);
    {
        LogCapture log;
        EXPECT_EQ(manager.GetResource(kClassMesh, "Sphere.fbx"), nullptr);
        EXPECT_EQ(log.Count("The resource Sphere.fbx could not be loaded from the resource file!"), 1u);
        EXPECT_EQ(manager.GetResource(kClassMesh, "Quad.fbx"), nullptr) << "not loadable without a file";
    }
    manager.DestroyAllResources();
    EXPECT_EQ(InstanceIDToObject(cubeID), nullptr);
    EXPECT_TRUE(manager.GetEntries().empty());
    LogCapture log;
    EXPECT_EQ(manager.GetResource(kClassMesh, "Cube.fbx"), nullptr);
}
