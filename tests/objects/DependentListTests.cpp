// Dependent lists: links with back indices, swap removal and a message walk
// that survives receivers dropping links.
#include "Runtime/objects/DependentList.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <memory>

using namespace objects_test;

TEST(DependentLists, SwapRemovalRepairsTheMovedLinkAndAddingMovesALink)
{
    DependentList first;
    DependentList second;
    DependentLink a, b, c;
    first.AddLink(a);
    first.AddLink(b);
    first.AddLink(c);
    a.Clear(); // the first of three
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].other, &c);
    EXPECT_EQ(c.index, 0);
    EXPECT_FALSE(a.IsLinked());

    second.AddLink(b);
    EXPECT_EQ(b.list, &second);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].other, &c);
    EXPECT_EQ(c.index, 0);
    first.Clear();
    EXPECT_FALSE(c.IsLinked());
    EXPECT_EQ(c.index, -1);
}

TEST(DependentLists, MutualLinksKeepTwinIndicesAndClearOneEntryPerLink)
{
    DependentList a;
    DependentList b;
    DependentList other;
    a.AddMutual(b);
    other.AddMutual(b);
    a.AddMutual(b);
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(a[1].backIndex, 2);

    // Removing b's first entry moves its third to position 0 and repairs a.
    b.RemoveAt(0);
    EXPECT_EQ(a[1].backIndex, 0);
    a.RemoveAt(0); // the other half of the removed pair

    a.Clear();
    ASSERT_EQ(b.size(), 1u) << "exactly one entry per link left b";
    EXPECT_EQ(b[0].other, &other);
    EXPECT_EQ(other[0].backIndex, 0);
}

namespace
{
std::vector<std::unique_ptr<DependentLink>>* gLinks = nullptr;
InstanceID gDropper = 0;

// The receiver visited first drops itself and the first two links.
void DropLinks(Object* receiver)
{
    if (receiver->GetInstanceID() != gDropper)
        return;
    (*gLinks)[3]->Clear();
    (*gLinks)[0]->Clear();
    (*gLinks)[1]->Clear();
}
} // namespace

TEST(DependentLists, TheMessageWalkSkipsEntriesRemovedByAReceiver)
{
    EnsureObjectModel();
    DependentList list;
    std::vector<TestRecorder*> owners;
    std::vector<std::unique_ptr<DependentLink>> links;
    for (int i = 0; i < 4; ++i)
    {
        owners.push_back(NewObject<TestRecorder>());
        links.push_back(std::make_unique<DependentLink>(owners.back()));
        list.AddLink(*links.back());
    }
    gLinks = &links;
    gDropper = owners[3]->GetInstanceID();
    gAfterMessage = &DropLinks;
    ReceivedMessages().clear();
    MessageData data;
    list.SendMessage(kOnLayersChanged, data);
    gAfterMessage = nullptr;

    // The walk runs from the end: owner 3, then what is left at a valid index.
    std::vector<InstanceID> receivers;
    for (const Received& r : ReceivedMessages())
        receivers.push_back(r.receiver);
    EXPECT_EQ(receivers, (std::vector<InstanceID>{owners[3]->GetInstanceID(), owners[2]->GetInstanceID()}));
    EXPECT_EQ(list.size(), 1u);
    links.clear();
    EXPECT_EQ(list.size(), 0u) << "a destroyed link leaves the list";
    for (TestRecorder* owner : owners)
        DeleteObject(owner);
}
