// Linking snapshots: packages pushed once per pass or again for a second
// material of a prototype, the shuffle record of each output, constants of
// size and seed, the descriptor look-up, and clones sharing a stored block.
#include "Platform/substance/Substance.h"
#include "Platform/substance/SubstancePackage.h"
#include "Runtime/textures/procedural/SubstanceLinkingInternal.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace
{
using namespace substance;

// Graph name: one uniform output (0.2, 0.4, 0.6, 0.8) of UID outputUid and,
// with sized, a "$outputsize" input of UID inputUid (2 x 2).
Graph UniformGraph(const char* name, uint32_t outputUid, uint32_t inputUid, bool sized = true)
{
    Graph g;
    g.name = name;
    // With sized false the graph has no inputs at all, which is how a test gets a package that
    // lacks the "$outputsize" a snapshot still lists.
    if (sized)
    {
        InputDef size;
        size.uid = inputUid;
        size.type = 8;
        size.name = "$outputsize";
        // The two values are powers of two, not pixels: 1 and 1 give 2^1 by 2^1, the 2 x 2 above.
        size.defaults[0] = size.defaults[1] = 1;
        g.inputs.push_back(size);
    }
    NodeDef uniform;
    uniform.params[0] = 0.2f;
    uniform.params[1] = 0.4f;
    uniform.params[2] = 0.6f;
    uniform.params[3] = 0.8f;
    g.nodes = {uniform};
    g.outputs = {{outputUid, 0, "out"}};
    return g;
}

// Returns a bare pointer with no reference taken. The caller has to wrap it in a SubstanceRef, as
// Keep does, before snapshots start taking and dropping references of their own.
SubstancePackageData* MakePackage(std::vector<Graph> graphs)
{
    Package p;
    p.graphs = std::move(graphs);
    SubstancePackageData* data = new SubstancePackageData();
    data->bytes = WritePackage(p);
    return data;
}

// Builds the smallest material that can be linked: one output and one size input. It holds its own
// reference to the package. The caller owns the result, and in the fixture that means putting it
// in snapshots. The UIDs are not checked against the package, so a test can ask for an output that
// is not there.
ProceduralMaterialData* Snapshot(SubstancePackageData* package, const char* prototype, uint32_t outputUid,
                                 uint32_t inputUid)
{
    ProceduralMaterialData* d = new ProceduralMaterialData();
    d->packageData = SubstanceRef<SubstancePackageData>(package);
    d->prototypeName = prototype;
    SubstanceOutputDescriptor out;
    out.textureInstanceID = 1;
    out.textureFormat = 4;
    // The UID from the package goes in the high half and the low half starts at zero: 10 becomes
    // 0xA00000000. The shuffle tests further down, which skip LinkProceduralMaterials, fill both
    // halves themselves.
    out.textureUID = uint64_t(outputUid) << 32;
    d->outputs = {out};
    SubstanceInput size;
    size.name = "$outputsize";
    size.internalType = 8;
    size.internalIdentifier = inputUid;
    size.value.scalar[0] = size.value.scalar[1] = 1;
    d->inputs = {size};
    return d;
}

class SubstanceLinking : public ::testing::Test
{
protected:
    void SetUp() override
    {
        objects_test::EnsureObjectModel();
        CreateSubstanceSystem();
    }
    // Deletes whatever is still listed in snapshots, so a test that deletes one itself must also
    // take it off the list or it would be deleted twice. The references in kept go later, with the
    // fixture's members, so packages are still there while their snapshots are destroyed.
    void TearDown() override
    {
        for (ProceduralMaterialData* d : snapshots)
            delete d;
    }
    // The test's own reference, so the package outlives its snapshots.
    SubstancePackageData* Keep(SubstancePackageData* package)
    {
        kept.emplace_back(package);
        return package;
    }
    // These pointers own their snapshots. The shorter lists some tests pass to the linker (one,
    // lone, pair) only borrow from here, to choose which materials share a pass.
    std::vector<ProceduralMaterialData*> snapshots;
    std::vector<SubstanceRef<SubstancePackageData>> kept;
};

TEST_F(SubstanceLinking, DifferentPrototypesPushThePackageOnceTheSameOneTwice)
{
    SubstancePackageData* package = Keep(MakePackage({UniformGraph("A", 10, 1), UniformGraph("B", 20, 2)}));
    // Two prototypes of one package in one pass: a single push brings in both graphs, so UIDs 10
    // and 20 do not clash and both materials end up with the same linked data record.
    snapshots = {Snapshot(package, "A", 10, 1), Snapshot(package, "B", 20, 2)};
    LinkProceduralMaterials(snapshots);
    ASSERT_FALSE(snapshots[0]->IsBroken());
    ASSERT_FALSE(snapshots[1]->IsBroken());
    EXPECT_EQ(snapshots[0]->outputs[0].preShuffleUid, 10u) << "pushed once: nothing renamed";
    EXPECT_EQ(snapshots[1]->outputs[0].preShuffleUid, 20u);
    EXPECT_EQ(snapshots[0]->linkedData.Get(), snapshots[1]->linkedData.Get());
    EXPECT_FALSE(package->pushed) << "cleared after the pass";
    for (ProceduralMaterialData* d : snapshots)
        delete d;
    // Now both materials want prototype A, and each needs outputs and inputs of its own. The
    // package therefore goes in twice, and the second copy of UIDs 10 and 1 must get new names.
    // The first material keeping 10 also shows that nothing carried over from the pass before.
    snapshots = {Snapshot(package, "A", 10, 1), Snapshot(package, "A", 10, 1)};
    LinkProceduralMaterials(snapshots);
    EXPECT_EQ(snapshots[0]->outputs[0].preShuffleUid, 10u);
    EXPECT_NE(snapshots[1]->outputs[0].preShuffleUid, 10u) << "the second push renamed the output";
    EXPECT_NE(snapshots[1]->inputs[0].linkedUid, 1u) << "and the input";
    // The linked data now holds two size inputs: descriptor 0 came with the first push and
    // descriptor 1 with the second. Index 0 here would make the second material drive the first
    // one's size.
    EXPECT_EQ(snapshots[1]->inputs[0].internalIndex, 1u) << "its own descriptor";
}

// The second push of a prototype renames its outputs; an output taking its
// alpha from another follows that one's new UID, not the first push's.
TEST_F(SubstanceLinking, ARenamedAlphaSourceIsFollowedByTheOutputsThatTakeItsAlpha)
{
    Graph g = UniformGraph("A", 10, 1);
    // The mask reads the same node 0 as the main output. Only the UIDs matter to this test, not
    // the pixels.
    g.outputs.push_back({11, 0, "mask"});
    SubstancePackageData* package = Keep(MakePackage({g}));
    for (int i = 0; i < 2; ++i)
    {
        ProceduralMaterialData* d = Snapshot(package, "A", 10, 1);
        // Copied before the alpha fields are set, so the mask does not name itself as its own
        // alpha source. Its type 5 matches the alphaSource 5 given to the main output.
        SubstanceOutputDescriptor mask = d->outputs[0];
        mask.type = 5;
        mask.textureUID = uint64_t(11) << 32;
        d->outputs[0].alphaSource = 5;
        d->outputs[0].alphaSourceUID = uint64_t(11) << 32;
        d->outputs.push_back(mask);
        snapshots.push_back(d);
    }
    LinkProceduralMaterials(snapshots);
    for (size_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const ProceduralMaterialData& d = *snapshots[i];
        ASSERT_FALSE(d.IsBroken());
        // The package half stays 11 for both materials, because it names the output as the package
        // knows it. Only the linked half follows the renaming. If it stayed 11 in the second
        // material, that one would take its alpha from the first one's mask.
        EXPECT_EQ(d.outputs[0].AlphaPackageUid(), 11u);
        EXPECT_EQ(d.outputs[0].AlphaLinkedUid(), d.outputs[1].preShuffleUid) << "the mask as this push named it";
    }
    EXPECT_EQ(snapshots[0]->outputs[1].preShuffleUid, 11u);
    EXPECT_NE(snapshots[1]->outputs[1].preShuffleUid, 11u) << "renamed by the second push";
}

TEST_F(SubstanceLinking, BrokenAndStoredOnlySnapshotsLinkNothingSilently)
{
    SubstancePackageData* package = Keep(MakePackage({UniformGraph("A", 10, 1)}));
    snapshots = {Snapshot(package, "A", 10, 1), Snapshot(package, "A", 10, 1)};
    // The same package and UIDs link without trouble in the first test, so these two settings
    // alone keep the materials out of the pass. Being skipped as stored-only is no failure, which
    // is why the second one must not come out broken.
    snapshots[0]->flags = kPMFlagBroken;
    snapshots[1]->loadingBehavior = LoadStoredOnly;
    velto::test::ScopedLogCapture log;
    LinkProceduralMaterials(snapshots);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_FALSE(snapshots[0]->linkedData);
    EXPECT_FALSE(snapshots[1]->linkedData);
    EXPECT_FALSE(snapshots[1]->IsBroken());
}

TEST_F(SubstanceLinking, ConstantSizeAndSeedMayLackTheirDescriptor)
{
    // The graph is built without its size input, while both snapshots list one with identifier 1.
    // They are linked in separate passes, and the flag is the only difference between them.
    SubstancePackageData* package = Keep(MakePackage({UniformGraph("A", 10, 1, false)}));
    snapshots = {Snapshot(package, "A", 10, 1), Snapshot(package, "A", 10, 1)};
    snapshots[0]->flags = kPMFlagConstSizeSeed;
    {
        std::vector<ProceduralMaterialData*> one = {snapshots[0]};
        LinkProceduralMaterials(one);
    }
    EXPECT_FALSE(snapshots[0]->IsBroken());
    // All bits set marks an input that has no descriptor in the linked data. Index 0 could not
    // serve, as it is a real descriptor.
    EXPECT_EQ(snapshots[0]->inputs[0].internalIndex, 0xFFFFFFFFu);
    // Capture starts only after the flagged material has been linked, so the one message expected
    // below belongs to the material without the flag.
    velto::test::ScopedLogCapture log;
    std::vector<ProceduralMaterialData*> other = {snapshots[1]};
    LinkProceduralMaterials(other);
    EXPECT_TRUE(snapshots[1]->IsBroken());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to pack substances (SubstanceInputDesc)"});
}

TEST_F(SubstanceLinking, OnlySizeAndSeedAreExcusedTheirDescriptor)
{
    SubstancePackageData* package = Keep(MakePackage({UniformGraph("A", 10, 1)}));
    snapshots = {Snapshot(package, "A", 10, 1)};
    // The flag excuses a missing descriptor by which input it is, not for the whole material: the
    // size is accepted as a constant, yet the tint with its unknown UID 99 still breaks the
    // material.
    snapshots[0]->flags = kPMFlagConstSizeSeed;
    SubstanceInput tint;
    tint.name = "tint";
    tint.internalType = 2;
    tint.internalIdentifier = 99; // no such input in the package
    snapshots[0]->inputs.push_back(tint);
    velto::test::ScopedLogCapture log;
    LinkProceduralMaterials(snapshots);
    EXPECT_TRUE(snapshots[0]->IsBroken());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to pack substances (SubstanceInputDesc)"});
}

TEST_F(SubstanceLinking, ConstantSizeIsFixedInTheLinkedData)
{
    SubstancePackageData* package = Keep(MakePackage({UniformGraph("A", 10, 1)}));
    snapshots = {Snapshot(package, "A", 10, 1)};
    snapshots[0]->flags = kPMFlagConstSizeSeed;
    LinkProceduralMaterials(snapshots);
    ASSERT_TRUE(snapshots[0]->linkedData);
    SubstanceInputDesc desc;
    // A non-zero result is an error. The package has one input, and once that is fixed not even
    // index 0 has a descriptor to return.
    EXPECT_NE(substanceHandleGetInputDesc(snapshots[0]->linkedData->engineHandle, 0, &desc), 0u)
        << "no descriptor: a constant";
}

// Only size and seed are fixed: any other input keeps its descriptor.
TEST_F(SubstanceLinking, ConstantSizeAndSeedLeaveTheOtherInputsFree)
{
    Graph g = UniformGraph("A", 10, 1);
    InputDef level;
    level.uid = 2;
    level.type = 0;
    level.name = "level";
    g.inputs.push_back(level);
    SubstancePackageData* package = Keep(MakePackage({g}));
    snapshots = {Snapshot(package, "A", 10, 1)};
    snapshots[0]->flags = kPMFlagConstSizeSeed;
    SubstanceInput free;
    free.name = "level";
    free.internalType = 0;
    free.internalIdentifier = 2;
    snapshots[0]->inputs.push_back(free);
    velto::test::ScopedLogCapture log;
    LinkProceduralMaterials(snapshots);
    ASSERT_FALSE(snapshots[0]->IsBroken());
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(snapshots[0]->inputs[0].internalIndex, 0xFFFFFFFFu) << "the size is fixed";
    // Indices count the inputs that remain after fixing, not those of the graph. The level is
    // second in the graph, at index 1, but moves to 0 once the size has gone.
    EXPECT_EQ(snapshots[0]->inputs[1].internalIndex, 0u) << "the level is the one input left";
}

TEST_F(SubstanceLinking, LoneCloneReusesTheStoredBlockOthersCopyIt)
{
    SubstancePackageData* package = Keep(MakePackage({UniformGraph("A", 10, 1)}));
    snapshots = {Snapshot(package, "A", 10, 1)};
    snapshots[0]->flags = kPMFlagClone;
    // No block is stored for A yet, so this pass links in the normal way, saves the result in the
    // package and lets the clone borrow it. The borrowed block belongs to the package, hence
    // blockNotOwned.
    LinkProceduralMaterials(snapshots);
    ASSERT_TRUE(snapshots[0]->linkedData);
    ASSERT_TRUE(package->HasLinkedData("A")) << "the first clone saved its block";
    EXPECT_TRUE(snapshots[0]->linkedData->blockNotOwned);
    EXPECT_EQ(snapshots[0]->linkedData->block, package->GetLinkedData("A").block);
    ProceduralMaterialData* second = Snapshot(package, "A", 10, 1);
    second->flags = kPMFlagClone;
    snapshots.push_back(second);
    // The second clone is listed in snapshots for clean-up but linked through a list of its own. A
    // pass counts as lone by the number of materials handed in, and the first clone must not be
    // linked again.
    std::vector<ProceduralMaterialData*> lone = {second};
    LinkProceduralMaterials(lone);
    ASSERT_TRUE(second->linkedData);
    EXPECT_EQ(second->linkedData->block, package->GetLinkedData("A").block) << "not linked again";
    ProceduralMaterialData* pairA = Snapshot(package, "A", 10, 1);
    ProceduralMaterialData* pairB = Snapshot(package, "A", 10, 1);
    pairA->flags = kPMFlagClone;
    snapshots.push_back(pairA);
    snapshots.push_back(pairB);
    // Only pairA is a clone, but it shares the pass with another material of the same prototype.
    // The stored block was linked for a single material, so it cannot serve here, and pairA's
    // record must own a block of its own.
    std::vector<ProceduralMaterialData*> pair = {pairA, pairB};
    LinkProceduralMaterials(pair);
    ASSERT_TRUE(pairA->linkedData);
    EXPECT_FALSE(pairA->linkedData->blockNotOwned) << "a private copy";
    EXPECT_NE(pairA->linkedData->block, package->GetLinkedData("A").block);
}

// A lone clone's stored block goes to the engine as it is: one the engine
// refuses breaks the clone, which keeps no linked data (the record is freed).
TEST_F(SubstanceLinking, ALoneCloneWhoseStoredBlockTheEngineRefusesIsBroken)
{
    SubstancePackageData* package = Keep(MakePackage({UniformGraph("A", 10, 1)}));
    const uint8_t junk[16] = {'n', 'o', ' ', 'b', 'l', 'o', 'c', 'k'};
    // Storing the junk beforehand makes the clone find a block and skip linking. The bytes then
    // reach substanceHandleInit unchanged, which is the only step left that can refuse them.
    ASSERT_TRUE(package->SaveLinkedData("A", junk, sizeof(junk)));
    snapshots = {Snapshot(package, "A", 10, 1)};
    snapshots[0]->flags = kPMFlagClone;
    const BaseAllocator* allocator = GetMemoryManager().GetAllocatorForLabel(kMemSubstance);
    ASSERT_NE(allocator, nullptr);
    // Taken after the junk was stored, so that block is part of the count. An equal count
    // afterwards means the record made during the pass was freed and the package's block was not.
    const int before = allocator->GetNumberOfAllocations();
    {
        velto::test::ScopedLogCapture log;
        std::vector<ProceduralMaterialData*> all = snapshots;
        LinkProceduralMaterials(all);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to pack substances (substanceHandleInit)"});
    }
    EXPECT_TRUE(snapshots[0]->IsBroken());
    EXPECT_FALSE(snapshots[0]->linkedData);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before) << "the record went";
    EXPECT_TRUE(package->HasLinkedData("A")) << "the stored block stays";
}

TEST(SubstancePackageData, TheLastReferenceFreesTheBlocksItStored)
{
    const BaseAllocator* allocator = GetMemoryManager().GetAllocatorForLabel(kMemSubstance);
    ASSERT_NE(allocator, nullptr);
    const int before = allocator->GetNumberOfAllocations();
    const uint8_t block[16] = {1, 2, 3};
    SubstanceRef<SubstancePackageData> first(new SubstancePackageData());
    ASSERT_TRUE(first->SaveLinkedData("A", block, sizeof(block)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first->GetLinkedData("A").block) % 32, 0u) << "32-byte aligned";
    EXPECT_EQ(std::memcmp(first->GetLinkedData("A").block, block, sizeof(block)), 0);
    const int stored = allocator->GetNumberOfAllocations();
    // Only growth is checked, so the test does not depend on how many allocations a save takes.
    // The exact figure matters after the last Reset, when the count must be back at its start.
    EXPECT_GT(stored, before);
    SubstanceRef<SubstancePackageData> second = first;
    first.Reset();
    EXPECT_EQ(allocator->GetNumberOfAllocations(), stored) << "one reference left";
    second.Reset();
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before) << "the stored block went with the last";
}

TEST(SubstanceLinkedData, TheLastReferenceFreesItsOwnCopyAndLeavesABorrowedBlock)
{
    const BaseAllocator* allocator = GetMemoryManager().GetAllocatorForLabel(kMemSubstance);
    ASSERT_NE(allocator, nullptr);
    const int before = allocator->GetNumberOfAllocations();
    const uint8_t bytes[16] = {1, 2, 3};
    // CopyData marks the materials in this list as broken when it cannot allocate. The copy is
    // expected to succeed here, so there is nobody to mark.
    const std::vector<ProceduralMaterialData*> none;
    SubstanceLinkedData* own = SubstanceLinkedData::Create();
    ASSERT_NE(own, nullptr);
    // The test takes the reference itself, so the single Release further down is the last one and
    // frees the record together with its copy.
    own->Retain();
    ASSERT_TRUE(own->CopyData(bytes, sizeof(bytes), none));
    EXPECT_FALSE(own->blockNotOwned);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(own) % 32, 0u) << "the record is 32-byte aligned";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(own->block) % 32, 0u) << "so is its copy";
    EXPECT_EQ(std::memcmp(own->block, bytes, sizeof(bytes)), 0);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before + 2) << "the record and its copy";
    own->Release();
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before);

    void* stored = SubstanceSystem::OnMalloc(16, 32); // a package's block
    SubstanceLinkedData* borrowing = SubstanceLinkedData::Create();
    ASSERT_NE(borrowing, nullptr);
    borrowing->Retain();
    borrowing->block = stored;
    // This flag alone decides who frees the block. Without it, Release would free stored and the
    // OnFree below would free it a second time.
    borrowing->blockNotOwned = true;
    borrowing->Release();
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before + 1) << "the package's block stays";
    SubstanceSystem::OnFree(stored);
}

// Without a processing system the last reference still releases its engine
// handle in the kit: a handle left behind is a leak the leak checker reports.
TEST_F(SubstanceLinking, WithoutASystemTheLastReferenceReleasesTheEngineHandle)
{
    SubstancePackageData* package = Keep(MakePackage({UniformGraph("A", 10, 1)}));
    snapshots = {Snapshot(package, "A", 10, 1)};
    LinkProceduralMaterials(snapshots);
    ASSERT_TRUE(snapshots[0]->linkedData);
    SubstanceLinkedData* record = snapshots[0]->linkedData.Get();
    ASSERT_NE(record->engineHandle, nullptr);
    // The snapshot holds a reference too. This extra one keeps the record alive through the
    // snapshot's deletion and the release of the system, so that the last Release happens with no
    // system present.
    record->Retain();
    delete snapshots[0];
    // Emptied because TearDown would otherwise delete the same snapshot again.
    snapshots.clear();
    ReleaseSubstanceSystem();
    const BaseAllocator* allocator = GetMemoryManager().GetAllocatorForLabel(kMemSubstance);
    ASSERT_NE(allocator, nullptr);
    // Counted only once the system has gone, so whatever it frees on its way out does not blur the
    // difference of two.
    const int before = allocator->GetNumberOfAllocations();
    record->Release();
    EXPECT_EQ(allocator->GetNumberOfAllocations(), before - 2) << "the record and its block";
    // Restores what SetUp had created, so code running after this test finds a system again.
    CreateSubstanceSystem();
}

TEST_F(SubstanceLinking, InputsStoredWithoutIdentifiersTakeThemFromTheirDescriptors)
{
    SubstancePackageData* package = Keep(MakePackage({UniformGraph("A", 10, 1)}));
    snapshots = {Snapshot(package, "A", 10, 1)};
    // Identifier 0 stands for one that was never stored. The index is then the only link to the
    // package: descriptor 0 is looked up and its UID, 1, becomes the identifier before the usual
    // linking goes on.
    snapshots[0]->inputs[0].internalIdentifier = 0;
    snapshots[0]->inputs[0].internalIndex = 0;
    velto::test::ScopedLogCapture log;
    LinkProceduralMaterials(snapshots);
    EXPECT_TRUE(log.Messages().empty());
    ASSERT_FALSE(snapshots[0]->IsBroken());
    EXPECT_EQ(snapshots[0]->inputs[0].internalIdentifier, 1u) << "the UID of descriptor 0";
    EXPECT_EQ(snapshots[0]->inputs[0].linkedUid, 1u);
    EXPECT_EQ(snapshots[0]->inputs[0].internalIndex, 0u);
    EXPECT_TRUE(snapshots[0]->linkedData);
}

TEST_F(SubstanceLinking, AFailedIdentifierLookUpOrShuffleBreaksOnlyItsMaterial)
{
    SubstancePackageData* good = Keep(MakePackage({UniformGraph("A", 10, 1)}));
    SubstancePackageData* damaged = Keep(MakePackage({UniformGraph("B", 20, 2)}));
    // Cutting the bytes in half makes the package impossible to link. As this material also has
    // identifier 0, the failure already comes in the link done to look the identifier up.
    damaged->bytes.resize(damaged->bytes.size() / 2);
    // One failure of each kind around a single sound material: a damaged package, the sound one,
    // an output UID 30 that the package lacks, and, further down, no package at all. The second
    // and third share a package and a prototype, so the failed shuffle must not spoil what was
    // pushed for its neighbour.
    snapshots = {Snapshot(damaged, "B", 20, 2), Snapshot(good, "A", 10, 1), Snapshot(good, "A", 30, 1),
                 Snapshot(good, "A", 10, 1)};
    snapshots[0]->inputs[0].internalIdentifier = 0;
    snapshots[0]->materialInstanceID = 77;
    snapshots[3]->packageData = SubstanceRef<SubstancePackageData>();
    {
        velto::test::ScopedLogCapture log;
        std::vector<ProceduralMaterialData*> all = snapshots;
        LinkProceduralMaterials(all);
        ASSERT_EQ(log.Messages().size(), 3u);
        EXPECT_EQ(log.Messages()[0], "Failed to initialize substance linker") << "the look-up's own link";
        // A result of 0 from rfind with start 0 means the message begins with this text. What
        // follows the comma is left open.
        EXPECT_EQ(log.Messages()[1].rfind("Failed to pack substance (ShuffleOutputs, ", 0), 0u)
            << "no output 30 in the package: " << log.Messages()[1];
        EXPECT_EQ(log.Messages()[2], "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)")
            << "no package to push";
    }
    EXPECT_TRUE(snapshots[0]->IsBroken());
    EXPECT_FALSE(snapshots[0]->linkedData);
    EXPECT_FALSE(snapshots[1]->IsBroken());
    EXPECT_TRUE(snapshots[1]->linkedData);
    EXPECT_TRUE(snapshots[2]->IsBroken());
    EXPECT_FALSE(snapshots[2]->linkedData);
    EXPECT_TRUE(snapshots[3]->IsBroken());
    EXPECT_FALSE(snapshots[3]->linkedData);
}

TEST_F(SubstanceLinking, BlocksThatCannotBeAllocatedAreRefusedAndReported)
{
    // 2^60 bytes is more than any allocator can supply, so the call fails before copying. That is
    // why a single byte can stand as the source for such a size.
    const size_t huge = size_t(1) << 60;
    const uint8_t byte = 1;
    snapshots = {new ProceduralMaterialData(), new ProceduralMaterialData()};
    SubstanceLinkedData* record = SubstanceLinkedData::Create();
    ASSERT_NE(record, nullptr);
    record->Retain();
    {
        velto::test::ScopedLogCapture log;
        EXPECT_FALSE(record->CopyData(&byte, huge, snapshots)); // releases the record
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Could not allocate memory for Substance linked data"});
    }
    EXPECT_TRUE(snapshots[0]->IsBroken());
    EXPECT_TRUE(snapshots[1]->IsBroken());

    SubstanceRef<SubstancePackageData> package(new SubstancePackageData());
    velto::test::ScopedLogCapture log;
    EXPECT_FALSE(package->SaveLinkedData("A", &byte, huge));
    EXPECT_FALSE(package->HasLinkedData("A"));
    // A refused save must leave no entry for A behind, or this small one would be turned down as a
    // duplicate. The repeat after it is refused, and the size of 1 read at the end shows that the
    // first block was kept.
    ASSERT_TRUE(package->SaveLinkedData("A", &byte, 1));
    EXPECT_FALSE(package->SaveLinkedData("A", &byte, 1)) << "one block per prototype";
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Could not allocate memory for a Substance package linked data",
                                                        "Trying to save linked substance data to a package that "
                                                        "already has it"}));
    EXPECT_EQ(package->GetLinkedData("A").size, 1u);
}

TEST(SubstanceFormats, TheSettingGivesTheOutputFormatAndThatTheKitFormat)
{
    // Settings 0 and 2 have formats of their own; the others tried, including the negative one,
    // fall back to 4. Taken through the second table, setting 0 gives format 33 and then code 7,
    // while setting 1 gives format 4 and then code 0.
    const std::pair<int, int> settings[] = {{0, 33}, {2, 32}, {1, 4}, {3, 4}, {-1, 4}};
    for (const auto& [setting, format] : settings)
        EXPECT_EQ(SubstanceTextureFormatFromSetting(setting), format) << setting;
    // The formats giving 0 include the neighbours of the mapped ones: 11 between 10 and 12, and 31
    // and 35 on either side of 32 to 34. A range test that is off by one would show up here.
    const std::pair<int, unsigned> kit[] = {{10, 1}, {12, 17}, {32, 7}, {33, 7}, {34, 11},
                                            {4, 0},  {5, 0},   {11, 0}, {31, 0}, {35, 0}};
    for (const auto& [format, code] : kit)
        EXPECT_EQ(SubstanceKitFormat(format), code) << format;
}

// The shuffle record as the pixels of the recomposed output show it.
std::vector<uint8_t> gPixels;
// Keeps the first four bytes, one RGBA8 pixel, which is enough because the image is uniform. The
// copy comes before the free, and std::free matches the aligned_alloc used in Allocate.
void OnOutput(SubstanceHandle*, uint32_t, void*, const SubstanceOutputResult& r)
{
    const uint8_t* p = static_cast<const uint8_t*>(r.pixels);
    gPixels.assign(p, p + 4);
    std::free(r.pixels);
}
void* Allocate(size_t size, size_t alignment)
{
    // The size is rounded up to a multiple of the alignment, as aligned_alloc may demand: 20 bytes
    // at alignment 16 become 35 / 16 * 16 = 32. The alignment must not be zero.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

TEST(SubstanceShuffle, RecordsFollowUsageFormatAndAlphaSettings)
{
    struct Case
    {
        const char* what;
        std::function<void(SubstanceOutputDescriptor&)> set;
        // Byte 51 turns up for different reasons. It is the source's red, and it is also the
        // inverted alpha, 255 - 204. Alpha from grey gives 51 as well, not the mean of the
        // colours, which would be 102.
        std::array<uint8_t, 4> pixel;
    };
    // The source is (0.2, 0.4, 0.6, 0.8): bytes 51, 102, 153, 204.
    const std::vector<Case> cases = {
        {"plain", [](SubstanceOutputDescriptor&) {}, {51, 102, 153, 204}},
        {"alpha from grey", [](SubstanceOutputDescriptor& o) { o.alphaSourceIsGrayscale = 1; }, {51, 102, 153, 51}},
        {"alpha inverted", [](SubstanceOutputDescriptor& o) { o.alphaSourceIsInverted = 1; }, {51, 102, 153, 51}},
        {"usage 3", [](SubstanceOutputDescriptor& o) { o.usageMode = 3; }, {153, 153, 153, 51}},
        {"usage 4 whatever the alpha",
         [](SubstanceOutputDescriptor& o)
         {
             o.usageMode = 4;
             // Set on purpose to show it has no effect here: the alpha stays 204, whereas the same
             // switch without usage 4 turns it into 51.
             o.alphaSourceIsGrayscale = 1;
         },
         {51, 153, 153, 204}},
        {"format 5: alpha first", [](SubstanceOutputDescriptor& o) { o.textureFormat = 5; }, {204, 51, 102, 153}},
    };
    Package p;
    p.graphs = {UniformGraph("A", 10, 1)};
    const std::vector<uint8_t> bytes = WritePackage(p);
    SubstanceCallbacks callbacks{&OnOutput, &Allocate, &std::free};
    SubstanceContext* engine = nullptr;
    ASSERT_EQ(substanceContextInit(&engine, &callbacks), 0u);
    for (const Case& c : cases)
    {
        // Each case gets a fresh linker. Pushing the same bytes into one that already holds them
        // would rename output 10, and the preShuffleUid check would fail from the second case on.
        SubstanceLinkerContext* context = nullptr;
        SubstanceLinkerHandle* linker = nullptr;
        ASSERT_EQ(substanceLinkerContextInit(&context, kSubstanceApiVersion, kSubstanceTargetRGBA8), 0u);
        ASSERT_EQ(substanceLinkerHandleInit(&linker, context), 0u);
        ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), unsigned(bytes.size())), 0u);
        std::vector<SubstanceOutputDescriptor> outputs(1);
        outputs[0].textureUID = (uint64_t(10) << 32) | 10;
        outputs[0].textureFormat = 4;
        outputs[0].alphaSourceIsGrayscale = 0;
        outputs[0].mipmaps = 1;
        c.set(outputs[0]);
        std::vector<SubstanceInput> inputs;
        ASSERT_EQ(ShuffleSubstanceOutputs(linker, outputs, inputs), 0u) << c.what;
        EXPECT_EQ(outputs[0].preShuffleUid, 10u);
        EXPECT_NE(outputs[0].LinkedUid(), 10u) << "the recomposed output's UID";
        const void* block;
        size_t size;
        ASSERT_EQ(substanceLinkerHandleLink(linker, &block, &size), 0u);
        SubstanceHandle* handle = nullptr;
        ASSERT_EQ(substanceHandleInit(&handle, engine, block, size, nullptr), 0u);
        // Asks for the recomposed output, not for 10. Output 10 holds the source's colours, so
        // computing that one would show nothing of the shuffle.
        unsigned uid = outputs[0].LinkedUid();
        ASSERT_EQ(substanceHandlePushOutputs(handle, kSubstancePushOutputs, &uid, 1, nullptr), 0u);
        // Emptied so that a compute which never reaches OnOutput fails the size check instead of
        // passing on the pixels of the case before.
        gPixels.clear();
        ASSERT_EQ(substanceHandleCompute(handle, 0), 0u);
        ASSERT_EQ(gPixels.size(), 4u);
        EXPECT_EQ((std::array<uint8_t, 4>{gPixels[0], gPixels[1], gPixels[2], gPixels[3]}), c.pixel) << c.what;
        // The handle goes first, since it was set up from the block the linker returned. The
        // linker follows, then its context, and the engine context goes after the loop because
        // every case uses it.
        substanceHandleRelease(handle);
        substanceLinkerHandleRelease(linker);
        substanceLinkerContextRelease(context);
    }
    substanceContextRelease(engine);
}

TEST(SubstanceShuffle, AlphaSourceAltersThisOutputToo)
{
    std::vector<SubstanceOutputDescriptor> outputs(1);
    outputs[0].textureUID = (uint64_t(11) << 32) | 11;
    outputs[0].alphaSource = 3;
    outputs[0].alphaSourceUID = (uint64_t(10) << 32) | 10;
    outputs[0].textureFormat = 4;
    std::vector<SubstanceInput> inputs(2);
    // Output 11 takes its alpha from output 10, so an input that alters 10 alters 11 as well and
    // must list both. The second input alters only 12, which has no part in this, and its set has
    // to stay as it is.
    inputs[0].alteredTexturesUID = {10};
    inputs[1].alteredTexturesUID = {12};
    Package p;
    Graph g = UniformGraph("A", 10, 1);
    g.outputs.push_back({11, 0, "second"});
    p.graphs = {g};
    const std::vector<uint8_t> bytes = WritePackage(p);
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* linker = nullptr;
    ASSERT_EQ(substanceLinkerContextInit(&context, kSubstanceApiVersion, kSubstanceTargetRGBA8), 0u);
    ASSERT_EQ(substanceLinkerHandleInit(&linker, context), 0u);
    ASSERT_EQ(substanceLinkerHandlePushAssemblyMemory(linker, bytes.data(), unsigned(bytes.size())), 0u);
    ASSERT_EQ(ShuffleSubstanceOutputs(linker, outputs, inputs), 0u);
    EXPECT_EQ(inputs[0].alteredTexturesUID, (std::set<uint32_t>{10, 11}));
    EXPECT_EQ(inputs[1].alteredTexturesUID, (std::set<uint32_t>{12}));
    // A compressed output format links as well.
    std::vector<SubstanceOutputDescriptor> compressed(1);
    compressed[0].textureUID = (uint64_t(10) << 32) | 10;
    compressed[0].textureFormat = 33;
    // Runs on the linker that has already shuffled output 11, now for output 10 in format 33. Only
    // the return code is checked.
    EXPECT_EQ(ShuffleSubstanceOutputs(linker, compressed, inputs), 0u);
    substanceLinkerHandleRelease(linker);
    substanceLinkerContextRelease(context);
}
} // namespace
