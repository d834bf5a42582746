/*
 * Saves a network manager that holds one prefab entry into an in-memory serialized file and loads
 * it into a second manager. The generated type tree is checked first, since it describes the
 * layout of the stored data, and only then are the objects written and read back.
 */
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/SerializedFileWriter.h"
#include "Runtime/objects/serialize/TypeTree.h"
#include "Runtime/online/network/NetworkManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/objects/serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

// The stored fields: "m_DebugLevel", "m_Sendrate" and the GUID-to-prefab map,
// written and read back through a serialized file, the prefab reference
// remapped to the file's object and the reverse map rebuilt after loading.
TEST(NetworkManagerTransfer, StoresTheSettingsAndThePrefabMap)
{
    objects_test::EnsureObjectModel();
    NetworkManager* manager = NewObject<NetworkManager>();
    manager->Reset();
    manager->SetDebugLevel(2);
    manager->SetSendRate(30);
    Velto::GameObject& prefab = objects_test::NewGameObject("prefab", false);
    NetworkGUID guid;
    // The first and last words get different values, so a GUID whose words came back swapped or
    // cut short fails the comparison after loading.
    guid.data[0] = 7;
    guid.data[3] = 9;
    manager->AddNetworkPrefab(guid, &prefab);

    TypeTree tree;
    GenerateTypeTree(*manager, tree, kSerializeGameRelease);
    std::string names;
    // Joining each node as name:type lets one search check both together, whatever the order of
    // the fields.
    for (const TypeTreeNode& node : tree.Nodes())
        names += std::string(tree.GetString(node.m_Name)) + ":" + tree.GetString(node.m_Type) + " ";
    for (const char* part : {"m_DebugLevel:int", "m_Sendrate:float", "m_AssetToPrefab:map", "first:GUID",
                             "data[0]:unsigned int", "second:PPtr<GameObject>"})
        EXPECT_NE(names.find(part), std::string::npos) << part << " in " << names;

    SerializedFileWriter writer;
    // The numbers are the objects' IDs inside the file: ReadObject asks for 1 below, and the
    // prefab needs an entry of its own so that the stored reference has a target.
    writer.AddObject(manager, 1);
    writer.AddObject(&prefab, 2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    int result = 0;
    SerializedFile* file = serialize_test::OpenBytes(bytes, result);
    ASSERT_EQ(result, 0);
    NetworkManager* back = NewObject<NetworkManager>();
    ASSERT_TRUE(file->ReadObject(1, 0, false, nullptr, nullptr, *back));
    back->PostLoad(0);
    EXPECT_EQ(back->GetDebugLevel(), 2);
    EXPECT_EQ(back->GetSendRate(), 30.0f);
    ASSERT_EQ(back->GetAssetToPrefab().size(), 1u);
    EXPECT_TRUE(back->GetAssetToPrefab()[0].first == guid);
    NetworkGUID found;
    EXPECT_TRUE(back->FindPrefabAsset(back->GetAssetToPrefab()[0].second.GetInstanceID(), found));
    file->Release();
    objects_test::DestroyNow(back);
    objects_test::DestroyNow(manager);
    objects_test::DestroyNow(&prefab);
}
