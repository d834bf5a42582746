// The animation bindings through which clips change renderers: material
// slots, shader properties through the renderer's own property block, and
// the sprite of a sprite renderer.
#include "Runtime/meshes/RendererAnimationBinding.h"

#include "core/utility/CRC32.h"
#include "core/base/Service.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/shaders/FastPropertyName.h"

#include <cstdlib>
#include <cstring>

namespace
{
// Layout of a material property attribute: bits 0 to 27 hold the name, bits 28 and 29 the
// component (0 to 3), bits 30 and 31 the kind. Component 1 of a colour therefore adds 0x10000000
// and 0x40000000, or 0x50000000 together, above the name.
enum : uint32_t
{
    kNameMask = 0x0FFFFFFFu,
    kComponentShift = 28,
    kKindShift = 30,
    kKindVector = 0,
    kKindColor = 1,
    kKindFloat = 2,
    kValueTypeFloat = 100002,
};

// The top four bits of the CRC are dropped to leave room for the component and the kind. Lookups
// by hash must use the same 28 bits, as GetValueType below does.
uint32_t NameCRC(const char* name, size_t length)
{
    return CRC32Finalize(CRC32Update(CRC32Begin(), name, length)) & kNameMask;
}

// The index is looked up on the first call and kept, so the comparison made for each animated
// value costs no string work.
int EmissionColorName()
{
    static const int name = FastPropertyName::IndexForName("_EmissionColor");
    return name;
}

// Swaps whole materials. The attribute is the plain slot index, and values are object references,
// so the float calls do nothing.
class MaterialSlotBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bind, InstanceID value) const override
    {
        Renderer* r = static_cast<Renderer*>(bind.targetObject);
        // The slot count is checked on each write because the renderer can have fewer slots than
        // the clip expects; a curve on a slot past the end is ignored.
        if (int(bind.attribute) < r->GetMaterialCount())
            r->SetMaterial(value, int(bind.attribute));
    }
    InstanceID GetPPtrValue(const BoundCurve& bind) const override
    {
        Renderer* r = static_cast<Renderer*>(bind.targetObject);
        // A slot past the end reads as instance ID 0, matching the write that ignores it.
        return int(bind.attribute) < r->GetMaterialCount() ? r->GetMaterial(int(bind.attribute)).GetInstanceID() : 0;
    }
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& out) const override
    {
        static const char kPrefix[] = "m_Materials.Array.data[";
        // sizeof counts the terminating zero, hence the -1. The closing bracket is required too,
        // so a path cut off after the digits is refused.
        if (!pptrCurve || attribute.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0 ||
            attribute.find(']') == EngineString::npos)
            return false;
        // Parsing starts after the first bracket and stops at the closing one:
        // "m_Materials.Array.data[2]" gives slot 2.
        const long index = std::atol(attribute.c_str() + attribute.find('[') + 1);
        if (index < 0)
            return false;
        out.attribute = uint32_t(index);
        return true;
    }
    int GetValueType(Object*, const GenericBinding&, int* outValue) const override
    {
        (void)outValue;
        return kClassMaterial;
    }
    EngineString SerializedPathToCurveAttribute(Object*, const EngineString&) const override { return EngineString(); }
    EngineString AttributeToSerializedPath(const EngineString&) const override { return EngineString(); }
};

// The low 28 bits of the attribute change meaning on the way. GenerateBinding stores a name hash
// there, GetValueType swaps it for the property index of this process, and the float calls expect
// that index. The component and kind bits pass through unchanged.
class MaterialPropertyBinding : public IAnimationBinding
{
public:
    // Looks in the renderer's own property block first, then in its materials in slot order, so a
    // value written by SetFloatValue is the one read back.
    float GetFloatValue(const BoundCurve& bind) const override
    {
        Renderer* r = static_cast<Renderer*>(bind.targetObject);
        const int name = int(bind.attribute & kNameMask);
        const uint32_t kind = bind.attribute >> kKindShift;
        // The mask is needed because the kind bits sit above the component and are still there
        // after the shift.
        const uint32_t c = (bind.attribute >> kComponentShift) & 3u;
        if (const ShaderPropertyBlock* block = r->GetCustomProperties())
        {
            if (kind == kKindFloat)
            {
                if (const float* f = block->FindFloat(name))
                    return *f;
            }
            else if (kind == kKindColor)
            {
                // Colours go through GetColor and not FindVector: the block may hold them in
                // linear space, while curves work with the gamma values that GetColor returns.
                ColorRGBA color;
                if (block->GetColor(name, color))
                    return color[int(c)];
            }
            else if (const float* v = block->FindVector(name))
                return v[c];
        }
        // Not overridden on this renderer: the first material that has it.
        for (int i = 0; i < r->GetMaterialCount(); ++i)
        {
            // Empty slots and materials without the property are passed over, so slot 1 can answer
            // when slot 0 cannot.
            Material* material = r->GetMaterial(i);
            if (material == nullptr || !material->HasProperty(name))
                continue;
            if (kind == kKindFloat)
                return material->GetFloat(name);
            const ColorRGBA color = material->GetColor(name);
            const float channels[4] = {color.r, color.g, color.b, color.a};
            return channels[c];
        }
        // Reached when neither the block nor a material knows the property.
        return 0.0f;
    }
    // Writes to the renderer's own block, so a material shared with other renderers keeps its
    // values.
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        Renderer* r = static_cast<Renderer*>(bind.targetObject);
        ShaderPropertyBlock& block = r->GetOrCreatePropertyBlock();
        const int name = int(bind.attribute & kNameMask);
        const uint32_t kind = bind.attribute >> kKindShift;
        const uint32_t c = (bind.attribute >> kComponentShift) & 3u;
        // Each call changes one float or one channel of four. A fully animated colour takes four
        // calls, and the channels without a curve are not written here.
        if (kind == kKindFloat)
            block.SetFloat(name, value);
        else if (kind == kKindColor)
            block.SetColorComponent(name, 4, int(c), value);
        else
            block.SetComponent(name, 4, int(c), value);
        // Refreshed after each write and before the early return below, so the hash follows the
        // block's contents for every property and not just for emission.
        block.ComputeHash();

        // Curves run r, g, b, a: after blue the colour is whole, and the
        // realtime lightmaps of a renderer that has them follow it.
        if (c != 2 || name != EmissionColorName() || r->m_LightmapIndexDynamic > 0xFFFD)
            return;
        // Reached only for the blue channel of "_EmissionColor", so a colour animated on all
        // channels is sent once per update and not four times.
        IRendererEmissionReceiver* receiver = Service<IRendererEmissionReceiver>::Get();
        ColorRGBA emission;
        // The block keeps colours linear in linear space and gives them back
        // in gamma, which is what the lightmaps take.
        if (receiver == nullptr || !block.GetColor(name, emission))
            return;
        // The result can be ignored: the property block already holds the new colour, whether or
        // not the lightmaps take it.
        receiver->SetRendererEmission(*r, emission);
    }
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return 0; }
    // Accepts "material.<name>" for a float and "material.<name>.<letter>" for one channel.
    // "material._Color.g" splits into the name "_Color", kind colour and component 1;
    // "material._Cutoff" has no second dot and stays a float with component 0.
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& out) const override
    {
        static const char kPrefix[] = "material.";
        if (pptrCurve || attribute.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0)
            return false;
        const EngineString rest = attribute.substr(sizeof(kPrefix) - 1);
        const size_t dot = rest.find('.');
        uint32_t kind = kKindFloat, component = 0;
        EngineString name = rest;
        if (dot != EngineString::npos)
        {
            name = rest.substr(0, dot);
            const EngineString letter = rest.substr(dot + 1);
            // The split is at the first dot, so a suffix of more than one letter, or an empty one,
            // is refused.
            if (letter.size() != 1)
                return false;
            const char* colors = "rgba";
            const char* vectors = "xyzw";
            // strchr also matches the terminating zero of the searched string, so the test of
            // letter[0] keeps a zero character from passing as component 4. The two alphabets
            // share no letter, so their order does not matter.
            if (const char* p = std::strchr(colors, letter[0]); p && letter[0])
                kind = kKindColor, component = uint32_t(p - colors);
            else if (const char* q = std::strchr(vectors, letter[0]); q && letter[0])
                kind = kKindVector, component = uint32_t(q - vectors);
            else
                return false;
        }
        // Interned now so that BindValue finds the name by its hash.
        FastPropertyName interned;
        interned.Init(name.c_str());
        // The hash covers the bare name, without the "material." prefix and the channel letter, so
        // all channels of a property share the same low 28 bits.
        const uint32_t crc = NameCRC(name.data(), name.size());
        out.attribute = crc | (component << kComponentShift) | (kind << kKindShift);
        return true;
    }
    // Turns the stored hash into the property index that Get and SetFloatValue use. The name must
    // have been interned before this lookup by hash can find it.
    int GetValueType(Object*, const GenericBinding& binding, int* outValue) const override
    {
        FastPropertyName found;
        FastPropertyName::FindByNameHash(&found, binding.attribute & kNameMask);
        // Masked so that no index can spill into the component and kind bits; an index of -1, for
        // example, would become 0x0FFFFFFF.
        const uint32_t index = uint32_t(found.index) & kNameMask;
        if (outValue)
            *outValue = int(index | (binding.attribute & ~kNameMask));
        return int(kValueTypeFloat);
    }
    EngineString SerializedPathToCurveAttribute(Object*, const EngineString&) const override { return EngineString(); }
    EngineString AttributeToSerializedPath(const EngineString&) const override { return EngineString(); }
};

// Float calls do nothing here, as a sprite is an object reference. The casts rely on the binding
// being registered for the sprite renderer class only.
class SpriteBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bind, InstanceID value) const override
    {
        static_cast<SpriteRenderer*>(bind.targetObject)->SetSprite(value);
    }
    InstanceID GetPPtrValue(const BoundCurve& bind) const override
    {
        return static_cast<SpriteRenderer*>(bind.targetObject)->GetSpriteID();
    }
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& out) const override
    {
        if (!pptrCurve || attribute != "m_Sprite")
            return false;
        // There is a single property to bind, so the attribute carries no information.
        out.attribute = 0;
        return true;
    }
    int GetValueType(Object*, const GenericBinding&, int*) const override { return kClassSprite; }
    EngineString SerializedPathToCurveAttribute(Object*, const EngineString&) const override { return EngineString(); }
    EngineString AttributeToSerializedPath(const EngineString&) const override { return EngineString(); }
};

// Curves on "blendShape." + channel name drive a skinned renderer's weights.
class BlendShapeBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override
    {
        // The attribute is a channel index by now, put there by GetValueType, and no longer the
        // name hash from GenerateBinding.
        return static_cast<SkinnedMeshRenderer*>(bind.targetObject)->GetBlendShapeWeight(bind.attribute);
    }
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        static_cast<SkinnedMeshRenderer*>(bind.targetObject)->SetBlendShapeWeight(bind.attribute, value);
    }
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& out) const override
    {
        static const char kPrefix[] = "blendShape.";
        if (pptrCurve || attribute.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0)
            return false;
        const char* name = attribute.c_str() + sizeof(kPrefix) - 1;
        // All 32 bits of the hash are kept, since no component or kind is packed beside it.
        // FindChannelByNameHash is given the same full value.
        out.attribute = CRC32Finalize(CRC32Update(CRC32Begin(), name, std::strlen(name)));
        return true;
    }
    int GetValueType(Object* target, const GenericBinding& binding, int* outValue) const override
    {
        SkinnedMeshRenderer* renderer = dynamic_instanceid_cast<SkinnedMeshRenderer>(target);
        Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
        // A missing renderer, a missing mesh and an unknown channel all end as -1, and outValue is
        // then left untouched.
        const int channel = mesh ? mesh->GetBlendShapeData().FindChannelByNameHash(binding.attribute) : -1;
        if (channel < 0)
            return -1;
        if (outValue)
            *outValue = channel;
        return int(kValueTypeFloat);
    }
    // "m_BlendShapeWeights.Array.data[i]" names the weight of channel i.
    EngineString SerializedPathToCurveAttribute(Object* target, const EngineString& path) const override
    {
        static const char kPrefix[] = "m_BlendShapeWeights.Array.data[";
        if (path.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0)
            return EngineString();
        const long index = std::atol(path.c_str() + sizeof(kPrefix) - 1);
        SkinnedMeshRenderer* renderer = dynamic_instanceid_cast<SkinnedMeshRenderer>(target);
        Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr;
        if (mesh == nullptr || index >= long(mesh->GetBlendShapeData().channels.size()))
            return EngineString();
        return EngineString("blendShape.") + mesh->GetBlendShapeData().GetChannelName(int(index));
    }
    EngineString AttributeToSerializedPath(const EngineString& attribute) const override
    {
        return EngineString("m_BlendShapeWeights.Array.data[") + attribute + "]";
    }
};

// Owned here, in the row order of the two functions below. A filled first slot marks the bindings
// as registered.
IAnimationBinding* gBindings[4] = {};
} // namespace

IAnimationBinding* CreateRendererAnimationBinding(int kind)
{
    switch (kind)
    {
    case kBindingRendererMaterialSlot:
        return new MaterialSlotBinding();
    case kBindingRendererMaterialProperty:
        return new MaterialPropertyBinding();
    case kBindingSpriteRendererSprite:
        return new SpriteBinding();
    case kBindingBlendShape:
        return new BlendShapeBinding();
    default:
        return nullptr;
    }
}

// Does nothing without the animation service or on a second call. Nothing is recorded in the first
// case, so a later call can still register.
void RegisterRendererAnimationBindings()
{
    IAnimation* animation = Service<IAnimation>::Get();
    if (animation == nullptr || gBindings[0] != nullptr)
        return;
    // Called for its side effect: the name index is fixed now and not during the first animated
    // write.
    EmissionColorName();
    const struct
    {
        ClassID classID;
        int kind;
    } rows[4] = {{kClassRenderer, kBindingRendererMaterialSlot},
                 {kClassRenderer, kBindingRendererMaterialProperty},
                 {kClassSpriteRenderer, kBindingSpriteRendererSprite},
                 {kClassSkinnedMeshRenderer, kBindingBlendShape}};
    for (int i = 0; i < 4; ++i)
    {
        gBindings[i] = CreateRendererAnimationBinding(rows[i].kind);
        animation->RegisterAnimationBinding(rows[i].classID, rows[i].kind, gBindings[i]);
    }
}

// The kinds must stay in the same order as the rows used for registration, because slot i is
// unregistered under kinds[i].
void CleanupRendererAnimationBindings()
{
    const int kinds[4] = {kBindingRendererMaterialSlot, kBindingRendererMaterialProperty,
                          kBindingSpriteRendererSprite, kBindingBlendShape};
    for (int i = 0; i < 4; ++i)
    {
        if (gBindings[i] == nullptr)
            continue;
        // Unregistered before the delete, so the registry does not keep a pointer to a destroyed
        // binding.
        UnregisterIAnimationBinding(kinds[i]);
        delete gBindings[i];
        // Cleared so that a second cleanup skips the slot and a later registration can fill it
        // again.
        gBindings[i] = nullptr;
    }
}
