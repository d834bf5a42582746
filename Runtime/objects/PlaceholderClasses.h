#pragma once
// Bare objects of classes whose subsystem is not built yet: the right class
// ID on the nearest built C++ base, so that the object model's class rules,
// messages and queues treat them as what they are.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/Texture.h"

class PlaceholderTexture : public Texture
{
public:
    PlaceholderTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {}
    int GetDimension() const override { return 2; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return 0; }
    int GetDataHeight() const override { return 0; }
    void UnloadFromGfxDevice() override {}
    void UploadToGfxDevice() override {}
};

template <ClassID ID, class CppBase> class PlaceholderObject final : public CppBase
{
public:
    static constexpr bool kIsAbstract = false;
    PlaceholderObject(MemoryLabel label, ObjectCreationMode mode) : CppBase(label, mode) {}
    ClassID GetClassID() const override { return ID; }
};

template <size_t N> struct PlaceholderName
{
    char text[N];
    constexpr PlaceholderName(const char (&name)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
};

template <ClassID ID, ClassID BaseID, class CppBase, bool Abstract, PlaceholderName Name>
void RegisterPlaceholderClass()
{
    EnsureClassRegistered(BaseID);
    ObjectFactory factory = nullptr;
    if constexpr (Abstract)
        factory = [](MemoryLabel, ObjectCreationMode) -> Object* { return nullptr; };
    else
        factory = &velto::object_detail::ProduceObjectOfClass<PlaceholderObject<ID, CppBase>>;
    RegisterObjectClass(ID, BaseID, Name.text, static_cast<int>(sizeof(PlaceholderObject<ID, CppBase>)), factory,
                        Abstract);
}
