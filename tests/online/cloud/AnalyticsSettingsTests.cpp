// The analytics settings: an older stored layout without the configuration
// URL, the reset that keeps both URLs, and the stored layout's type tree.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/objects/serialize/TypeCheckedReadTransfer.h"
#include "Runtime/online/cloud/VeltoAnalyticsManager.h"
#include "tests/objects/ObjectTestSupport.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace
{
using Bytes = dynamic_array<uint8_t>;

// The settings as an older build stored them: no configuration URL.
struct OlderSettings
{
    // The three switches hold the opposite of the defaults the first test checks, so each one
    // found changed after the load must have come from the stored bytes.
    bool m_Enabled = true;
    bool m_InitializeOnStartup = false;
    bool m_TestMode = true;
    EngineString m_TestEventUrl = "http://127.0.0.1:1/events";

    // One template serves both passes over this struct: the binary writer turns it into bytes and
    // the tree builder into their description. Both visit the fields in the same order, which is
    // what lets the tree describe the bytes.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Transfer(m_InitializeOnStartup, "m_InitializeOnStartup");
        transfer.Transfer(m_TestMode, "m_TestMode", kAlignBytesFlag);
        transfer.Align();
        transfer.Transfer(m_TestEventUrl, "m_TestEventUrl");
        transfer.Align();
    }
};

class AnalyticsSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        settings = NewObject<VeltoAnalyticsManager>();
    }
    // The fixture owns the object. gtest runs TearDown even after a failed ASSERT, so the object
    // is destroyed on that path too.
    void TearDown() override { DestroySingleObject(settings); }
    VeltoAnalyticsManager* settings = nullptr;
};
} // namespace

TEST_F(AnalyticsSettingsTest, DefaultsAreOffWithEmptyEndpoints)
{
    EXPECT_FALSE(settings->m_Enabled);
    EXPECT_TRUE(settings->m_InitializeOnStartup);
    EXPECT_FALSE(settings->m_TestMode);
    EXPECT_TRUE(settings->m_TestEventUrl.empty());
    EXPECT_TRUE(settings->m_TestConfigUrl.empty());
    EXPECT_EQ(settings->GetClassID(), 303);
}

TEST_F(AnalyticsSettingsTest, AnOlderLayoutLoadsWithTheConfigurationUrlEmpty)
{
    OlderSettings older;
    Bytes bytes(kMemTempAlloc);
    {
        MemoryCacheWriter sink(bytes);
        BinaryWriteTransfer transfer(0, &sink);
        older.Transfer(transfer);
        transfer.CompleteWriting();
    }
    TypeTree tree;
    {
        TypeTreeBuildTransfer transfer(tree, 0);
        // The root carries the name and type that BeginField asks for below, not the name of the
        // struct that wrote the bytes.
        transfer.BeginNode("Base", "VeltoAnalyticsManager", nullptr, 0);
        older.Transfer(transfer);
        transfer.EndNode();
    }
    // A value planted before the read tells a field left alone from one that was cleared; with the
    // empty default both would look the same.
    settings->m_TestConfigUrl = "http://127.0.0.1:1/stale";
    MemoryCacheReader source(bytes);
    TypeCheckedReadTransfer transfer(0, kMemTempAlloc);
    transfer.SetupRead(&source, 0, bytes.size(), tree);
    // Zero would mean the root was not matched, and reading the fields without it would prove
    // nothing, so the test stops here.
    ASSERT_NE(transfer.BeginField("Base", "VeltoAnalyticsManager", nullptr, true), 0);
    settings->Transfer(transfer);
    transfer.EndField();
    transfer.End();
    EXPECT_TRUE(settings->m_Enabled);
    EXPECT_FALSE(settings->m_InitializeOnStartup);
    EXPECT_TRUE(settings->m_TestMode);
    EXPECT_STREQ(settings->m_TestEventUrl.c_str(), "http://127.0.0.1:1/events");
    EXPECT_STREQ(settings->m_TestConfigUrl.c_str(), "http://127.0.0.1:1/stale") << "a field not stored keeps its value";

    // The load left all three switches away from their defaults, so the reset has something to
    // undo.
    settings->Reset();
    EXPECT_FALSE(settings->m_Enabled);
    EXPECT_TRUE(settings->m_InitializeOnStartup);
    EXPECT_FALSE(settings->m_TestMode);
    EXPECT_STREQ(settings->m_TestEventUrl.c_str(), "http://127.0.0.1:1/events") << "a reset keeps the URLs";
}

TEST_F(AnalyticsSettingsTest, TheStoredLayoutNamesItsFieldsInOrder)
{
    TypeTree tree;
    {
        TypeTreeBuildTransfer transfer(tree, 0);
        transfer.BeginNode("Base", "VeltoAnalyticsManager", nullptr, 0);
        settings->Transfer(transfer);
        transfer.EndNode();
    }
    const std::string dump = tree.Dump();
    // Each search starts where the last name was found. No name here is the beginning of another,
    // so finding all five this way proves their order.
    size_t at = 0;
    for (const char* name : {"m_Enabled", "m_InitializeOnStartup", "m_TestMode", "m_TestEventUrl", "m_TestConfigUrl"})
    {
        const size_t found = dump.find(name, at);
        // A miss must end the test, because npos would otherwise become the start of the next
        // search.
        ASSERT_NE(found, std::string::npos) << name << " in\n" << dump;
        at = found;
    }
    EXPECT_NE(dump.find("bool m_TestMode size=1 flags=16384"), std::string::npos) << "the alignment mark\n" << dump;
    EXPECT_NE(dump.find("string m_TestConfigUrl"), std::string::npos);
}
