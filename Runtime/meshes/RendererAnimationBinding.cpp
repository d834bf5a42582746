// The animation bindings through which clips change renderers: material
// slots, shader properties through the renderer's own property block, and
// the sprite of a sprite renderer.
#include "Runtime/meshes/RendererAnimationBinding.h"

#include "Runtime/core/utility/CRC32.h"
#include "Runtime/core/utility/ModuleInterfaces.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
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

uint32_t NameCRC(const char* name, size_t length)
{
    return CRC32Finalize(CRC32Update(CRC32Begin(), name, length)) & kNameMask;
}

// The names GenerateBinding interned, by their 28-bit CRC.
std::map<uint32_t, int>& InternedNames()
{
    static std::map<uint32_t, int> names;
    return names;
}

class MaterialSlotBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bind, InstanceID value) const override
    {
        Renderer* r = static_cast<Renderer*>(bind.targetObject);
        if (int(bind.attribute) < r->GetMaterialCount())
            r->SetMaterial(value, int(bind.attribute));
    }
    InstanceID GetPPtrValue(const BoundCurve& bind) const override
    {
        Renderer* r = static_cast<Renderer*>(bind.targetObject);
        return int(bind.attribute) < r->GetMaterialCount() ? r->GetMaterial(int(bind.attribute)).GetInstanceID() : 0;
    }
    bool GenerateBinding(const EngineString& attribute, bool pptrCurve, GenericBinding& out) const override
    {
        static const char kPrefix[] = "m_Materials.Array.data[";
        if (!pptrCurve || attribute.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0 ||
            attribute.find(']') == EngineString::npos)
            return false;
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
    EngineString SerializedPathToAttribute(const EngineString&) const override { return EngineString(); }
    EngineString AttributeToSerializedPath(const EngineString&) const override { return EngineString(); }
};

class MaterialPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override
    {
        Renderer* r = static_cast<Renderer*>(bind.targetObject);
        const ShaderPropertyBlock* block = r->GetCustomProperties();
        if (block == nullptr)
            return 0.0f;
        const int name = int(bind.attribute & kNameMask);
        const uint32_t kind = bind.attribute >> kKindShift;
        const uint32_t c = (bind.attribute >> kComponentShift) & 3u;
        if (kind == kKindFloat)
        {
            const float* f = block->FindFloat(name);
            return f != nullptr ? *f : 0.0f;
        }
        if (kind == kKindColor)
        {
            ColorRGBA color;
            return block->GetColor(name, color) ? color[int(c)] : 0.0f;
        }
        const float* v = block->FindVector(name);
        return v != nullptr ? v[c] : 0.0f;
    }
    void SetFloatValue(const BoundCurve& bind, float value) const override
    {
        Renderer* r = static_cast<Renderer*>(bind.targetObject);
        ShaderPropertyBlock& block = r->GetOrCreatePropertyBlock();
        const int name = int(bind.attribute & kNameMask);
        const uint32_t kind = bind.attribute >> kKindShift;
        const uint32_t c = (bind.attribute >> kComponentShift) & 3u;
        if (kind == kKindFloat)
            block.SetFloat(name, value);
        else if (kind == kKindColor)
            block.SetColorComponent(name, 4, int(c), value);
        else
            block.SetComponent(name, 4, int(c), value);
        block.ComputeHash();
    }
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return 0; }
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
            if (letter.size() != 1)
                return false;
            const char* colors = "rgba";
            const char* vectors = "xyzw";
            if (const char* p = std::strchr(colors, letter[0]); p && letter[0])
                kind = kKindColor, component = uint32_t(p - colors);
            else if (const char* q = std::strchr(vectors, letter[0]); q && letter[0])
                kind = kKindVector, component = uint32_t(q - vectors);
            else
                return false;
        }
        FastPropertyName interned;
        interned.Init(name.c_str());
        const uint32_t crc = NameCRC(name.data(), name.size());
        InternedNames()[crc] = interned.index;
        out.attribute = crc | (component << kComponentShift) | (kind << kKindShift);
        return true;
    }
    int GetValueType(Object*, const GenericBinding& binding, int* outValue) const override
    {
        const uint32_t crc = binding.attribute & kNameMask;
        auto it = InternedNames().find(crc);
        const uint32_t index = it != InternedNames().end() ? uint32_t(it->second) & kNameMask : kNameMask;
        if (outValue)
            *outValue = int(index | (binding.attribute & ~kNameMask));
        return int(kValueTypeFloat);
    }
    EngineString SerializedPathToAttribute(const EngineString&) const override { return EngineString(); }
    EngineString AttributeToSerializedPath(const EngineString&) const override { return EngineString(); }
};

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
        out.attribute = 0;
        return true;
    }
    int GetValueType(Object*, const GenericBinding&, int*) const override { return kClassSprite; }
    EngineString SerializedPathToAttribute(const EngineString&) const override { return EngineString(); }
    EngineString AttributeToSerializedPath(const EngineString&) const override { return EngineString(); }
};

// Curves on "blendShape." + channel name drive a skinned renderer's weights.
class BlendShapeBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override
    {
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
        out.attribute = CRC32Finalize(CRC32Update(CRC32Begin(), name, std::strlen(name)));
        return true;
    }
    int GetValueType(Object* target, const GenericBinding& binding, int* outValue) const override
    {
        SkinnedMeshRenderer* renderer = dynamic_instanceid_cast<SkinnedMeshRenderer>(target);
        Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
        const int channel = mesh ? mesh->GetBlendShapeData().FindChannelByNameHash(binding.attribute) : -1;
        if (channel < 0)
            return -1;
        if (outValue)
            *outValue = channel;
        return int(kValueTypeFloat);
    }
    EngineString SerializedPathToAttribute(const EngineString&) const override { return EngineString(); }
    EngineString AttributeToSerializedPath(const EngineString& attribute) const override
    {
        return EngineString("m_BlendShapeWeights.Array.data[") + attribute + "]";
    }
};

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

void RegisterRendererAnimationBindings()
{
    if (GetIAnimation() == nullptr || gBindings[0] != nullptr)
        return;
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
        RegisterIAnimationBinding(rows[i].classID, rows[i].kind, gBindings[i]);
    }
}

void CleanupRendererAnimationBindings()
{
    const int kinds[4] = {kBindingRendererMaterialSlot, kBindingRendererMaterialProperty,
                          kBindingSpriteRendererSprite, kBindingBlendShape};
    for (int i = 0; i < 4; ++i)
    {
        if (gBindings[i] == nullptr)
            continue;
        UnregisterIAnimationBinding(kinds[i]);
        delete gBindings[i];
        gBindings[i] = nullptr;
    }
}
