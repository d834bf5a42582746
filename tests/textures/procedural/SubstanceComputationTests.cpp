// One computation of a linked snapshot, step by step: which inputs are
// pushed as values or hints and which outputs they bring in, which outputs
// are pushed, when the engine computes at all, and the output cache's file
// format and its write rules.
#include "Platform/substance/Substance.h"
#include "Platform/substance/SubstancePackage.h"
#include "Runtime/textures/procedural/SubstanceCacheStore.h"
#include "Runtime/textures/procedural/SubstanceLinkingInternal.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ProcessorCount.h"
#include "tests/objects/ObjectTestSupport.h"
#include "tests/support/ProcessTempFolder.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/ScopedService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{
using namespace substance;
namespace fs = std::filesystem;

// Inputs "$outputsize" (UID 1, int2, 2 x 2), "tint" (UID 2, float3) and
// "count" (UID 3, int). Output 10 is the tint, output 20 a constant grey.
Package ComputationPackage()
{
    Graph g;
    g.name = "P";
    InputDef size;
    size.uid = 1;
    size.type = 8;
    size.name = "$outputsize";
    // The size is stored as powers of two: 1 and 1 mean 2^1 x 2^1, so one RGBA32 level of an
    // output takes 2 * 2 * 4 = 16 bytes.
    size.defaults[0] = size.defaults[1] = 1;
    InputDef tint;
    tint.uid = 2;
    tint.type = 2;
    tint.name = "tint";
    InputDef count;
    count.uid = 3;
    count.type = 4;
    count.name = "count";
    g.inputs = {size, tint, count};
    NodeDef colour;
    // Alpha is the constant 1; the loop binds the other three components to the input with UID 2,
    // one float each. No node binds "count", so no pixel depends on it.
    colour.params[3] = 1.0f;
    for (int c = 0; c < 3; ++c)
    {
        colour.bindUid[c] = 2;
        colour.bindComponent[c] = uint8_t(c);
    }
    NodeDef grey;
    grey.params[0] = grey.params[1] = grey.params[2] = grey.params[3] = 0.5f;
    g.nodes = {colour, grey};
    // An output names its node by index into g.nodes: 0 is colour, 1 is grey. Putting another node
    // in front of them would change what both outputs show.
    g.outputs = {{10, 0, "tint"}, {20, 1, "grey"}};
    Package p;
    p.graphs = {g};
    return p;
}

// `altered` holds the package UIDs of the outputs that pushing this input brings in. The flags
// start clear, so a test decides for itself which inputs count as changed.
SubstanceInput Input(const char* name, uint32_t uid, int type, std::set<uint32_t> altered)
{
    SubstanceInput input;
    input.name = name;
    input.internalIdentifier = uid;
    input.internalType = type;
    input.alteredTexturesUID = std::move(altered);
    input.flags = 0;
    return input;
}

// Records the output cache's calls over one real folder.
struct FakeStore
{
    // The store is a table of plain function pointers, so its state has to be static. It therefore
    // outlives a single test, and SetUp gives all three members a fresh value.
    static inline std::string folder;
    static inline std::vector<EngineString> list;
    static inline bool room = true;
    static EngineString FolderPath(const char*, bool create)
    {
        // A lookup without `create` leaves the disk alone, so tests can check whether the folder
        // exists without the query making it.
        if (create)
            fs::create_directories(folder);
        return EngineString(folder.c_str());
    }
    static bool Read(const char*, std::vector<EngineString>& files)
    {
        files = list;
        return true;
    }
    static bool Write(const char*, const std::vector<EngineString>& files)
    {
        // The list is replaced as a whole, never merged, so after a load or save it holds exactly
        // the files named by the last write.
        list = files;
        return true;
    }
    static void MarkUsed(const char*) {}
    // The size asked for is ignored: a test switches between room and no room without filling a
    // disk.
    static bool Reserve(uint64_t) { return room; }
};
// The pointers are matched by position, so their order has to follow the order of the members in
// SubstanceCacheStore.
const SubstanceCacheStore kFakeStore{&FakeStore::FolderPath, &FakeStore::Read, &FakeStore::Write,
                                     &FakeStore::MarkUsed, &FakeStore::Reserve};

// Gives each test one linked material `d` whose inputs and outputs mirror the package. Tests
// address them by index: inputs 0, 1 and 2 are the size, the tint and the count, outputs 0 and 1
// are UIDs 10 and 20.
class SubstanceComputation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The object model and the system are set up before any material is linked, as the helpers
        // and tests below reach the system through GetSubstanceSystem().
        objects_test::EnsureObjectModel();
        CreateSubstanceSystem();
        package = SubstanceRef<SubstancePackageData>(new SubstancePackageData());
        package->bytes = WritePackage(ComputationPackage());
        d = new ProceduralMaterialData();
        d->packageData = package;
        d->prototypeName = "P";
        d->materialInstanceID = 424242; // no such object: errors name it INVALID
        // Texture ID and package UID are deliberately the same number for an output, so the keys
        // of Results(), the entries of the UID sets and the cache file names all read 10 or 20. A
        // test that must tell the two apart needs different numbers.
        for (uint32_t uid : {10u, 20u})
        {
            SubstanceOutputDescriptor out;
            out.textureInstanceID = int32_t(uid);
            out.textureFormat = 4;
            out.mipmaps = 1;
            // The upper 32 bits hold the package UID, the lower 32 the UID inside the linked
            // handle. The lower half starts at zero here, before the link.
            out.textureUID = uint64_t(uid) << 32;
            d->outputs.push_back(out);
        }
        // "count" is declared to alter output 20 although the grey node ignores it. The outputs a
        // change brings in follow from these sets, not from what the graph computes.
        d->inputs = {Input("$outputsize", 1, 8, {10, 20}), Input("tint", 2, 2, {10}), Input("count", 3, 4, {20})};
        d->inputs[0].value.scalar[0] = d->inputs[0].value.scalar[1] = 1;
        std::vector<ProceduralMaterialData*> list = {d};
        LinkProceduralMaterials(list);
        // A fatal failure in SetUp makes GoogleTest skip the test body. The tests rely on that,
        // since they dereference linkedData without checking it again.
        ASSERT_FALSE(d->IsBroken());
        ASSERT_TRUE(d->linkedData);
        // Only the name of the folder is chosen here. Tests that write into it directly create it
        // first; the others leave that to the store's FolderPath.
        FakeStore::folder = velto::test::MakeProcessTempFolder("substance-computation").string() + "/entry";
        FakeStore::list.clear();
        FakeStore::room = true;
    }
    void TearDown() override
    {
        // The result map holds raw pixel pointers and does not free them by itself, so they are
        // released here even when a test stopped early at an ASSERT.
        FreeResults();
        delete d;
    }
    // Reads the engine's counters for the handle of `d`. They keep growing over a test, so callers
    // compare a value from before a call with one from after it. linkedData must be set, so this
    // cannot be called once a test has reset it.
    SubstanceHandleStats Stats() const
    {
        SubstanceHandleStats stats{};
        substanceHandleGetStats(d->linkedData->engineHandle, &stats);
        return stats;
    }
    // The errors the computation posted, as the main thread logs them.
    std::vector<std::string> PostedErrors()
    {
        // The capture has to exist before Update runs, because the posted errors reach the log
        // during that call. Update also drains them: a second call returns just the errors posted
        // since the first, which lets a test check its steps one at a time.
        velto::test::ScopedLogCapture log;
        GetSubstanceSystem()->Update(true);
        return log.Messages();
    }
    // A second material of the same package, linked to a handle of its own.
    std::unique_ptr<ProceduralMaterialData> LinkAnother()
    {
        // The copy shares the linked data of `d` at first. Dropping that reference before linking
        // is what gives the second material its own engine handle; otherwise both would talk to
        // the same one.
        auto other = std::make_unique<ProceduralMaterialData>(*d);
        other->linkedData = SubstanceRef<SubstanceLinkedData>();
        std::vector<ProceduralMaterialData*> list = {other.get()};
        LinkProceduralMaterials(list);
        return other;
    }
    SubstanceResults& Results() { return GetSubstanceSystem()->GetResults(); }
    void FreeResults()
    {
        // Pixels go back through OnFree, the counterpart of the OnMalloc they came from. The map
        // is cleared afterwards so that no freed pointer stays behind for TearDown to free a
        // second time. Pixels owned by a test's own vector must therefore never be put into
        // Results().
        for (auto& r : Results())
            SubstanceSystem::OnFree(r.second.pixels);
        Results().clear();
    }
    SubstanceRef<SubstancePackageData> package;
    ProceduralMaterialData* d = nullptr;
};

TEST_F(SubstanceComputation, ValuesGoForChangedOrReappliedInputsAndBringInTheirOutputs)
{
    // `input` is an index into d->inputs, `pushed` the number of values the engine must have
    // received and `outputs` the package UIDs that must have been added to the set.
    struct Case
    {
        const char* what;
        size_t input;
        uint32_t flags;
        uint32_t materialFlags;
        unsigned pushed;
        std::set<uint32_t> outputs;
    };
    // "size" traces the widest case: input 0 alters {10, 20}, so one pushed value brings in two
    // outputs. With kPMFlagConstSizeSeed the same change pushes nothing and brings in nothing,
    // while the tint of such a material still goes through.
    const Case cases[] = {
        {"untouched", 1, 0, 0, 0, {}},
        {"changed", 1, kInputChanged, 0, 1, {10}},
        {"re-applied", 2, kInputReapply, 0, 1, {20}},
        {"changed in the stored form only", 1, kInputStoredChanged, 0, 0, {}},
        {"no hint does not stop the value", 2, kInputChanged | kInputNoHint, 0, 1, {20}},
        {"size", 0, kInputChanged, 0, 1, {10, 20}},
        {"size fixed by the link", 0, kInputChanged, kPMFlagConstSizeSeed, 0, {}},
        {"other inputs of a fixed-size link", 1, kInputChanged, kPMFlagConstSizeSeed, 1, {10}},
    };
    for (const Case& c : cases)
    {
        // The value pass leaves the flags as they were, so without this reset the input of the
        // previous case would be pushed again and the counts would be too high.
        for (SubstanceInput& input : d->inputs)
            input.flags = 0;
        d->inputs[c.input].flags = c.flags;
        d->flags = c.materialFlags;
        const unsigned before = Stats().pushedValues;
        bool changed = false;
        std::set<uint32_t> outputs;
        // The third argument selects the pass: 0 pushes values, 1 pushes hints.
        ApplySubstanceInputs(*d, changed, 0, outputs);
        EXPECT_EQ(Stats().pushedValues - before, c.pushed) << c.what;
        EXPECT_EQ(outputs, c.outputs) << c.what;
        EXPECT_FALSE(changed) << c.what << ": values never decide alone";
        EXPECT_EQ(d->inputs[c.input].flags, c.flags) << c.what << ": the value pass clears nothing";
    }
    EXPECT_TRUE(PostedErrors().empty());
}

// The hint pass is the one that consumes flags: it clears kInputChanged and kInputReapply and
// reports through `changed` that something happened. Since the value pass reads those same flags,
// it has to come first; after a hint pass it would find nothing to push.
TEST_F(SubstanceComputation, HintsGoForChangedInputsAndEveryChangeOrReapplyCounts)
{
    struct Case
    {
        const char* what;
        uint32_t flags;
        unsigned hints;
        bool changed;
        uint32_t after;
    };
    // kInputStoredChanged sends a hint and counts as a change but stays set, unlike kInputChanged.
    // kInputNoHint suppresses the hint only: the change still counts and the marker itself
    // survives. A re-applied input counts without any hint, so changed and re-applied together
    // still give one hint, not two.
    const Case cases[] = {
        {"untouched", 0, 0, false, 0},
        {"changed", kInputChanged, 1, true, 0},
        {"changed in the stored form", kInputStoredChanged, 1, true, kInputStoredChanged},
        {"changed without hints", kInputChanged | kInputNoHint, 0, true, kInputNoHint},
        {"re-applied", kInputReapply, 0, true, 0},
        {"changed and re-applied", kInputChanged | kInputReapply, 1, true, 0},
        {"clamped only", kInputClamped, 0, false, kInputClamped},
    };
    for (const Case& c : cases)
    {
        for (SubstanceInput& input : d->inputs)
            input.flags = 0;
        d->inputs[1].flags = c.flags;
        const SubstanceHandleStats before = Stats();
        bool changed = false;
        std::set<uint32_t> outputs;
        ApplySubstanceInputs(*d, changed, 1, outputs);
        EXPECT_EQ(Stats().pushedHints - before.pushedHints, c.hints) << c.what;
        EXPECT_EQ(Stats().pushedValues, before.pushedValues) << c.what;
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(d->inputs[1].flags, c.after) << c.what;
        EXPECT_TRUE(outputs.empty()) << c.what << ": hints bring in no output";
    }
}

TEST_F(SubstanceComputation, InputsTheEngineCannotTakeAreReportedAndStillBringInTheirOutputs)
{
    struct Case
    {
        const char* what;
        int type;
        bool withImage;
        std::vector<std::string> errors;
    };
    // Both image cases leave the flags at 0 and still expect an error, which shows that kind 5
    // does not wait for a change. The other kinds are reported because their input is marked as
    // changed.
    const Case cases[] = {
        {"kind 6", 6, false, {"Unsupported substance input type Material(INVALID) Error Code (0)"}},
        {"kind 7", 7, false, {"Unsupported substance input type Material(INVALID) Error Code (0)"}},
        {"kind 11", 11, false, {"Unsupported substance input type Material(INVALID) Error Code (0)"}},
        // Pushed in every case, changed or not.
        {"an image without its image input", 5, false,
         {"Failed to apply substance input image Material(INVALID) Error Code (0)"}},
        {"an image the engine refuses", 5, true, {"Failed to apply substance input Material(INVALID) Error Code (0)"}},
    };
    for (const Case& c : cases)
    {
        for (SubstanceInput& input : d->inputs)
            input.flags = 0;
        // The kind is swapped after linking, on input 2, whose altered set is {20}. That is why
        // output 20 is expected in each case, whatever became of the push.
        d->inputs[2].internalType = c.type;
        d->inputs[2].flags = c.type == 5 ? 0u : uint32_t(kInputChanged);
        d->imageInputs.clear();
        // One default-made image input is enough to get past the check for a present image; the
        // push itself is then what fails, and the message changes accordingly.
        if (c.withImage)
            d->imageInputs.emplace_back();
        bool changed = false;
        std::set<uint32_t> outputs;
        ApplySubstanceInputs(*d, changed, 0, outputs);
        EXPECT_EQ(outputs, std::set<uint32_t>{20}) << c.what;
        // Reading the errors inside the loop also empties the queue, so a message of one case
        // cannot turn up in the next.
        EXPECT_EQ(PostedErrors(), c.errors) << c.what;
    }
}

// A hint, an output push or the computation the engine refuses is reported
// with the engine's own code, and the computation goes on.
TEST_F(SubstanceComputation, HintsOutputsAndComputationsTheEngineRefusesAreReportedWithItsCode)
{
    for (SubstanceInput& input : d->inputs)
        input.flags = 0;
    // The handle is addressed by internalIndex, not by UID, so an index beyond its three inputs
    // makes the engine refuse the hint with code 4.
    d->inputs[2].internalIndex = 99; // no such input in the handle
    d->inputs[2].flags = kInputChanged;
    bool changed = false;
    std::set<uint32_t> outputs;
    ApplySubstanceInputs(*d, changed, 1, outputs);
    EXPECT_EQ(PostedErrors(),
              std::vector<std::string>{"Failed to apply substance input as hint Material(INVALID) Error Code (4)"});
    EXPECT_TRUE(changed) << "the change still counts";
    // The flag is cleared although the hint failed, so the same hint is not sent again by the next
    // computation.
    EXPECT_EQ(d->inputs[2].flags & kInputChanged, 0u);

    // The package half stays 10, so the output is still found in `outputs`; only the lower half,
    // which is what the engine sees, names something unknown to it.
    d->outputs[0].textureUID = (uint64_t(10) << 32) | 999; // no such output in the handle
    std::set<uint32_t> cached;
    outputs = {10};
    ApplySubstanceOutputs(*d, changed, 0, outputs, cached);
    EXPECT_EQ(PostedErrors(),
              std::vector<std::string>{"Failed to apply substance texture outputs Material(INVALID) Error Code (4)"});
    EXPECT_TRUE(changed);

    // Without an engine handle every push and the computation answer 1.
    d->linkedData.Reset();
    // By now the input flags are all clear, so no input is pushed and no input error is expected.
    // What remains is two output pushes followed by the computation, in that order, and a failure
    // of the earlier steps does not stop the later ones.
    d->flags |= kPMFlagReadable;
    EXPECT_TRUE(StartSubstanceComputation(*d, Results())) << "a readable material always computes";
    const std::vector<std::string> refused = {
        "Failed to apply substance texture outputs Material(INVALID) Error Code (1)",
        "Failed to apply substance texture outputs Material(INVALID) Error Code (1)",
        "Failed to start substance computation Material(INVALID) Error Code (1)"};
    EXPECT_EQ(PostedErrors(), refused);
}

// An output is pushed when it was asked for or, in the value pass, when its texture has no pixels
// yet. Being in the cached set overrides both. The pushed outputs are read back from the system's
// output map, which is keyed by the UID in the handle.
TEST_F(SubstanceComputation, OutputsWithoutPixelsOrAskedForArePushedUnlessCached)
{
    struct Case
    {
        const char* what;
        int pass;
        uint8_t uploaded10, uploaded20;
        std::set<uint32_t> asked, cached;
        std::vector<uint32_t> pushed; // package UIDs
        bool changedAfter;
    };
    // `changed` is raised by an output without pixels and not by one that was asked for: with 20
    // lacking pixels it becomes true, with 10 merely asked for it stays false. An asked-for output
    // was brought in by an input, and the input's own hint pass reports that change.
    const Case cases[] = {
        {"both hold pixels, nothing asked", 0, 1, 1, {}, {}, {}, false},
        {"one without pixels", 0, 1, 0, {}, {}, {20}, true},
        {"asked for", 0, 1, 1, {10}, {}, {10}, false},
        {"asked for but cached", 0, 1, 1, {10}, {10}, {}, false},
        {"without pixels but cached", 0, 0, 1, {}, {10}, {}, false},
        {"pixels matter only to the value pass", 1, 0, 0, {}, {}, {}, false},
        {"hint pass", 1, 1, 1, {10, 20}, {}, {10, 20}, false},
    };
    for (const Case& c : cases)
    {
        d->outputs[0].hasBeenUploaded = c.uploaded10;
        d->outputs[1].hasBeenUploaded = c.uploaded20;
        const SubstanceHandleStats before = Stats();
        bool changed = false;
        // The set is both input and result: it goes in with the outputs asked for and is emptied
        // when nothing is left to push. It is copied because the cases are const.
        std::set<uint32_t> outputs = c.asked;
        ApplySubstanceOutputs(*d, changed, c.pass, outputs, c.cached);
        std::vector<uint32_t> mapped;
        // The map must hold just the outputs of the latest push. The case after "asked for"
        // expects it empty, so entries of an earlier call may not linger.
        for (const auto& [linked, output] : GetSubstanceSystem()->GetOutputMap())
        {
            EXPECT_EQ(output.LinkedUid(), linked) << c.what;
            mapped.push_back(output.PackageUid());
        }
        // The map is ordered by linked UID, which need not follow the order of the package UIDs,
        // so the list is sorted before it is compared.
        std::sort(mapped.begin(), mapped.end());
        EXPECT_EQ(mapped, c.pushed) << c.what;
        EXPECT_EQ(changed, c.changedAfter) << c.what;
        if (c.pushed.empty())
        {
            EXPECT_TRUE(outputs.empty()) << c.what << ": an empty list cancels";
        }
        const SubstanceHandleStats after = Stats();
        EXPECT_EQ(after.pushedHints - before.pushedHints, c.pass == 1 ? c.pushed.size() : 0u) << c.what;
        // Drops what this case pushed. Without the flush the pushes would pile up in the handle
        // and be part of the next case.
        EXPECT_TRUE(substanceHandleFlush(d->linkedData->engineHandle) == 0);
    }
    // An output with no texture is never pushed.
    d->outputs[1].textureInstanceID = 0;
    d->outputs[0].hasBeenUploaded = d->outputs[1].hasBeenUploaded = 0;
    bool changed = false;
    std::set<uint32_t> outputs;
    ApplySubstanceOutputs(*d, changed, 0, outputs, {});
    // Output 10 was not asked for, yet it is in the set afterwards: the value pass adds outputs
    // whose textures have no pixels. Output 20 has none either, but a texture ID of 0 keeps it
    // out.
    EXPECT_EQ(outputs, std::set<uint32_t>{10});
    EXPECT_EQ(GetSubstanceSystem()->GetOutputMap().size(), 1u);
}

// Covers the decision as a whole. The return value is false only in the case where nothing asks
// for work; a broken material returns true although the engine computes nothing, so callers cannot
// read true as "there are results".
TEST_F(SubstanceComputation, TheEngineComputesOnlyWhenSomethingAsksOrTheMaterialIsReadable)
{
    struct Case
    {
        const char* what;
        uint32_t materialFlags;
        uint32_t tintFlags;
        uint8_t uploaded;
        bool result;
        unsigned computed;
    };
    // The tint alters output 10 alone, hence one computed output for a change or a re-apply.
    // Textures without pixels and a readable material need both outputs. In the last row the
    // broken flag wins over a changed input and empty textures.
    const Case cases[] = {
        {"nothing changed", 0, 0, 1, false, 0},
        {"a changed input", 0, kInputChanged, 1, true, 1},
        {"a re-applied input", 0, kInputReapply, 1, true, 1},
        {"textures without pixels", 0, 0, 0, true, 2},
        {"readable", kPMFlagReadable, 0, 1, true, 2},
        {"broken", kPMFlagBroken, kInputChanged, 0, true, 0},
    };
    for (const Case& c : cases)
    {
        for (SubstanceInput& input : d->inputs)
            input.flags = 0;
        d->inputs[1].flags = c.tintFlags;
        d->flags = c.materialFlags;
        for (SubstanceOutputDescriptor& o : d->outputs)
            o.hasBeenUploaded = c.uploaded;
        const SubstanceHandleStats before = Stats();
        EXPECT_EQ(StartSubstanceComputation(*d, Results()), c.result) << c.what;
        EXPECT_EQ(Stats().computedOutputs - before.computedOutputs, c.computed) << c.what;
        // One result arrives per computed output. FreeResults at the end of the loop keeps the
        // sizes comparable between cases.
        EXPECT_EQ(Results().size(), size_t(c.computed)) << c.what;
        FreeResults();
    }
    EXPECT_TRUE(PostedErrors().empty());
}

TEST_F(SubstanceComputation, FloatsArePushedAsTheyAreIntegersTruncatedTowardZero)
{
    for (SubstanceInput& input : d->inputs)
        input.flags = 0;
    d->inputs[0].flags = d->inputs[1].flags = kInputChanged;
    // The size is a power of two after truncation: 2.9 becomes 2 and gives 2^2 = 4, -0.9 becomes 0
    // and gives 2^0 = 1. Rounding down would turn -0.9 into -1, which is why a negative fraction
    // is used.
    d->inputs[0].value.scalar[0] = 2.9f;  // 4 wide
    d->inputs[0].value.scalar[1] = -0.9f; // 1 high
    d->inputs[1].value.scalar[0] = 0.2f;
    d->inputs[1].value.scalar[1] = 0.4f;
    d->inputs[1].value.scalar[2] = 0.6f;
    // Marking both textures as filled leaves the changed inputs as the sole reason to compute, so
    // output 20 can only have come in through the size.
    for (SubstanceOutputDescriptor& o : d->outputs)
        o.hasBeenUploaded = 1;
    ASSERT_TRUE(StartSubstanceComputation(*d, Results()));
    // The check has to precede Results()[10]: the map's operator[] would otherwise insert an empty
    // record, and the pixel reads below would go through a null pointer.
    ASSERT_EQ(Results().count(10), 1u);
    EXPECT_EQ(Results().count(20), 1u) << "the size alters both";
    const SubstanceTextureResult& r = Results()[10];
    EXPECT_EQ(r.width, 4);
    EXPECT_EQ(r.height, 1);
    const uint8_t* p = static_cast<const uint8_t*>(r.pixels);
    // Each float is scaled to a byte: 0.2 * 255 = 51, 0.4 * 255 = 102 and 0.6 * 255 = 153. The
    // fourth byte repeats the first one, not the constant 1 that the node has as alpha.
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{51, 102, 153, 51}))
        << "alpha from the red: outputs take their alpha from grey by default";
}

// The cache file: width, height (u16), two kit bytes, the mip count, a pad
// byte, N (i32) and N bytes of pixels, little-endian; valid only at N + 12.
std::vector<uint8_t> CacheFile(uint16_t w, uint16_t h, uint8_t mips, int32_t n, size_t pixels)
{
    // `n` and `pixels` are separate so that a case can store a length that contradicts the data
    // behind it. The low byte comes first: 44 is stored as 44, 0, 0, 0, and 0x01000020 as 0x20, 0,
    // 0, 1.
    std::vector<uint8_t> f = {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 7, 9, mips, 0,
                              uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(uint32_t(n) >> 24)};
    for (size_t i = 0; i < pixels; ++i)
        f.push_back(uint8_t(i));
    return f;
}

// Truncating matters because cases reuse one path: a shorter file must not keep the tail of a
// longer one. The stream closes on return, so the bytes can be read back at once.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector rather than an error, so a comparison with
// expected bytes fails instead of throwing.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST_F(SubstanceComputation, ACacheFileReadsOnlyWhenItHoldsTheChainItNames)
{
    fs::create_directories(FakeStore::folder);
    const std::string path = FakeStore::folder + "/10.cache";
    const SubstanceOutputDescriptor& output = d->outputs[0]; // RGBA32, package UID 10
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
        bool ok;
    };
    // A 4 x 2 RGBA32 chain has levels of 32, 8 and 4 bytes. A mip count of 0 stands for the full
    // chain, 44 bytes; a count of 1 means 32. Four levels fail because the size has only three,
    // even though 48 bytes are present. In the row past 2^24 the low byte of N is 32 and matches
    // one level, so it passes only for a reader that ignores the highest byte.
    const Case cases[] = {
        {"4 x 2, full chain", CacheFile(4, 2, 0, 44, 44), true},
        {"4 x 2, one level", CacheFile(4, 2, 1, 32, 32), true},
        {"1 x 1", CacheFile(1, 1, 1, 4, 4), true},
        {"a byte short", CacheFile(4, 2, 1, 32, 31), false},
        {"a byte long", CacheFile(4, 2, 1, 32, 33), false},
        {"N not the chain", CacheFile(4, 2, 1, 28, 28), false},
        {"more levels than the size has", CacheFile(4, 2, 4, 48, 48), false},
        {"zero width", CacheFile(0, 2, 1, 0, 0), false},
        {"negative N", CacheFile(4, 2, 1, -4, 0), false},
        {"N past 2^24 over its low bytes' chain", CacheFile(4, 2, 1, 0x01000020, 32), false},
        {"header cut", std::vector<uint8_t>{4, 0, 2, 0, 7, 9}, false},
    };
    for (const Case& c : cases)
    {
        WriteFile(path, c.file);
        // A map of its own for each case, so a record can only come from this read. Its pixels
        // belong to the test and are freed at the end of the loop body.
        SubstanceResults results;
        std::string read;
        EXPECT_EQ(ReadSubstanceCacheFile(read, results, FakeStore::folder, output), c.ok) << c.what;
        // The path is filled in even when the read fails, which lets a caller delete the damaged
        // file.
        EXPECT_EQ(read, path) << c.what;
        EXPECT_EQ(results.count(10), c.ok ? 1u : 0u) << c.what << ": a failed read leaves no record";
        if (!c.ok || results.count(10) == 0)
            continue;
        const SubstanceTextureResult& r = results[10];
        // Comparing with the low byte is enough here, since no size in the table reaches 256.
        EXPECT_EQ(r.width, c.file[0]) << c.what;
        EXPECT_EQ(r.height, c.file[2]) << c.what;
        EXPECT_EQ(r.kitByte1, 7) << c.what;
        EXPECT_EQ(r.kitByte2, 9) << c.what;
        // The mip count is handed on as stored: a full chain stays 0 and is not turned into 3.
        EXPECT_EQ(r.mipCount, c.file[6]) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(r.pixels), static_cast<uint8_t*>(r.pixels) + c.file.size() - 12),
                  std::vector<uint8_t>(c.file.begin() + 12, c.file.end()))
            << c.what;
        SubstanceSystem::OnFree(r.pixels);
    }
    SubstanceResults results;
    std::string read;
    fs::remove(path);
    EXPECT_FALSE(ReadSubstanceCacheFile(read, results, FakeStore::folder, output)) << "no file";
}

TEST_F(SubstanceComputation, ACacheFileIsWrittenInItsLayoutAndKeptForUploadedStates)
{
    // Installs the recording store as the service for the length of this scope. Without a store,
    // nothing is written at all.
    velto::test::ScopedService<const SubstanceCacheStore> store{&kFakeStore};
    fs::create_directories(FakeStore::folder);
    std::vector<uint8_t> pixels(44);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(100 + i);
    SubstanceTextureResult result;
    result.pixels = pixels.data();
    result.width = 4;
    result.height = 2;
    result.kitByte1 = 7;
    result.kitByte2 = 9;
    result.mipCount = 0; // full chain: 32 + 8 + 4 bytes
    SubstanceOutputDescriptor output = d->outputs[0];
    std::string path;
    ASSERT_TRUE(WriteSubstanceCacheFile(path, FakeStore::folder, output, result));
    EXPECT_EQ(path, FakeStore::folder + "/10.cache");
    std::vector<uint8_t> expected = {4, 0, 2, 0, 7, 9, 0, 0, 44, 0, 0, 0};
    expected.insert(expected.end(), pixels.begin(), pixels.end());
    EXPECT_EQ(ReadFile(path), expected);

    // An output whose texture already shows these pixels keeps its file.
    result.mipCount = 1;
    for (int state : {3, 4})
    {
        output.uploadState = state;
        // Keeping the file also returns true, so a caller treats it like a successful write and
        // not as a failure.
        EXPECT_TRUE(WriteSubstanceCacheFile(path, FakeStore::folder, output, result)) << state;
        EXPECT_EQ(ReadFile(path), expected) << state;
    }
    for (int state : {0, 1, 2})
    {
        output.uploadState = state;
        ASSERT_TRUE(WriteSubstanceCacheFile(path, FakeStore::folder, output, result)) << state;
        EXPECT_EQ(ReadFile(path).size(), 12u + 32u) << state << ": rewritten with one level";
        // Puts the longer file back, so that the next state again has to shrink it to pass.
        WriteFile(path, expected);
    }
    // A state that leads to a real write is needed here: with 3 or 4 the file would be kept, and
    // the lack of room would not show.
    output.uploadState = 0;
    FakeStore::room = false;
    EXPECT_FALSE(WriteSubstanceCacheFile(path, FakeStore::folder, output, result)) << "no room";
}

TEST_F(SubstanceComputation, WithoutADiskCacheOrAWritableFolderNothingIsCached)
{
    SubstanceTextureResult result;
    std::vector<uint8_t> pixels(16, 1);
    result.pixels = pixels.data();
    result.width = result.height = 2;
    result.mipCount = 1;
    std::string path;
    {
        velto::test::ScopedService<const SubstanceCacheStore> none{nullptr};
        // The behaviour does ask for caching, so the empty folder name and the failed load are due
        // to the absent store alone.
        d->loadingBehavior = LoadGenerateCached;
        EXPECT_EQ(GetSubstanceCacheFolder(*d), "");
        std::set<uint32_t> loaded;
        EXPECT_FALSE(LoadSubstanceOutputsFromCache(*d, loaded));
        EXPECT_FALSE(WriteSubstanceCacheFile(path, FakeStore::folder, d->outputs[0], result));
    }
    velto::test::ScopedService<const SubstanceCacheStore> store{&kFakeStore};
    // The parent folders are not created by the write, so opening the file fails. The path still
    // names the file that was tried.
    EXPECT_FALSE(WriteSubstanceCacheFile(path, FakeStore::folder + "/no/such/folder", d->outputs[0], result))
        << "the file cannot be made";
    EXPECT_EQ(path, FakeStore::folder + "/no/such/folder/10.cache");
}

TEST_F(SubstanceComputation, OnlyCachingMaterialsWithUnchangedInputsWriteTheCacheOnce)
{
    velto::test::ScopedService<const SubstanceCacheStore> store{&kFakeStore};
    struct Case
    {
        const char* what;
        int behaviour;
        uint32_t flags;
        bool written;
    };
    // Two behaviours use the cache, and either of two material flags prevents the write:
    // kPMFlagCacheWritten because it was done before, kPMFlagInputsChanged because the pixels no
    // longer belong to the inputs the material was stored with.
    const Case cases[] = {
        {"generate", LoadGenerate, 0, false},
        {"generate and keep", LoadGenerateKeep, 0, false},
        {"nothing", LoadNothing, 0, false},
        {"generate cached", LoadGenerateCached, 0, true},
        {"nothing cached", LoadNothingCached, 0, true},
        {"already written", LoadGenerateCached, kPMFlagCacheWritten, false},
        {"inputs changed", LoadGenerateCached, kPMFlagInputsChanged, false},
    };
    for (const Case& c : cases)
    {
        // Files left by a caching case would let the next one take its outputs from disk instead
        // of computing them.
        fs::remove_all(FakeStore::folder);
        FakeStore::list.clear();
        d->loadingBehavior = c.behaviour;
        d->flags = c.flags;
        // Textures without pixels are the only reason to compute here, as all input flags are
        // cleared next. Both outputs are therefore computed in each case.
        for (SubstanceOutputDescriptor& o : d->outputs)
            o.hasBeenUploaded = 0;
        for (SubstanceInput& input : d->inputs)
            input.flags = 0;
        ASSERT_TRUE(StartSubstanceComputation(*d, Results())) << c.what;
        ASSERT_EQ(Results().size(), 2u) << c.what;
        EXPECT_EQ(fs::exists(FakeStore::folder + "/10.cache"), c.written) << c.what;
        EXPECT_EQ(fs::exists(FakeStore::folder + "/20.cache"), c.written) << c.what;
        EXPECT_EQ(FakeStore::list.size(), c.written ? 2u : 0u) << c.what;
        // The flag is set by a successful write and kept if it was there already; the cases that
        // write nothing must not gain it.
        EXPECT_EQ((d->flags & kPMFlagCacheWritten) != 0, c.written || (c.flags & kPMFlagCacheWritten) != 0)
            << c.what;
        FreeResults();
    }
}

TEST_F(SubstanceComputation, ACachedMaterialTakesEveryOutputFromItsFilesOrComputesTheRest)
{
    velto::test::ScopedService<const SubstanceCacheStore> store{&kFakeStore};
    d->loadingBehavior = LoadGenerateCached;
    for (SubstanceOutputDescriptor& o : d->outputs)
        o.hasBeenUploaded = 0;
    // The first run finds no files, computes both outputs and writes them. Its results are freed
    // right after, so the ones counted later must have come from the files.
    ASSERT_TRUE(StartSubstanceComputation(*d, Results()));
    FreeResults();
    ASSERT_EQ(FakeStore::list.size(), 2u);

    // Every file good: nothing computed, re-apply cleared.
    d->flags &= ~kPMFlagCacheWritten;
    // Re-applied inputs would normally make the engine compute. Files for every output take
    // precedence, and the flags have to be cleared then as well, or the next call would compute
    // for no reason.
    for (SubstanceInput& input : d->inputs)
        input.flags = kInputReapply;
    const unsigned computed = Stats().computedOutputs;
    ASSERT_TRUE(StartSubstanceComputation(*d, Results()));
    EXPECT_EQ(Stats().computedOutputs, computed);
    EXPECT_EQ(Results().size(), 2u);
    for (const SubstanceInput& input : d->inputs)
        EXPECT_EQ(input.flags, 0u);
    FreeResults();

    // An output without a texture has no file and fails nothing.
    SubstanceOutputDescriptor untextured = d->outputs[0];
    untextured.textureInstanceID = 0;
    untextured.textureUID = uint64_t(30) << 32;
    d->outputs.push_back(untextured);
    // The set returns the package UIDs taken from files. UID 30 is neither in it nor counted as a
    // failure, because an output without a texture needs no pixels.
    std::set<uint32_t> taken;
    EXPECT_TRUE(LoadSubstanceOutputsFromCache(*d, taken));
    EXPECT_EQ(taken, (std::set<uint32_t>{10, 20}));
    d->outputs.pop_back();
    FreeResults();

    // Inputs changed since: the files are not read.
    d->flags |= kPMFlagInputsChanged;
    std::set<uint32_t> loaded;
    EXPECT_FALSE(LoadSubstanceOutputsFromCache(*d, loaded));
    EXPECT_TRUE(loaded.empty());
    d->flags &= ~kPMFlagInputsChanged;
    d->loadingBehavior = LoadGenerate;
    EXPECT_FALSE(LoadSubstanceOutputsFromCache(*d, loaded)) << "not a caching behaviour";
    d->loadingBehavior = LoadNothingCached;

    // One damaged file: it is deleted and left out of the list, the other
    // output is taken and only the damaged one computed.
    WriteFile(FakeStore::folder + "/20.cache", {1, 2, 3});
    EXPECT_FALSE(LoadSubstanceOutputsFromCache(*d, loaded));
    EXPECT_EQ(loaded, std::set<uint32_t>{10});
    EXPECT_FALSE(fs::exists(FakeStore::folder + "/20.cache"));
    ASSERT_EQ(FakeStore::list.size(), 1u);
    EXPECT_EQ(std::string(FakeStore::list[0].c_str()), FakeStore::folder + "/10.cache");
    EXPECT_EQ(Results().size(), 1u);
    FreeResults();
}

// 10.cache leads to a device that takes no bytes: its 28 bytes sit in the
// stream's buffer until the close, which fails.
TEST_F(SubstanceComputation, CachedResultsReplaceTheEarlierOnesAndFreeTheirPixels)
{
    const BaseAllocator* allocator = GetMemoryManager().GetAllocatorForLabel(kMemSubstance);
    ASSERT_NE(allocator, nullptr);
    // Makes a 2 x 2 RGBA32 result with its own 16 bytes from OnMalloc, filled with one value so
    // that its origin can be recognised later.
    const auto result = [](uint8_t value)
    {
        SubstanceTextureResult r{};
        r.pixels = SubstanceSystem::OnMalloc(16, 16);
        std::memset(r.pixels, value, 16);
        r.width = r.height = 2;
        r.mipCount = 1;
        return r;
    };
    Results()[10] = result(1);
    Results()[20] = result(2);
    // The count is taken before `cached` allocates two more blocks, for 10 and 30, making held +
    // 2. Replacing 10 frees its earlier block, which leaves held + 1. Entry 20 carries the very
    // pointer already in Results(); freeing it as "earlier" would destroy the pixels still in use.
    const int held = allocator->GetNumberOfAllocations();
    std::map<int32_t, SubstanceTextureResult> cached = {{10, result(3)}, {20, Results()[20]}, {30, result(4)}};
    GetSubstanceSystem()->SetCachedResults(cached);
    EXPECT_EQ(allocator->GetNumberOfAllocations(), held + 1)
        << "10's earlier pixels freed, 20's the same ones, 30's new";
    ASSERT_EQ(Results().size(), 3u);
    // From here on Results() owns the pixels, and `cached` merely holds copies of the pointers, so
    // only FreeResults in TearDown releases them. Reading the last byte shows that the block still
    // has its content.
    for (const auto& [id, value] : std::map<int32_t, int>{{10, 3}, {20, 2}, {30, 4}})
    {
        EXPECT_EQ(Results()[id].pixels, cached[id].pixels) << id;
        EXPECT_EQ(static_cast<const uint8_t*>(Results()[id].pixels)[15], value) << id;
    }
}

TEST_F(SubstanceComputation, SavingDropsTheFilesItCannotWriteAndLeavesThoseTakenFromTheCache)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    velto::test::ScopedService<const SubstanceCacheStore> store{&kFakeStore};
    d->loadingBehavior = LoadGenerateCached;
    fs::remove_all(FakeStore::folder);
    fs::create_directories(FakeStore::folder);
    const std::string full = FakeStore::folder + "/10.cache", cached = FakeStore::folder + "/20.cache";
    // On Linux, writes to /dev/full fail with "no space left". A link under the cache file's name
    // therefore gives a file that opens normally but cannot be written.
    fs::create_symlink("/dev/full", full);
    // Its pixels count up from 0 while pixels20 is filled with 20, so a rewrite of 20.cache would
    // show in the comparison.
    const std::vector<uint8_t> earlier = CacheFile(2, 2, 1, 16, 16);
    WriteFile(cached, earlier);
    FakeStore::list = {EngineString(full.c_str()), EngineString(cached.c_str())};
    // These pixels belong to the vectors, which is why the results stay in a local map and never
    // enter Results(), where they would be passed to OnFree.
    std::vector<uint8_t> pixels10(16, 10), pixels20(16, 20), pixels99(16, 99);
    auto result = [](std::vector<uint8_t>& pixels)
    {
        SubstanceTextureResult r;
        r.pixels = pixels.data();
        r.width = r.height = 2;
        r.mipCount = 1;
        return r;
    };
    // 99 is no output's texture; 20 came from the cache in this computation.
    const SubstanceResults results = {{10, result(pixels10)}, {20, result(pixels20)}, {99, result(pixels99)}};
    std::string path;
    EXPECT_FALSE(WriteSubstanceCacheFile(path, FakeStore::folder, d->outputs[0], results.at(10)))
        << "the pixels never reached the file";

    // The last argument names the outputs that came from the cache in this computation. Their
    // files stay listed and untouched, and the result for 99 is passed over because it matches no
    // output.
    SaveSubstanceOutputsToCache(*d, results, {20});
    // is_symlink looks at the link itself. fs::exists would follow it and answer for the device.
    EXPECT_FALSE(fs::is_symlink(full)) << "the file that failed is deleted";
    ASSERT_EQ(FakeStore::list.size(), 1u) << "and left out of the list";
    EXPECT_EQ(std::string(FakeStore::list[0].c_str()), cached);
    EXPECT_EQ(ReadFile(cached), earlier) << "taken from the cache: not written again";
    // One listed file is enough for the cache to count as written, even though the other output's
    // file failed.
    EXPECT_TRUE((d->flags & kPMFlagCacheWritten) != 0);

    // Nothing written and nothing listed: the folder goes.
    d->flags = 0;
    fs::remove(cached);
    fs::create_symlink("/dev/full", full);
    FakeStore::list = {EngineString(full.c_str())};
    SaveSubstanceOutputsToCache(*d, results, {20});
    EXPECT_FALSE(fs::exists(FakeStore::folder));
    EXPECT_EQ(d->flags & kPMFlagCacheWritten, 0u);
}
// When loading or saving leaves the file list empty the folder is deleted,
// with whatever else it holds.
TEST_F(SubstanceComputation, AFolderLeftWithoutListedFilesGoesWithAllItHolds)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    velto::test::ScopedService<const SubstanceCacheStore> store{&kFakeStore};
    d->loadingBehavior = LoadGenerateCached;
    const std::string ten = FakeStore::folder + "/10.cache", twenty = FakeStore::folder + "/20.cache";
    std::vector<uint8_t> pixels(16, 10);
    SubstanceTextureResult result;
    result.pixels = pixels.data();
    result.width = result.height = 2;
    result.mipCount = 1;
    // Both ways of emptying the list go through the same check: loading finds two files too short
    // for a header, saving has its single file fail on /dev/full.
    for (const bool loading : {true, false})
    {
        fs::remove_all(FakeStore::folder);
        fs::create_directories(FakeStore::folder);
        // A file the list knows nothing about. It shows that the folder is removed with its
        // contents, so nothing else may be stored there.
        WriteFile(FakeStore::folder + "/stray", {1, 2, 3});
        d->flags = 0;
        if (loading)
        {
            WriteFile(ten, {1, 2, 3});
            WriteFile(twenty, {4, 5});
            FakeStore::list = {EngineString(ten.c_str()), EngineString(twenty.c_str())};
            std::set<uint32_t> loaded;
            EXPECT_FALSE(LoadSubstanceOutputsFromCache(*d, loaded));
            EXPECT_TRUE(loaded.empty());
        }
        else
        {
            fs::create_symlink("/dev/full", ten);
            FakeStore::list = {EngineString(ten.c_str())};
            SaveSubstanceOutputsToCache(*d, {{10, result}}, {20});
            EXPECT_EQ(d->flags & kPMFlagCacheWritten, 0u);
        }
        EXPECT_FALSE(fs::exists(FakeStore::folder)) << (loading ? "loading" : "saving");
        FreeResults();
    }
}

TEST(SubstanceBudget, EachLevelGivesItsBudget)
{
    // Levels 0 to 2 double from 64 MiB, 3 gives 0, and any other value tried here, negative ones
    // included, gives a single byte.
    const std::pair<int, uint64_t> cases[] = {{0, 64u << 20}, {1, 128u << 20}, {2, 256u << 20}, {3, 0},
                                              {4, 1},         {-1, 1},         {5, 1}};
    for (const auto& [level, bytes] : cases)
        EXPECT_EQ(SubstanceMemoryBudget(level), bytes) << level;
}

// The engine's answer to one computation of the tint output over a handle.
unsigned ComputeTint(const ProceduralMaterialData& m)
{
    // The engine is asked by the UID inside the handle, not by the package UID. A refused push
    // returns its code before anything is computed; otherwise the answer is that of the
    // computation, which is where a budget that is too small shows up.
    const unsigned uid = m.outputs[0].LinkedUid();
    SubstanceHandle* handle = m.linkedData->engineHandle;
    if (unsigned code = substanceHandlePushOutputs(handle, kSubstancePushOutputs, &uid, 1, nullptr))
        return code;
    return substanceHandleCompute(handle, 0);
}

TEST_F(SubstanceComputation, TheActiveHandleGetsTheBudgetOfItsLevelThePreviousOneItsSecondLevel)
{
    const std::unique_ptr<ProceduralMaterialData> keep = LinkAnother();
    ProceduralMaterialData* other = keep.get();
    ASSERT_TRUE(other->linkedData);
    ASSERT_NE(other->linkedData->engineHandle, d->linkedData->engineHandle);
    SubstanceSystem& system = *GetSubstanceSystem();
    struct Case
    {
        int level, second;
        unsigned active, inactive; // the engine's answers (the output is 16 bytes)
        uint64_t activeBudget, inactiveBudget;
    };
    const uint64_t MiB = uint64_t(1) << 20;
    // A budget of 0 still lets the output compute, so it sets no limit, while 1 byte is too little
    // for 16 bytes. An active handle never ends up with that one byte: levels 4 and -2 give 64 MiB
    // instead. An inactive one does: second levels 4 and 9 give 1 byte and the memory error.
    const Case cases[] = {
        {0, 3, kSubstanceOk, kSubstanceOk, 64 * MiB, 0},
        {1, 0, kSubstanceOk, kSubstanceOk, 128 * MiB, 64 * MiB},
        {2, 4, kSubstanceOk, kSubstanceErrMemory, 256 * MiB, 1},
        {3, 9, kSubstanceOk, kSubstanceErrMemory, 0, 1},
        {4, 2, kSubstanceOk, kSubstanceOk, 64 * MiB, 256 * MiB}, // one byte would be no budget to speak of
        {-2, 4, kSubstanceOk, kSubstanceErrMemory, 64 * MiB, 1},
    };
    // The first half of the processors, at least one, are offered.
    const int offered = std::max(1, GetProcessorCount() / 2);
    const auto applied = [](const ProceduralMaterialData& m)
    {
        SubstanceHandleStats stats{};
        substanceHandleGetStats(m.linkedData->engineHandle, &stats);
        return stats.resources;
    };
    velto::test::ScopedLogCapture log;
    for (const Case& c : cases)
    {
        // The levels are set before the switch because the budgets are applied by SetActiveHandle:
        // the first level when `d` becomes active, the second when `other` takes its place.
        d->linkedData->budgetLevel = c.level;
        d->linkedData->secondBudgetLevel = c.second;
        system.SetActiveHandle(d->linkedData.Get());
        EXPECT_EQ(ComputeTint(*d), c.active) << c.level;
        EXPECT_EQ(applied(*d).memoryBudget, c.activeBudget) << c.level;
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(applied(*d).processors[i], i < offered ? 1 : 0) << "processor " << i;
        // Activating the current handle again must not treat it as the previous one, or it would
        // drop to its second budget while still in use.
        system.SetActiveHandle(d->linkedData.Get());
        EXPECT_EQ(ComputeTint(*d), c.active) << c.level << ": made active again, still active";
        system.SetActiveHandle(other->linkedData.Get());
        EXPECT_EQ(ComputeTint(*d), c.inactive) << c.level << ", " << c.second;
        EXPECT_EQ(applied(*d).memoryBudget, c.inactiveBudget) << c.level << ", " << c.second;
        EXPECT_EQ(ComputeTint(*other), kSubstanceOk);
    }
    EXPECT_TRUE(log.Messages().empty());
    FreeResults();
}

// Removing a handle clears the current linked data only when it is that one:
// a removed current one gets no inactive budget when another becomes
// current, and removing another leaves the current one to get it.
TEST_F(SubstanceComputation, RemovingAHandleForgetsItOnlyWhenItIsTheCurrentOne)
{
    const std::unique_ptr<ProceduralMaterialData> keep = LinkAnother();
    ProceduralMaterialData* other = keep.get();
    ASSERT_TRUE(other->linkedData);
    SubstanceSystem& system = *GetSubstanceSystem();
    const uint64_t MiB = uint64_t(1) << 20;
    const auto budget = [](const ProceduralMaterialData& m)
    {
        SubstanceHandleStats stats{};
        substanceHandleGetStats(m.linkedData->engineHandle, &stats);
        return stats.resources.memoryBudget;
    };
    // The two levels differ, so the budget read from the engine tells whether `d` was treated as
    // the previous handle.
    d->linkedData->budgetLevel = 1;       // 128 MiB while current
    d->linkedData->secondBudgetLevel = 0; // 64 MiB once another is
    struct Case
    {
        const char* what;
        bool removeCurrent;
        uint64_t budgetAfter;
    };
    for (const Case& c : {Case{"the current one removed", true, 128 * MiB},
                          Case{"another one removed", false, 64 * MiB}})
    {
        system.SetActiveHandle(d->linkedData.Get());
        ASSERT_EQ(budget(*d), 128 * MiB) << c.what;
        // RemoveHandle makes the system forget the linked data but leaves the engine handle alive,
        // as the budget can still be read from it. With `d` removed, activating `other` finds no
        // previous handle and `d` stays at 128 MiB. With `other` removed, `d` is still current and
        // falls to 64 MiB.
        system.RemoveHandle(c.removeCurrent ? d->linkedData.Get() : other->linkedData.Get());
        system.SetActiveHandle(other->linkedData.Get());
        EXPECT_EQ(budget(*d), c.budgetAfter) << c.what;
    }
    FreeResults();
}

TEST_F(SubstanceComputation, OnTheIdleMainThreadAHandleIsReleasedAtOnce)
{
    SubstanceSystem& system = *GetSubstanceSystem();
    ASSERT_EQ(system.CountQueued(10), 0u);
    SubstanceHandle* handle = nullptr;
    // This handle is made from the linked block of `d` but belongs to no material. ReleaseHandle
    // takes it over, so the test must not touch it afterwards.
    ASSERT_EQ(substanceHandleInit(&handle, system.GetKitContext(), d->linkedData->block, 0, nullptr), 0u);
    system.ReleaseHandle(handle);
    EXPECT_EQ(system.CountQueued(10), 0u) << "nothing queued: the processing side is idle";
    EXPECT_FALSE(system.IsBusy());
}
} // namespace
