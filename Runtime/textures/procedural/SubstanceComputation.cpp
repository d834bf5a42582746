// One computation of a snapshot: its outputs come from the output cache
// when the cache holds them all; otherwise the changed inputs and the
// outputs to regenerate are pushed into the engine handle, which computes
// them, and the new outputs are written to the cache.
#include "Platform/substance/Substance.h"
#include "core/base/Service.h"
#include "core/files/FileUtilities.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "Runtime/textures/TextureFormat.h"
#include "Runtime/textures/procedural/SubstanceCacheStore.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"
#include "Runtime/textures/procedural/SubstanceLinkingInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// Both the load and the save path start with this test, so other loading behaviors never touch the
// disk cache.
bool IsCaching(const ProceduralMaterialData& d)
{
    return d.loadingBehavior == LoadGenerateCached || d.loadingBehavior == LoadNothingCached;
}

void Report(const ProceduralMaterialData& d, const char* message, uint32_t code)
{
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->PostError(message, d.materialInstanceID, code);
}

int32_t ToInt(float v)
{
    // Casting a float outside the int range is undefined, so the value is clamped first. The upper
    // bound is the largest float below 2^31, as 2147483647 itself would round up to 2147483648. So
    // 3.9 gives 3, 1e20 gives 2147483520, and NaN, which is not equal to itself, gives 0.
    return int32_t(std::clamp(v == v ? v : 0.0f, -2147483648.0f, 2147483520.0f));
}

const SubstanceCacheStore* Store()
{
    return Service<const SubstanceCacheStore>::Get();
}

// Removes every entry equal to path and does nothing when there is none.
void RemoveFromList(std::vector<EngineString>& files, const std::string& path)
{
    files.erase(std::remove(files.begin(), files.end(), EngineString(path)), files.end());
}
} // namespace

// Pass 0 pushes the input values and collects in outputs the UIDs they alter. Pass 1 pushes hints
// without values, sets changed and clears the flags. Pass 0 leaves the flags alone because pass 1
// still has to read them, so the passes must run in that order.
void ApplySubstanceInputs(ProceduralMaterialData& d, bool& changed, int pass, std::set<uint32_t>& outputs)
{
    SubstanceHandle* handle = d.linkedData ? d.linkedData->engineHandle : nullptr;
    size_t k = 0;
    for (SubstanceInput& input : d.inputs)
    {
        const bool image = input.internalType == 5;
        // Counts image inputs in list order to find their entry in d.imageInputs. The count moves
        // before any skip below, so a skipped image still uses up its index. With the inputs
        // float, image, float, image, the images get 0 and 1.
        const size_t imageIndex = image ? k++ : 0;
        // With a constant size and seed these two inputs are never pushed, and their flags stay as
        // they are.
        if ((d.flags & kPMFlagConstSizeSeed) != 0 && (input.name == "$outputsize" || input.name == "$randomseed"))
            continue;
        if (pass == 1)
        {
            if ((input.flags & (kInputChanged | kInputStoredChanged)) != 0)
            {
                if ((input.flags & kInputNoHint) == 0)
                {
                    const unsigned code = substanceHandlePushSetInput(handle, kSubstancePushHint, input.internalIndex,
                                                                      unsigned(input.internalType), nullptr, nullptr);
                    if (code != 0)
                        Report(d, "Failed to apply substance input as hint", code);
                }
                changed = true;
                // Only kInputChanged is cleared. An input with kInputStoredChanged therefore
                // counts as changed in every later computation too.
                input.flags &= ~kInputChanged;
            }
            if ((input.flags & kInputReapply) != 0)
            {
                changed = true;
                input.flags &= ~kInputReapply;
            }
            continue;
        }
        // Image inputs are pushed even when unchanged, so the outputs they alter are collected
        // each time.
        if ((input.flags & (kInputChanged | kInputReapply)) == 0 && !image)
            continue;
        const int type = input.internalType;
        unsigned code = 0;
        if (type >= 0 && type <= 3)
            code = substanceHandlePushSetInput(handle, 0, input.internalIndex, unsigned(type), input.value.scalar, nullptr);
        else if (IsSubstanceIntegerInput(type))
        {
            // The value is kept as floats, while integer inputs take an int array. All four are
            // converted, whatever number of them the type uses.
            const int32_t values[4] = {ToInt(input.value.scalar[0]), ToInt(input.value.scalar[1]),
                                       ToInt(input.value.scalar[2]), ToInt(input.value.scalar[3])};
            code = substanceHandlePushSetInput(handle, 0, input.internalIndex, unsigned(type), values, nullptr);
        }
        else if (image)
        {
            // An image input without a description is reported and not pushed; the remaining
            // inputs still go ahead.
            if (imageIndex >= d.imageInputs.size())
                Report(d, "Failed to apply substance input image", 0);
            else
                code = substanceHandlePushSetInput(handle, 0, input.internalIndex, 5u,
                                                   d.imageInputs[imageIndex].description, nullptr);
        }
        else
            Report(d, "Unsupported substance input type", 0);
        if (code != 0)
            Report(d, "Failed to apply substance input", 0);
        // The outputs count as altered even if the push failed, so they are still asked for below.
        outputs.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
}

// Pushes the outputs to generate: those named in outputs that have a texture and did not come from
// the cache. Pass 0 first adds the ones never uploaded, and pass 1 pushes the same list again as a
// hint.
void ApplySubstanceOutputs(ProceduralMaterialData& d, bool& changed, int pass, std::set<uint32_t>& outputs,
                           const std::set<uint32_t>& cached)
{
    if (pass == 0)
        for (const SubstanceOutputDescriptor& output : d.outputs)
            if (output.textureInstanceID != 0 && output.hasBeenUploaded == 0)
            {
                outputs.insert(output.PackageUid());
                changed = true;
            }
    SubstanceSystem* system = GetSubstanceSystem();
    std::vector<unsigned> list;
    // The map holds the outputs of the latest push only. It is keyed by LinkedUid, the ID the
    // engine is given, whereas the sets here hold PackageUid.
    if (system != nullptr)
        system->GetOutputMap().clear();
    for (const SubstanceOutputDescriptor& output : d.outputs)
        if (output.textureInstanceID != 0 && outputs.count(output.PackageUid()) != 0 &&
            cached.count(output.PackageUid()) == 0)
        {
            if (system != nullptr)
                system->GetOutputMap()[output.LinkedUid()] = output;
            list.push_back(output.LinkedUid());
        }
    if (!list.empty())
    {
        SubstanceHandle* handle = d.linkedData ? d.linkedData->engineHandle : nullptr;
        const unsigned flags = pass == 0 ? kSubstancePushOutputs : kSubstancePushOutputs | kSubstancePushHint;
        const unsigned code = substanceHandlePushOutputs(handle, flags, list.data(), unsigned(list.size()), nullptr);
        if (code != 0)
            Report(d, "Failed to apply substance texture outputs", code);
    }
    else
    {
        // With nothing to generate, a changed input alone is no reason to compute, so both results
        // are reset. Clearing outputs in pass 0 does not stop pass 1 from setting changed again;
        // the empty list then resets it here.
        outputs.clear();
        changed = false;
    }
}

// Runs one computation for a material snapshot. Returns false only when nothing had to be
// computed; a broken material, a full cache hit and a computation all return true, even if the
// engine reported an error.
bool StartSubstanceComputation(ProceduralMaterialData& d, SubstanceResults& results)
{
    if (d.IsBroken())
        return true;
    std::set<uint32_t> cached;
    if (LoadSubstanceOutputsFromCache(d, cached))
    {
        // The cached outputs stand in for the computation, so a pending request to reapply inputs
        // is settled.
        for (SubstanceInput& input : d.inputs)
            input.flags &= ~kInputReapply;
        return true;
    }
    SubstanceSystem* system = GetSubstanceSystem();
    if (system != nullptr && d.linkedData)
        system->SetActiveHandle(d.linkedData.Get());
    std::set<uint32_t> outputs;
    bool changed = false;
    ApplySubstanceInputs(d, changed, 0, outputs);
    // A readable material asks for all its outputs, changed or not, and is computed below in any
    // case. Outputs without a texture or already loaded from the cache are still left out.
    if ((d.flags & kPMFlagReadable) != 0)
        for (const SubstanceOutputDescriptor& output : d.outputs)
            outputs.insert(output.PackageUid());
    // The order matters: values and outputs for this computation first, then the hints, which also
    // clear the change flags that pass 0 reads.
    ApplySubstanceOutputs(d, changed, 0, outputs, cached);
    ApplySubstanceInputs(d, changed, 1, outputs);
    ApplySubstanceOutputs(d, changed, 1, outputs, cached);
    SubstanceHandle* handle = d.linkedData ? d.linkedData->engineHandle : nullptr;
    if ((d.flags & kPMFlagReadable) != 0 || changed)
    {
        const unsigned code = substanceHandleCompute(handle, 0);
        if (code != 0)
            Report(d, "Failed to start substance computation", code);
        substanceHandleFlush(handle);
        // Saved after the computation, since it writes what results holds by then. The outputs in
        // cached are skipped because their files exist already.
        SaveSubstanceOutputsToCache(d, results, cached);
        return true;
    }
    substanceHandleFlush(handle);
    return false;
}

// Writes the 16 bytes in decimal without padding or separators, so bytes beginning 10, 0, 255 give
// a name beginning 100255. Existing cache folders are found by this exact form.
std::string SubstanceCacheFolderName(const Hash128& hash)
{
    uint8_t bytes[16];
    std::memcpy(bytes, &hash, 16);
    std::string name;
    for (uint8_t b : bytes)
        name += std::to_string(int(b));
    return name;
}

// Returns an empty string without a cache, which callers take as a reason to stop. Asking creates
// the folder, so the callers delete it again when no file ends up in it.
std::string GetSubstanceCacheFolder(const ProceduralMaterialData& d)
{
    const SubstanceCacheStore* store = Store();
    if (store == nullptr)
        return std::string();
    EngineString path = store->folderPath(SubstanceCacheFolderName(d.hash).c_str(), true);
    return std::string(path.c_str());
}

std::string GetSubstanceCacheFileName(const SubstanceOutputDescriptor& output)
{
    return std::to_string(output.PackageUid()) + ".cache";
}

// Reads one output into results, keyed by its texture's instance ID. path is set even on failure,
// because the caller uses it to delete the file and its list entry.
bool ReadSubstanceCacheFile(std::string& path, SubstanceResults& results, const std::string& folder,
                            const SubstanceOutputDescriptor& output)
{
    path = folder + "/" + GetSubstanceCacheFileName(output);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // This creates the entry before the file has been checked, which is why a failure has to erase
    // it at the end.
    SubstanceTextureResult& result = results[output.textureInstanceID];
    uint8_t header[12];
    bool ok = std::fread(header, 1, 12, file) == 12;
    int32_t n = 0;
    long length = -1;
    if (ok)
    {
        // The 12 header bytes are width, height, two kit bytes, mip count, one zero byte and the
        // pixel size, with low bytes first. A 512 x 256 output begins 00 02 00 01.
        result.width = uint16_t(header[0] | header[1] << 8);
        result.height = uint16_t(header[2] | header[3] << 8);
        result.kitByte1 = header[4];
        result.kitByte2 = header[5];
        result.mipCount = header[6];
        n = int32_t(uint32_t(header[8]) | uint32_t(header[9]) << 8 | uint32_t(header[10]) << 16 |
                    uint32_t(header[11]) << 24);
        // The file must be exactly header plus pixels, so a cut-off write is rejected. The sum is
        // done in 64 bits because n + 12 could overflow an int. For 64 x 64 RGBA32 with one level,
        // n is 16384 and the file 16396 bytes long.
        ok = std::fseek(file, 0, SEEK_END) == 0 && (length = std::ftell(file)) >= 0 && n >= 0 &&
             int64_t(length) == int64_t(n) + 12 && std::fseek(file, 12, SEEK_SET) == 0;
        // The pixels must be the chain the header names, as the writer wrote
        // it: the upload reads that many bytes.
        const int mips = result.mipCount != 0 ? result.mipCount : CalculateMipMapCount(result.width, result.height, 1);
        ok = ok && result.width != 0 && result.height != 0 &&
             mips <= CalculateMipMapCount(result.width, result.height, 1) &&
             uint32_t(n) == CalculateImageChainSize(result.width, result.height, output.textureFormat, mips);
    }
    if (ok)
    {
        // Allocated with the system's own allocator because the pixels are released with
        // SubstanceSystem::OnFree.
        void* pixels = SubstanceSystem::OnMalloc(size_t(n == 0 ? 1 : n), 16);
        ok = pixels != nullptr && std::fread(pixels, 1, size_t(n), file) == size_t(n);
        if (ok)
            result.pixels = pixels;
        else if (pixels != nullptr)
            SubstanceSystem::OnFree(pixels);
    }
    std::fclose(file);
    if (!ok)
        results.erase(output.textureInstanceID);
    return ok;
}

// Returns true only if every output with a texture was read. On a partial hit, loaded names the
// outputs that were found, and the computation then generates just the others.
bool LoadSubstanceOutputsFromCache(ProceduralMaterialData& d, std::set<uint32_t>& loaded)
{
    const SubstanceCacheStore* store = Store();
    // Changed inputs rule the cache out, both here and when saving, so the stored files stay those
    // of the unchanged inputs.
    if (!IsCaching(d) || (d.flags & kPMFlagInputsChanged) != 0 || store == nullptr)
        return false;
    const std::string folder = GetSubstanceCacheFolder(d);
    std::vector<EngineString> files;
    if (folder.empty() || !store->readFileList(folder.c_str(), files) || files.empty())
        return false;
    bool all = true;
    SubstanceResults results;
    for (const SubstanceOutputDescriptor& output : d.outputs)
    {
        if (output.textureInstanceID == 0)
            continue;
        std::string path;
        if (ReadSubstanceCacheFile(path, results, folder, output))
            loaded.insert(output.PackageUid());
        else
        {
            // An unusable file is deleted and taken off the list, so that the save after the
            // computation can write it again.
            std::remove(path.c_str());
            RemoveFromList(files, path);
            all = false;
        }
    }
    // The system receives the pixels of partial hits as well. Without a system they have no other
    // holder and must be freed here.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetCachedResults(results);
    else
        for (auto& r : results)
            SubstanceSystem::OnFree(r.second.pixels);
    if (files.empty())
    {
        DeleteIfExists(folder, true);
        return false;
    }
    // Written back on every use, even with the same entries, as this also renews the list's time.
    store->writeFileList(folder.c_str(), files);
    store->markUsed(folder.c_str());
    return all;
}

bool WriteSubstanceCacheFile(std::string& path, const std::string& folder, const SubstanceOutputDescriptor& output,
                             const SubstanceTextureResult& result)
{
    path = folder + "/" + GetSubstanceCacheFileName(output);
    // A file already there is kept when the texture shows baked or generated pixels. In the other
    // states it is written again.
    if (IsFile(path) && (output.uploadState == 3 || output.uploadState == 4))
        return true;
    const int mips = result.mipCount != 0 ? result.mipCount : CalculateMipMapCount(result.width, result.height, 1);
    const uint32_t n = CalculateImageChainSize(result.width, result.height, output.textureFormat, mips);
    const SubstanceCacheStore* store = Store();
    // Room is asked for before the file is opened, counting the 12 header bytes along with the
    // pixels.
    if (store == nullptr || !store->reserve(uint64_t(n) + 12) || result.pixels == nullptr)
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const uint8_t header[12] = {uint8_t(result.width), uint8_t(result.width >> 8), uint8_t(result.height),
                                uint8_t(result.height >> 8), result.kitByte1, result.kitByte2, result.mipCount, 0,
                                uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    bool ok = std::fwrite(header, 1, 12, file) == 12;
    ok = ok && std::fwrite(result.pixels, 1, n, file) == n;
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // too, because buffered bytes may fail to reach the disk only at that point.
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

// Writes the newly computed outputs, once per material: kPMFlagCacheWritten blocks later calls
// after a list has been written.
void SaveSubstanceOutputsToCache(ProceduralMaterialData& d, const SubstanceResults& results,
                                 const std::set<uint32_t>& loaded)
{
    const SubstanceCacheStore* store = Store();
    if (!IsCaching(d) || (d.flags & (kPMFlagCacheWritten | kPMFlagInputsChanged)) != 0 || store == nullptr)
        return;
    const std::string folder = GetSubstanceCacheFolder(d);
    if (folder.empty())
        return;
    std::vector<EngineString> files;
    // The result is ignored on purpose of flow: without a readable list, saving simply goes on
    // with whatever files holds.
    store->readFileList(folder.c_str(), files);
    for (const auto& entry : results)
    {
        const SubstanceOutputDescriptor* output = nullptr;
        // Results are keyed by texture instance ID, so the matching descriptor has to be searched
        // for. A result whose texture is in no output is skipped.
        for (const SubstanceOutputDescriptor& o : d.outputs)
            if (o.textureInstanceID == entry.first)
                output = &o;
        if (output == nullptr || loaded.count(output->PackageUid()) != 0)
            continue;
        std::string path;
        if (WriteSubstanceCacheFile(path, folder, *output, entry.second))
        {
            // A rewritten file is on the list already and must not be entered twice.
            if (std::find(files.begin(), files.end(), EngineString(path)) == files.end())
                files.push_back(EngineString(path));
        }
        else
        {
            // Removes what a failed write may have left, so a partial file is not listed.
            std::remove(path.c_str());
            RemoveFromList(files, path);
        }
    }
    if (!files.empty())
    {
        store->writeFileList(folder.c_str(), files);
        d.flags |= kPMFlagCacheWritten;
    }
    else
        DeleteIfExists(folder, true);
}
