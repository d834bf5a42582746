// Linking the snapshots one pass collected: their packages are pushed into
// one linker, each output is recomposed into its texture's channel layout,
// the outputs are selected and one block and engine handle serve them all.
#include "Platform/substance/Substance.h"
#include "core/log/LogAssert.h"
#include "core/utility/StringUtility.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "Runtime/textures/procedural/SubstanceLinkingInternal.h"

#include <algorithm>

namespace
{
// The snapshot the collision callback renames in (the processing side only).
ProceduralMaterialData* gCurrentSnapshot = nullptr;

// Gives null when no system exists, so callers pass that null on to substanceHandleInit instead of
// failing here.
SubstanceContext* KitContext()
{
    SubstanceSystem* system = GetSubstanceSystem();
    return system != nullptr ? system->GetKitContext() : nullptr;
}

void MarkBroken(const std::vector<ProceduralMaterialData*>& list)
{
    for (ProceduralMaterialData* m : list)
        m->flags |= kPMFlagBroken;
}

// The two inputs that a snapshot with kPMFlagConstSizeSeed turns into constants of the linked
// block. PrepareSnapshot fixes them and BindInputs then tolerates their absence, so both have to
// use this one test.
bool IsSizeOrSeed(const SubstanceInput& input)
{
    return input.name == "$outputsize" || input.name == "$randomseed";
}

// A linker context and the handle made from it. There is no destructor, so a caller has to reach
// Close on each way out, including after a failed Open, which can leave the context made and the
// handle still null.
struct Linker
{
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
    bool Open(bool withCallback)
    {
        if (substanceLinkerContextInit(&context, kSubstanceApiVersion, kSubstanceTargetRGBA8) != 0)
            return false;
        if (withCallback && substanceLinkerContextSetCallback(context, kSubstanceCallbackUIDCollision,
                                                              reinterpret_cast<void*>(&OnSubstanceUIDCollision)) != 0)
            return false;
        return substanceLinkerHandleInit(&handle, context) == 0;
    }
    void Close()
    {
        // The handle was made from the context, so it goes first. Both pointers end up null, which
        // makes a second Close do nothing.
        if (handle != nullptr)
            substanceLinkerHandleRelease(handle);
        if (context != nullptr)
            substanceLinkerContextRelease(context);
        handle = nullptr;
        context = nullptr;
    }
};

// Inputs stored without their package UIDs take them from a private link.
void LookUpIdentifiers(ProceduralMaterialData& m)
{
    // A linker of its own, opened without the collision callback, holds just this package. The
    // lookup therefore cannot rename UIDs in gCurrentSnapshot or add anything to the shared
    // linker.
    Linker lookup;
    const void* block = nullptr;
    size_t size = 0;
    const std::vector<uint8_t>& bytes = m.packageData->bytes;
    if (!lookup.Open(false) ||
        substanceLinkerHandlePushAssemblyMemory(lookup.handle, bytes.data(), unsigned(bytes.size())) != 0 ||
        substanceLinkerHandleLink(lookup.handle, &block, &size) != 0)
    {
        ErrorStringObject("Failed to initialize substance linker", m.materialInstanceID);
        m.flags |= kPMFlagBroken;
        lookup.Close();
        return;
    }
    SubstanceHandle* engine = nullptr;
    if (substanceHandleInit(&engine, KitContext(), block, size, nullptr) == 0)
    {
        // The stored internalIndex addresses the input in this private handle. It is replaced
        // later by BindInputs, where the same input can sit at another index of the shared block.
        for (SubstanceInput& input : m.inputs)
        {
            SubstanceInputDesc desc;
            if (substanceHandleGetInputDesc(engine, input.internalIndex, &desc) == 0)
                input.internalIdentifier = desc.uid;
        }
        substanceHandleRelease(engine);
    }
    lookup.Close();
}

// Step 3 for one snapshot; true when it joins the linked list.
bool PrepareSnapshot(ProceduralMaterialData& m, Linker& linker)
{
    // The linked UIDs start as the package's own and must be set before the push below:
    // OnSubstanceUIDCollision overwrites them with new UIDs, and setting them afterwards would
    // undo those renames.
    for (SubstanceOutputDescriptor& output : m.outputs)
        output.SetLinkedUid(output.PackageUid());
    // The first input speaks for the list: a zero identifier there sends all inputs through the
    // lookup. Testing packageData here keeps the lookup from dereferencing null; a missing package
    // is reported further down.
    if (!m.inputs.empty() && m.inputs[0].internalIdentifier == 0 && m.packageData)
    {
        LookUpIdentifiers(m);
        if (m.IsBroken())
            return false;
    }
    for (SubstanceInput& input : m.inputs)
        input.linkedUid = input.internalIdentifier;
    for (SubstanceOutputDescriptor& output : m.outputs)
        output.SetAlphaLinkedUid(output.AlphaPackageUid());
    SubstancePackageData* package = m.packageData.Get();
    if (package == nullptr)
    {
        ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)", m.materialInstanceID);
        m.flags |= kPMFlagBroken;
        return false;
    }
    // Two snapshots with different prototypes of one package share a single push. A prototype that
    // was already pushed needs a second copy: for snapshots A, B, A of one package, the first A
    // pushes, B does not, and the second A pushes again.
    if (!package->pushed || package->pushedPrototypes.count(m.prototypeName) != 0)
    {
        if (substanceLinkerHandlePushAssemblyMemory(linker.handle, package->bytes.data(),
                                                    unsigned(package->bytes.size())) != 0)
        {
            ErrorStringObject("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
                              m.materialInstanceID);
            m.flags |= kPMFlagBroken;
            return false;
        }
        package->pushed = true;
    }
    package->pushedPrototypes.insert(m.prototypeName);
    // This has to follow the push, because the recomposed outputs are built from linked UIDs that
    // a collision may just have changed.
    const unsigned code = ShuffleSubstanceOutputs(linker.handle, m.outputs, m.inputs);
    if (code != 0)
    {
        ErrorString(FormatString("Failed to pack substance (ShuffleOutputs, %d)", int(code)));
        m.flags |= kPMFlagBroken;
        return false;
    }
    if ((m.flags & kPMFlagConstSizeSeed) != 0)
        for (SubstanceInput& input : m.inputs)
        {
            if (!IsSizeOrSeed(input))
                continue;
            // Converting a float outside the int32_t range is undefined, so the value is clamped
            // first. The upper bound is 2147483520 because the next float is 2147483648, one more
            // than the largest int32_t; an input of 3e9 becomes 2147483520.
            int32_t values[4];
            for (int c = 0; c < 4; ++c)
                values[c] = int32_t(std::clamp(input.value.scalar[c], -2147483648.0f, 2147483520.0f));
            // A refused constant ends the loop but does not break the snapshot, which still joins
            // the linked list.
            if (substanceLinkerHandleSetConstantInput(linker.handle, input.linkedUid, values) != 0)
                break;
        }
    return true;
}

// Steps 4 and 5: the selection, the walk from the last snapshot to the first.
bool SelectOutputs(std::vector<ProceduralMaterialData*>& linked, Linker& linker)
{
    // The selection is emptied first, so that what the loop below selects is all that counts as
    // selected.
    if (substanceLinkerHandleSelectOutputs(linker.handle, kSubstanceSelectNone, 0) != 0)
    {
        ErrorString("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        MarkBroken(linked);
        return false;
    }
    // Walking backwards lets a failing snapshot be erased in place. With three snapshots, erasing
    // index 1 moves the last one from 2 to 1, but that one is already done and the walk goes on
    // with 0. The list may end up empty, which the caller checks.
    for (size_t i = linked.size(); i-- > 0;)
    {
        ProceduralMaterialData* m = linked[i];
        for (const SubstanceOutputDescriptor& output : m->outputs)
        {
            // Selection goes by the UID saved in preShuffleUid, since ShuffleSubstanceOutputs has
            // by now replaced the output's linked UID.
            const unsigned code = substanceLinkerHandleSelectOutputs(linker.handle, kSubstanceSelectOne,
                                                                     output.preShuffleUid);
            if (code != 0)
            {
                ErrorString(FormatString("Failed to pack substance (Substance_Linker_Select_Select, %d)", int(code)));
                m->flags |= kPMFlagBroken;
                linked.erase(linked.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
    return true;
}

// Step 9: the block of the record.
bool GiveBlock(SubstanceLinkedData* record, std::vector<ProceduralMaterialData*>& linked, const void* block,
               size_t size, bool linkedNow)
{
    ProceduralMaterialData* f = linked.front();
    // Only a lone clone can share a block through its package, stored under the prototype's name.
    // A block linked from several snapshots belongs to no single prototype and is copied into the
    // record instead.
    if (linked.size() == 1 && (f->flags & kPMFlagClone) != 0)
    {
        SubstancePackageData* package = f->packageData.Get();
        if (!linkedNow || package->SaveLinkedData(f->prototypeName, block, size))
        {
            // The package keeps ownership of this block, and blockNotOwned tells the record so. If
            // saving failed, control falls through to the copy below, so the warning does not
            // break the material.
            record->block = package->GetLinkedData(f->prototypeName).block;
            record->blockNotOwned = true;
            return true;
        }
        WarningString(FormatString("Failed to save SBSBIN data for material %s", f->prototypeName.c_str()));
    }
    return record->CopyData(block, size, linked);
}

// Step 12: each snapshot finds its inputs in the handle and takes the record.
void BindInputs(std::vector<ProceduralMaterialData*>& linked, SubstanceLinkedData* record)
{
    // All snapshots share one engine handle, so an input is found by its linked UID, which the
    // collision callback has kept distinct, and not by its old index.
    for (ProceduralMaterialData* m : linked)
    {
        bool missing = false;
        for (SubstanceInput& input : m->inputs)
        {
            // The sentinel marks an input that was not found. The search ends at the matching UID
            // or at the first index for which the kit gives no description.
            input.internalIndex = 0xFFFFFFFFu;
            SubstanceInputDesc desc;
            for (unsigned i = 0; substanceHandleGetInputDesc(record->engineHandle, i, &desc) == 0; ++i)
                if (desc.uid == input.linkedUid)
                {
                    input.internalIndex = i;
                    break;
                }
            // Size and seed may be absent when they were made constants; another missing input
            // breaks the snapshot, which then gets no linked data.
            if (input.internalIndex == 0xFFFFFFFFu && !((m->flags & kPMFlagConstSizeSeed) != 0 && IsSizeOrSeed(input)))
                missing = true;
        }
        if (missing)
        {
            ErrorStringObject("Failed to pack substances (SubstanceInputDesc)", m->materialInstanceID);
            m->flags |= kPMFlagBroken;
        }
        else
            m->linkedData = SubstanceRef<SubstanceLinkedData>(record);
    }
}
} // namespace

// Codes that are not listed fall to 0. Format 5 is one of them: its difference lies in the channel
// order that ShuffleSubstanceOutputs chooses.
unsigned SubstanceKitFormat(int outputFormat)
{
    switch (outputFormat)
    {
    case 10:
        return 1;
    case 12:
        return 17;
    case 32:
    case 33:
        return 7;
    case 34:
        return 11;
    default:
        return 0;
    }
}

// Called by the kit with the UID a package brought and the one it was given instead. It compares
// against the package UIDs, which stay unchanged, and writes just the linked UIDs, so the original
// identity survives a rename.
void OnSubstanceUIDCollision(unsigned kind, unsigned oldUid, unsigned newUid)
{
    ProceduralMaterialData* m = gCurrentSnapshot;
    if (m == nullptr)
        return;
    if (kind == 0)
    {
        // The loop does not stop at a match, because one renamed output can also be the alpha
        // source of several others.
        for (SubstanceOutputDescriptor& output : m->outputs)
        {
            if (output.PackageUid() == oldUid)
                output.SetLinkedUid(newUid);
            if (output.AlphaPackageUid() == oldUid)
                output.SetAlphaLinkedUid(newUid);
        }
    }
    else if (kind == 1)
    {
        for (SubstanceInput& input : m->inputs)
            if (input.internalIdentifier == oldUid)
            {
                input.linkedUid = newUid;
                break;
            }
    }
}

// Replaces each output by a new one whose four channels are picked from existing outputs, and
// returns 0 or the kit's first error code. Outputs handled before an error keep their new linked
// UIDs.
unsigned ShuffleSubstanceOutputs(SubstanceLinkerHandle* handle, std::vector<SubstanceOutputDescriptor>& outputs,
                                 std::vector<SubstanceInput>& inputs)
{
    for (SubstanceOutputDescriptor& output : outputs)
    {
        // The old UID is kept for SelectOutputs, as the linked UID is overwritten once the new
        // output exists.
        output.preShuffleUid = output.LinkedUid();
        const uint32_t u = output.preShuffleUid;
        SubstanceShuffleChannel r{u, 0, 0.0f, 1.0f}, g{u, 1, 0.0f, 1.0f}, b{u, 2, 0.0f, 1.0f}, a{u, 3, 0.0f, 1.0f};
        uint32_t levels = 0;
        // A channel entry names a source UID, a channel index and a level pair, where 1 to 0
        // inverts. Mode 3 puts inverted channel 1 into r, g and b and plain channel 0 into a, so a
        // source of (0.25, 0.75) gives 0.25 in r, g, b and in a.
        if (output.usageMode == 3)
        {
            levels = 1;
            r = g = b = {u, 1, 1.0f, 0.0f};
            a = {u, 0, 0.0f, 1.0f};
        }
        else if (output.usageMode == 4)
        {
            levels = 1;
            g = {u, 1, 1.0f, 0.0f};
        }
        else
        {
            // Alpha comes from another output only if one is named and has a linked UID; otherwise
            // the output's own alpha serves. A grayscale source is read from channel 0, as its
            // value is not in channel 3.
            const uint32_t source = output.alphaSource != 0 && output.AlphaLinkedUid() != 0 ? output.AlphaLinkedUid() : u;
            a = {source, output.alphaSourceIsGrayscale != 0 ? 0u : 3u, 0.0f, 1.0f};
            if (output.alphaSourceIsInverted != 0)
            {
                // The levels flag goes up whenever a channel's pair differs from 0 to 1.
                levels = 1;
                a.level0 = 1.0f;
                a.level1 = 0.0f;
            }
        }
        SubstanceShuffleRecord record{};
        // Format 5 wants alpha first; the other formats take r, g, b, a.
        if (output.textureFormat == 5)
            record = {{a, r, g, b}, levels};
        else
            record = {{r, g, b, a}, levels};
        unsigned newUid = 0;
        const unsigned code = substanceLinkerHandleCreateShuffledOutput(
            handle, &newUid, SubstanceKitFormat(output.textureFormat), unsigned(std::max(0, output.mipmaps)), 2, &record);
        if (code != 0)
            return code;
        output.SetLinkedUid(newUid);
        // An input that alters the alpha source now alters this output too, so its package UID
        // joins the input's set. Without this, a change to that input would not be tied to the
        // recomposed texture.
        if (output.alphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.count(output.AlphaPackageUid()) != 0)
                    input.alteredTexturesUID.insert(output.PackageUid());
    }
    return 0;
}

void LinkProceduralMaterials(std::vector<ProceduralMaterialData*>& all)
{
    if (all.empty())
        return;
    Linker linker;
    if (!linker.Open(true))
    {
        ErrorString("Failed to initialize substance linker");
        MarkBroken(all);
        linker.Close();
        return;
    }
    std::vector<ProceduralMaterialData*> linked;
    for (ProceduralMaterialData* m : all)
    {
        // Skipped snapshots are neither linked nor marked; they stay in the caller's list as they
        // are.
        if (m->IsBroken() || m->loadingBehavior == LoadStoredOnly)
            continue;
        // The callback has no snapshot argument, so the current one must be set before
        // PrepareSnapshot pushes.
        gCurrentSnapshot = m;
        if (PrepareSnapshot(*m, linker))
            linked.push_back(m);
    }
    if (!linked.empty() && !SelectOutputs(linked, linker))
    {
        linker.Close();
        return;
    }
    // Covers both an empty list after preparing and one that SelectOutputs emptied.
    if (linked.empty())
    {
        linker.Close();
        return;
    }
    SubstanceLinkedData* record = SubstanceLinkedData::Create();
    if (record == nullptr)
    {
        ErrorString("Could not allocate memory for Substance data (PackSubstances)");
        MarkBroken(linked);
        linker.Close();
        return;
    }
    // This reference keeps the record alive until BindInputs has shared it out. The Release at the
    // end gives it up, and the record then lives on through the snapshots that took it.
    record->Retain();
    ProceduralMaterialData* f = linked.front();
    // A block already stored for this prototype makes a new link needless; block and size then
    // stay null and 0, and GiveBlock fetches the stored one.
    const bool reuse = linked.size() == 1 && (f->flags & kPMFlagClone) != 0 && f->packageData &&
                       f->packageData->HasLinkedData(f->prototypeName);
    const void* block = nullptr;
    size_t size = 0;
    if (!reuse && substanceLinkerHandleLink(linker.handle, &block, &size) != 0)
    {
        ErrorStringObject("Failed to pack substances (substanceLinkerHandleLink)", f->materialInstanceID);
        MarkBroken(linked);
        record->Release();
        linker.Close();
        return;
    }
    if (!GiveBlock(record, linked, block, size, !reuse))
    {
        linker.Close(); // CopyData marked the snapshots and released the record
        return;
    }
    // These marks describe the contents of this pass's linker. Left set, they would make a later
    // pass skip a push that its own new linker needs. The loop covers the full list, not just the
    // snapshots that were linked.
    for (ProceduralMaterialData* m : all)
        if (m->packageData)
        {
            m->packageData->pushed = false;
            m->packageData->pushedPrototypes.clear();
        }
    linker.Close();
    // The linker is closed by now, so the handle is built on record->block and not on the linker's
    // own pointer.
    if (substanceHandleInit(&record->engineHandle, KitContext(), record->block, reuse ? 0 : size, nullptr) != 0)
    {
        ErrorStringObject("Failed to pack substances (substanceHandleInit)", f->materialInstanceID);
        MarkBroken(linked);
        record->Release();
        return;
    }
    BindInputs(linked, record);
    record->Release();
}
