/*
 * Manages the memory and lifetime of the records that procedural materials share with the
 * processing side. Linked data and package data are counted: copies of a material's record hold
 * references, and the last Release frees the blocks. Every block here comes from one allocation
 * helper that returns null on failure, so callers report the error and go on. The per-material
 * record also pushes its output descriptions into the texture objects.
 */
#include "Runtime/textures/procedural/SubstanceTypes.h"

#include "core/log/Assert.h"
#include "core/log/LogAssert.h"
#include "Platform/substance/Substance.h"
#include "Platform/substance/SubstancePackage.h"
#include "core/memory/MemoryManager.h"
#include "Runtime/textures/ImageOperations.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

#include <cstring>
#include <new>

namespace
{
// Null means out of memory and nothing else: a size of 0 is raised to 1, so empty data still gets
// a block of its own.
void* AllocateOrNull(size_t size, int alignment)
{
    return AllocateWithLabelOptions(size == 0 ? 1 : size, alignment, kMemSubstance,
                                    kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}
} // namespace

// The kit's package reader owns the type codes; the runtime only forwards
// (a negative code wraps to one the kit refuses).
int SubstanceInputComponentCount(int internalType)
{
    return substance::InputComponentCount(static_cast<uint32_t>(internalType));
}

bool IsSubstanceIntegerInput(int internalType)
{
    return substance::IsIntegerInputType(static_cast<uint32_t>(internalType));
}

SubstanceInputImage::SubstanceInputImage(const SubstanceInputImage& other)
    : textureInstanceID(other.textureInstanceID)
{
    std::memcpy(description, other.description, sizeof(description));
}

SubstanceInputImage& SubstanceInputImage::operator=(const SubstanceInputImage& other)
{
    // Assigning an image to itself must not free what it owns. Otherwise both owned pointers are
    // released and stay null, since the copy takes neither.
    if (this != &other)
    {
        FreeImage();
        FreeBuffer();
        textureInstanceID = other.textureInstanceID;
        std::memcpy(description, other.description, sizeof(description));
    }
    return *this;
}

SubstanceInputImage::~SubstanceInputImage()
{
    FreeImage();
    FreeBuffer();
}

void SubstanceInputImage::FreeImage()
{
    // The pointer is cleared after the delete, so a second call, such as the destructor's after
    // DropInputImages, does nothing.
    if (image != nullptr)
        velto::DeleteWithLabel(image, kMemSubstance);
    image = nullptr;
}

void SubstanceInputImage::FreeBuffer()
{
    if (buffer != nullptr)
        VELTO_FREE(kMemSubstance, buffer);
    buffer = nullptr;
}

SubstanceLinkedData* SubstanceLinkedData::Create()
{
    // The record is built by placement new in labelled memory, so Release ends it with an explicit
    // destructor call and a matching free instead of delete. The count starts at 0; the first
    // SubstanceRef raises it to 1.
    void* memory = AllocateOrNull(sizeof(SubstanceLinkedData), 32);
    return memory != nullptr ? new (memory) SubstanceLinkedData() : nullptr;
}

void SubstanceLinkedData::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last reference.
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The system forgets the record while engineHandle is still set, and only then is the handle
    // released. With no system left, the handle goes straight back to the engine.
    if (SubstanceSystem* system = GetSubstanceSystem())
    {
        system->RemoveHandle(this);
        if (engineHandle != nullptr)
            system->ReleaseHandle(engineHandle);
    }
    else if (engineHandle != nullptr)
        substanceHandleRelease(engineHandle);
    engineHandle = nullptr;
    if (block != nullptr && !blockNotOwned)
        VELTO_FREE(kMemSubstance, block);
    this->~SubstanceLinkedData();
    VELTO_FREE(kMemSubstance, this);
}

// On failure this marks each snapshot broken and drops one reference to the record, so a caller
// must not use the record after false unless it holds another reference.
bool SubstanceLinkedData::CopyData(const void* data, size_t size, const std::vector<ProceduralMaterialData*>& snapshots)
{
    void* copy = AllocateOrNull(size, 32);
    if (copy == nullptr)
    {
        ErrorString("Could not allocate memory for Substance linked data");
        for (size_t i = snapshots.size(); i-- > 0;)
            snapshots[i]->flags |= kPMFlagBroken;
        Release();
        return false;
    }
    if (size != 0)
        std::memcpy(copy, data, size);
    block = copy;
    blockNotOwned = false;
    return true;
}

SubstancePackageData::~SubstancePackageData()
{
    for (auto& entry : linkedData)
        VELTO_FREE(kMemSubstance, entry.second.block);
}

void SubstancePackageData::Release()
{
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

// Stores a private copy, so the caller keeps its own block. A prototype that already has data is
// refused, because overwriting the entry would lose the only pointer to the earlier block.
bool SubstancePackageData::SaveLinkedData(const EngineString& prototype, const void* block, size_t size)
{
    VELTO_FAIL_IF_MODE_V(HasLinkedData(prototype), "Trying to save linked substance data to a package that already has it",
                         kLogModeWarning, 0, false);
    void* copy = AllocateOrNull(size, 32);
    VELTO_FAIL_IF_MODE_V(copy == nullptr, "Could not allocate memory for a Substance package linked data",
                         kLogModeWarning, 0, false);
    if (size != 0)
        std::memcpy(copy, block, size);
    linkedData[prototype] = {copy, size};
    return true;
}

void ProceduralMaterialData::PushOutputsToTextures()
{
    for (SubstanceOutputDescriptor& output : outputs)
    {
        // The texture is looked up by ID because it may be gone by now; such an output is skipped
        // and keeps its uploaded flag.
        ProceduralTexture* texture =
            dynamic_instanceid_cast<ProceduralTexture>(InstanceIDToObject(output.textureInstanceID));
        if (texture == nullptr)
            continue;
        texture->SetDescription(output);
        output.hasBeenUploaded = texture->HoldsPixels() ? 1 : 0;
    }
}

void ProceduralMaterialData::DropInputImages()
{
    for (SubstanceInputImage& image : imageInputs)
        image.FreeImage();
}
