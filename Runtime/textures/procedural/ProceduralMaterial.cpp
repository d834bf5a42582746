/*
 * Keeps a material's generated textures in step with its package and its input values. PostLoad,
 * cloning and waking run InitializeOutputs, which builds one output descriptor per texture;
 * RequestRegeneration then hands the material to the processing system. Results come back through
 * MergeComputedState, which replaces the whole record except the input values. Flags in m_Data
 * carry the state between these steps, such as a broken material or a clone still asleep. The
 * system may be absent, so each use of it is guarded by a null test.
 */
#include "Runtime/textures/procedural/ProceduralMaterial.h"

#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/textures/Texture2D.h"
#include "Runtime/textures/procedural/ProceduralTexture.h"
#include "Runtime/textures/procedural/SubstanceArchive.h"
#include "Runtime/textures/procedural/SubstanceSystem.h"

#include <algorithm>
#include <cstring>

VELTO_IMPLEMENT_OBJECT_CLASS(ProceduralMaterial)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(ProceduralMaterial)

ProceduralMaterial::ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode) : Material(label, mode)
{
    if (const SubstanceSystem* system = GetSubstanceSystem())
        m_LoadCounter = system->GetLoadCounter();
}

ProceduralMaterial::~ProceduralMaterial() {}

void ProceduralMaterial::OnBeforeDestroy()
{
    // The destructor is empty, so the material leaves its engine handle here, while the instance
    // ID and the linked data are still at hand.
    Super::OnBeforeDestroy();
    ReleaseLinkedData();
}

void ProceduralMaterial::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // Set before anything is queued: ReleaseLinkedData later names the material to the system by
    // this ID.
    m_Data.materialInstanceID = GetInstanceID();
    InitializeOutputs();
    // Must follow InitializeOutputs, since it searches the descriptors built there.
    ResolveAlphaSources();
    SubstanceSystem* system = GetSubstanceSystem();
    if (system == nullptr)
        return;
    // The two load-nothing modes are not queued on load, yet they are still registered for
    // animation below.
    if (m_Data.loadingBehavior != LoadNothing && m_Data.loadingBehavior != LoadNothingCached)
        system->QueueMaterial(*this, false);
    system->RegisterAnimated(*this);
}

void ProceduralMaterial::SetPackage(SubstanceArchive* archive)
{
    // Only the reference changes. The package data in use stays the old one until TakePackageData
    // or InitializeOutputs fetches it again.
    m_SubstancePackage = PPtr<SubstanceArchive>(archive);
}

void ProceduralMaterial::TakePackageData()
{
    SubstanceArchive* archive = m_SubstancePackage.Get();
    m_Data.packageData = SubstanceRef<SubstancePackageData>(archive != nullptr ? archive->GetPackageData() : nullptr);
}

void ProceduralMaterial::InitializeOutputs()
{
    if (m_Textures.empty())
    {
        m_Data.flags |= kPMFlagBroken;
        return;
    }
    SubstanceArchive* archive = m_SubstancePackage.Get();
    if (archive != nullptr)
        m_Data.packageData = SubstanceRef<SubstancePackageData>(archive->GetPackageData());
    else
    {
        m_SubstancePackage = PPtr<SubstanceArchive>();
        // Without a package nothing can be generated, so only a material that lives on its stored
        // pixels may go on; the other modes are marked broken.
        if (m_Data.loadingBehavior != LoadStoredOnly)
        {
            m_Data.flags |= kPMFlagBroken;
            return;
        }
        m_Data.packageData.Reset();
    }
    // Counts texture inputs only, so imageInputs has no gaps: internal types 0, 5, 2, 5 fill image
    // slots 0 and 1 from inputs 1 and 3.
    size_t k = 0;
    for (SubstanceInput& input : m_Data.inputs)
    {
        if (input.internalType != 5)
            continue;
        Texture2D* texture = input.value.texture.Get();
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        if (k >= m_Data.imageInputs.size())
            m_Data.imageInputs.emplace_back();
        // An ID of 0 stands for an input without a texture; the slot is still used up, which keeps
        // later images at their index.
        m_Data.imageInputs[k].textureInstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
        ++k;
    }
    // Descriptor i belongs to texture i, so both lists must have the same length.
    m_Data.outputs.resize(m_Textures.size());
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i].Get();
        // The first texture that does not resolve ends the setup: descriptors before it are
        // filled, those after it are not refreshed.
        if (texture == nullptr)
        {
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Data.outputs[i] = SubstanceOutputDescriptor();
            m_Data.flags |= kPMFlagBroken;
            return;
        }
        m_Data.outputs[i] = texture->GetDescription();
        // The texture may not have run its own post-load yet.
        m_Data.outputs[i].textureInstanceID = texture->GetInstanceID();
        m_Data.outputs[i].hasBeenUploaded = texture->HoldsPixels() ? 1 : 0;
        m_Data.outputs[i].usageMode = texture->GetUsageMode();
        texture->SetOwner(this);
    }
}

void ProceduralMaterial::ResolveAlphaSources()
{
    for (SubstanceOutputDescriptor& output : m_Data.outputs)
    {
        // Outputs that take no alpha from elsewhere, or already have a package UID, are left
        // alone, so a repeated call does not redo them.
        if (output.alphaSource == 0 || output.AlphaPackageUid() != 0)
            continue;
        for (const SubstanceOutputDescriptor& other : m_Data.outputs)
            if (other.type == output.alphaSource)
            {
                // The upper 32 bits come from the first output of the wanted type, the rest from
                // the linked UID. A textureUID of 0x0000000700000012 with linked UID 0x34 gives
                // 0x0000000700000034.
                output.alphaSourceUID = (other.textureUID & 0xFFFFFFFF00000000ull) | output.AlphaLinkedUid();
                break;
            }
    }
}

void ProceduralMaterial::RequestRegeneration()
{
    // A sleeping clone still refers to its source's textures and must get its own before
    // generating. WakeClone queues the material itself, hence the return.
    if ((m_Data.flags & kPMFlagCloneAsleep) != 0)
    {
        WakeClone();
        return;
    }
    // In a playing world a stored-only material keeps its stored pixels; outside play the request
    // goes through.
    if (IsWorldPlaying() && m_Data.loadingBehavior == LoadStoredOnly)
        return;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueMaterial(*this, false);
}

void ProceduralMaterial::WakeClone()
{
    // Cleared before the early return, so a stored-only clone also counts as awake and the next
    // request takes the normal path.
    m_Data.flags &= ~kPMFlagCloneAsleep;
    if (IsWorldPlaying() && m_Data.loadingBehavior == LoadStoredOnly)
        return;
    for (PPtr<ProceduralTexture>& reference : m_Textures)
    {
        ProceduralTexture* source = reference.Get();
        // Each shared texture is replaced by a copy made for this material. A reference that does
        // not resolve becomes null, and InitializeOutputs then marks the material broken.
        ProceduralTexture* own = source != nullptr ? ProceduralTexture::Create(*source, *this) : nullptr;
        reference = PPtr<ProceduralTexture>(own);
    }
    for (SubstanceInput& input : m_Data.inputs)
        input.flags |= kInputReapply;
    // The descriptors still hold the instance IDs of the source's textures, so they are rebuilt
    // now that the references have changed.
    InitializeOutputs();
    // PostLoad does not queue these two modes, so the request to generate is recorded in a flag of
    // its own.
    if (m_Data.loadingBehavior == LoadNothing || m_Data.loadingBehavior == LoadNothingCached)
        m_Data.flags |= kPMFlagForceGenerate;
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->QueueForProcessing(*this);
}

void ProceduralMaterial::UpdateAnimation(float time)
{
    // A rate below 1 turns animation off.
    if (m_AnimationUpdateRate < 1)
        return;
    // The rate is in milliseconds. With a rate of 42 and a last update at 1.0, the next one comes
    // once time passes 1.042. A clock that has jumped back also triggers an update, otherwise the
    // animation would stall until the old time was reached again.
    if (m_LastAnimationTime > time || m_LastAnimationTime + float(m_AnimationUpdateRate) / 1000.0f < time)
    {
        // Takes the current time instead of adding one interval, so a long pause causes a single
        // update and no backlog.
        m_LastAnimationTime = time;
        SubstanceValue value;
        value.scalar[0] = time;
        SetInputByName("$time", value);
        RequestRegeneration();
    }
}

SubstanceInput* ProceduralMaterial::FindInput(const char* name)
{
    // The first input of that name wins. The result points into the inputs vector, so it must not
    // be kept across anything that replaces or resizes the list, such as MergeComputedState.
    for (SubstanceInput& input : m_Data.inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}

void ProceduralMaterial::SetInputByName(const char* name, const SubstanceValue& value)
{
    SubstanceInput* input = FindInput(name);
    if (input == nullptr)
        return;
    // Without a processing system the input path is skipped, as every request.
    if (SubstanceSystem* system = GetSubstanceSystem())
        system->SetMaterialInput(*this, input, value);
}

namespace
{
// int(v) truncated toward zero, with values past the int range held at its ends.
int TruncatedInt(float v)
{
    // Only NaN differs from itself. It becomes 0 because converting it to int is undefined.
    if (!(v == v))
        return 0;
    // This is the largest float below 2^31; the next one up is 2^31 itself, which an int cannot
    // hold.
    if (v >= 2147483520.0f)
        return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so the minimum cannot be
    // spelled as one int literal.
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return int(v);
}

// Steps 2 to 4 of a value change: enumeration check, clamping or rounding.
void ValidateValue(const SubstanceInput& input, SubstanceValue& v, int count)
{
    // The truncated value must be one of the listed ones, or the first item is taken: with items
    // 1, 2 and 4, a value of 3 becomes 1. Bounds and rounding do not apply to such inputs. An
    // empty list falls through to the ordinary path.
    if (input.type == 7 && !input.enumValues.empty())
    {
        const int chosen = TruncatedInt(v.scalar[0]);
        bool found = false;
        for (const SubstanceEnumItem& item : input.enumValues)
            found = found || item.value == chosen;
        if (!found)
            v.scalar[0] = float(input.enumValues[0].value);
        return;
    }
    const bool integer = IsSubstanceIntegerInput(input.internalType);
    for (int c = 0; c < count; ++c)
    {
        float& s = v.scalar[c];
        // Bounds count only for inputs flagged as clamped; other integer inputs are just rounded,
        // and other floats pass unchanged.
        if ((input.flags & kInputClamped) != 0)
        {
            if (integer)
            {
                // Adding 0.5 before truncating rounds values from zero upward to the nearest
                // integer: 2.4 gives 2 and 2.5 gives 3. The bounds get no such offset, so a
                // maximum of 7.9 acts as 7.
                int i = TruncatedInt(s + 0.5f);
                const int lo = TruncatedInt(input.minimum), hi = TruncatedInt(input.maximum);
                if (i < lo)
                    i = lo;
                else if (i > hi)
                    i = hi;
                s = float(i);
            }
            else if (s < input.minimum)
                s = input.minimum;
            else if (s > input.maximum)
                s = input.maximum;
        }
        else if (integer)
            s = float(TruncatedInt(s + 0.5f));
    }
}
} // namespace

void ProceduralMaterial::SetInputValue(SubstanceInput* input, const SubstanceValue& newValue)
{
    if (input == nullptr)
        return;
    const int count = SubstanceInputComponentCount(input->internalType);
    // Validation works on a copy, because the caller's value is const and the comparison below
    // must see the corrected numbers.
    SubstanceValue v = newValue;
    ValidateValue(*input, v, count);
    bool changed = false;
    if (input->type == 8)
    {
        // A texture input counts as changed even when the same reference is set again.
        if (input->value.texture != v.texture)
            input->value.texture = v.texture;
        changed = true;
    }
    else if (count > 0 && std::memcmp(input->value.scalar, v.scalar, sizeof(float) * size_t(count)) != 0)
    {
        // Only the components this input uses are compared and copied. With a count of 2,
        // scalar[2] and scalar[3] keep their old contents and cannot cause a change.
        std::memcpy(input->value.scalar, v.scalar, sizeof(float) * size_t(count));
        changed = true;
    }
    if (changed)
    {
        input->flags |= kInputChanged;
        if (m_Data.loadingBehavior == LoadGenerateCached || m_Data.loadingBehavior == LoadNothingCached)
            m_Data.flags |= kPMFlagInputsChanged;
    }
    // This test stands outside the change check: while size and seed are held constant, setting
    // either one, even to its present value, ends that state and links the material anew.
    if ((m_Data.flags & kPMFlagConstSizeSeed) != 0 && (input->name == "$outputsize" || input->name == "$randomseed"))
    {
        m_Data.flags &= ~kPMFlagConstSizeSeed;
        // ReleaseLinkedData also drops the package data, so TakePackageData has to come after it;
        // in the other order the material would be queued without a package.
        ReleaseLinkedData();
        TakePackageData();
        if (SubstanceSystem* system = GetSubstanceSystem())
            system->QueueForProcessing(*this);
    }
}

void ProceduralMaterial::ReleaseLinkedData()
{
    SubstanceSystem* system = GetSubstanceSystem();
    // The handle is read out of linkedData, so the material must be removed from it before the
    // reset.
    if (m_Data.linkedData && system != nullptr)
        system->RemoveMaterialFromHandle(m_Data.linkedData->engineHandle, m_Data.materialInstanceID);
    m_Data.linkedData.Reset();
    m_Data.packageData.Reset();
    // The values did not change, but the link that received them is gone, so each input is marked
    // to be applied again.
    for (SubstanceInput& input : m_Data.inputs)
        input.flags |= kInputReapply;
}

SubstanceHandle* ProceduralMaterial::GetLinkedHandle() const
{
    return m_Data.linkedData ? m_Data.linkedData->engineHandle : nullptr;
}

void ProceduralMaterial::MergeComputedState(const ProceduralMaterialData& snapshot)
{
    // The snapshot is a copy made earlier, and inputs may have been set since then. The present
    // values are saved and put back by index, so the result does not undo them.
    std::vector<SubstanceValue> kept;
    kept.reserve(m_Data.inputs.size());
    for (const SubstanceInput& input : m_Data.inputs)
        kept.push_back(input.value);
    // Everything else, flags included, is taken from the snapshot.
    m_Data = snapshot;
    for (size_t i = 0; i < m_Data.inputs.size() && i < kept.size(); ++i)
        m_Data.inputs[i].value = kept[i];
    // Runs last, since it passes on the outputs that have just been merged.
    m_Data.PushOutputsToTextures();
}

ProceduralMaterial* CloneProceduralMaterial(ProceduralMaterial& source)
{
    ProceduralMaterial* clone = NewObject<ProceduralMaterial>();
    clone->Reset();
    // A fresh object has no textures yet, so InitializeOutputs marks it broken here. The
    // assignment to the flags below replaces the whole word, and that mark with it.
    clone->PostLoad(kPostLoadCreatedByCode);
    clone->m_SubstancePackage = source.m_SubstancePackage;
    clone->m_Data.prototypeName = source.m_Data.prototypeName;
    clone->m_Width = source.m_Width;
    clone->m_Height = source.m_Height;
    clone->m_GenerateMipmaps = source.m_GenerateMipmaps;
    clone->m_Textures = source.m_Textures;
    clone->m_AnimationUpdateRate = source.m_AnimationUpdateRate;
    clone->m_Data.inputs = source.m_Data.inputs;
    // The clone starts asleep and shares the source's textures; the first RequestRegeneration
    // wakes it. Size and seed are not held constant on a clone, whatever the source says.
    clone->m_Data.flags = (source.m_Data.flags | kPMFlagCloneAsleep | kPMFlagClone) & ~kPMFlagConstSizeSeed;
    clone->m_Data.packageData = source.m_Data.packageData;
    clone->m_Data.loadingBehavior = source.m_Data.loadingBehavior;
    // Needs the textures, the inputs, the package and the loading behaviour, so it follows all of
    // those copies.
    clone->InitializeOutputs();
    return clone;
}

void ReloadProceduralMaterials(bool unload, bool reload)
{
    std::vector<Object*> found;
    FindAllObjectsDerivedFrom(kClassProceduralMaterial, found, true);
    if (found.empty())
        return;
    SubstanceSystem* system = GetSubstanceSystem();
    // Pending work must finish before the textures are unloaded under it.
    if (system != nullptr)
        system->WaitForIdle();
    for (Object* object : found)
    {
        ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(object);
        bool go = reload;
        if (unload)
            for (PPtr<ProceduralTexture>& reference : material.GetTextures())
            {
                ProceduralTexture* texture = reference.Get();
                if (texture == nullptr)
                    continue;
                // Only baked or generated textures are unloaded. One in another state is left
                // alone and keeps its whole material out of the reload below.
                const int state = texture->GetDescription().uploadState;
                if (state == ProceduralTexture::kUploadBaked || state == ProceduralTexture::kUploadGenerated)
                {
                    texture->ResetUploadedParameters();
                    texture->UnloadFromGfxDevice();
                }
                else
                    go = false;
            }
        if (!(go && reload))
            continue;
        if (material.GetLoadingBehavior() == LoadStoredOnly)
        {
            // Stored-only materials upload the pixels they hold; the others are generated again
            // with all their inputs reapplied.
            for (PPtr<ProceduralTexture>& reference : material.GetTextures())
                if (ProceduralTexture* texture = reference.Get())
                    texture->UploadToGfxDevice();
        }
        else
        {
            for (SubstanceInput& input : material.GetInputs())
                input.flags |= kInputReapply;
            material.RequestRegeneration();
        }
    }
    // Waits again, so the regeneration requested in the loop is done when the function returns.
    if (system != nullptr)
        system->WaitForIdle();
}

// ---- Serialized form ----

template <class TransferFunction> void SubstanceValue::Transfer(TransferFunction& transfer)
{
    // One field list serves reading and writing alike, so the names and their order belong to the
    // stored form.
    transfer.Transfer(scalar[0], "scalar[0]");
    transfer.Transfer(scalar[1], "scalar[1]");
    transfer.Transfer(scalar[2], "scalar[2]");
    transfer.Transfer(scalar[3], "scalar[3]");
    transfer.Transfer(texture, "texture");
}

template <class TransferFunction> void SubstanceEnumItem::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(value, "value");
    transfer.Transfer(text, "text");
    transfer.Align();
}

template <class TransferFunction> void SubstanceInput::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(label, "label");
    transfer.Align();
    transfer.Transfer(group, "group");
    transfer.Align();
    transfer.Transfer(visibleIf, "visibleIf");
    transfer.Align();
    transfer.Transfer(type, "type");
    transfer.Transfer(value, "value");
    transfer.Transfer(internalType, "internalType");
    transfer.Transfer(internalIndex, "internalIndex");
    transfer.Transfer(internalIdentifier, "internalIdentifier");
    transfer.Transfer(componentLabels, "componentLabels");
    transfer.Transfer(minimum, "minimum");
    transfer.Transfer(maximum, "maximum");
    transfer.Transfer(step, "step");
    transfer.Transfer(flags, "flags");
    // The set goes through a storable copy: filled beforehand unless reading, and copied back only
    // after a read.
    serialize_detail::StoredSet<uint32_t> altered;
    if (!transfer.IsReading())
        altered.assign(alteredTexturesUID.begin(), alteredTexturesUID.end());
    transfer.Transfer(altered, "alteredTexturesUID");
    transfer.Transfer(enumValues, "enumValues");
    if (transfer.IsReading())
    {
        alteredTexturesUID.clear();
        alteredTexturesUID.insert(altered.begin(), altered.end());
        // Whatever was stored, a loaded input ends up with kInputReapply set and
        // kInputStoredChanged clear, since no engine handle has received its values yet.
        flags = (flags & ~(kInputStoredChanged | kInputReapply)) | kInputReapply;
    }
}

template <class TransferFunction> void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    bool sizeRead = false;
    // Compiles the version test only for transfer types that offer it; the others go straight to
    // the two separate fields.
    if constexpr (requires { transfer.IsStoredVersionAtMost(2); })
    {
        if (transfer.IsStoredVersionAtMost(2))
        {
            int32_t maximumSize = 0;
            if (transfer.Transfer(maximumSize, "m_MaximumSize"))
                m_Width = m_Height = maximumSize;
            // Set even if the old field was absent: data this old has one size for both sides, so
            // the separate fields are not looked for.
            sizeRead = true;
        }
    }
    if (!sizeRead)
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    // Only the type-checked read can miss a field.
    if (!transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps"))
        m_GenerateMipmaps = true;
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Data.flags, "m_Flags");
    if (transfer.IsReading())
    {
        // Older data kept the mode in the flag bits. It is taken from there first, and a stored
        // m_LoadingBehavior then overrides it; where that field is absent, the derived mode stays.
        m_Data.loadingBehavior = int32_t(m_Data.flags & kPMFlagLegacyGenerate);
        m_Data.flags &= ~(kPMFlagLegacyGenerate | kPMFlagInputsChanged);
    }
    else if (transfer.IsWriting())
        m_Data.flags &= ~kPMFlagInputsChanged;
    transfer.Transfer(m_Data.loadingBehavior, "m_LoadingBehavior");
    if (!transfer.IsReading() && !transfer.IsWriting())
        m_Data.flags &= ~kPMFlagInputsChanged;
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Data.inputs, "m_Inputs");
    transfer.Transfer(m_Data.prototypeName, "m_PrototypeName");
    transfer.Align();
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Data.hash, "m_Hash");
    // The transferred name itself has already gone through, so this fills an empty prototype name
    // in memory from the object's own name.
    if (m_Data.prototypeName.empty())
        m_Data.prototypeName = GetName();
}
