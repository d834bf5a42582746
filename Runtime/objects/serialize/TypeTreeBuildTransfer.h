/*
 * Describes the fields of an object as a tree by running the object's own Transfer method, adding
 * nodes where other transfers would move data. TransferRoot opens the root node and calls the
 * object; the object calls Transfer for its fields, and Build picks the node shape from the
 * field's type at compile time. Compound types call back into this transfer, so the nesting of
 * calls becomes the nesting of the tree. The position is shared state in m_Current, so each
 * BeginNode or BeginArray needs its matching end call.
 */
#pragma once
// The transfer kind that builds the type tree of an object's fields.
#include "Runtime/objects/serialize/TransferBase.h"
#include "Runtime/objects/serialize/TypeTree.h"

class TypeTreeBuildTransfer : public TransferBase
{
public:
    TypeTreeBuildTransfer(TypeTree& tree, TransferFlags flags, const void* objectBase = nullptr, size_t objectSize = 0)
        : TransferBase(flags, kMemTypeTree), m_Tree(tree), m_ObjectBase(static_cast<const uint8_t*>(objectBase)),
          m_ObjectSize(objectSize)
    {
    }
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    // The tree describes the current layout, so a Transfer method that asks about versions skips
    // its branches for older data.
    bool IsVersionOlderThan(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    void SetSecondRegion(const void* base, size_t size)
    {
        m_SecondBase = static_cast<const uint8_t*>(base);
        m_SecondSize = size;
    }

    void BeginNode(const char* name, const char* type, const void* address, TransferMetaFlags meta);
    void EndNode();
    void BeginArray(const char* name, const char* type, const void* sizeAddress, TransferMetaFlags meta);
    void EndArray();
    void SetVersion(int version);
    void Align();
    // Pushed flags are dropped; a field is built with the flags passed along with it.
    void PushMetaFlags(TransferMetaFlags) {}
    void PopMetaFlags() {}
    TypeTreeIterator GetCurrentNode() const { return m_Current; }

    template <class T> bool Transfer(T& value, const char* name, TransferMetaFlags meta = 0)
    {
        Build(value, name, meta);
        return true;
    }
    template <class T> bool TransferPPtr(T*& pointer, const char* name, TransferMetaFlags meta = 0)
    {
        BuildPPtr(serialize_detail::PPtrTypeName<T>().c_str(), &pointer, name, meta);
        return true;
    }
    template <class C> bool TransferPPtrArray(C& container, const char* name, TransferMetaFlags meta = 0)
    {
        typedef std::remove_pointer_t<typename C::value_type> Target;
        BeginNode(name, "vector", &container, meta);
        BeginArray("Array", "Array", nullptr, 0);
        // One "data" node describes all elements. The container's contents are not read, so an
        // empty one gives the same tree, and there is no element address to pass.
        BuildPPtr(serialize_detail::PPtrTypeName<Target>().c_str(), nullptr, "data", 0);
        EndArray();
        EndNode();
        return true;
    }
    void TransferTypelessData(uint32_t, const char* name, TransferMetaFlags meta = 0);
    void TransferTypelessDataBytes(uint32_t, const void*) {}
    template <class T> void TransferRoot(T& object)
    {
        BeginNode("Base", ClassIDToName(object.GetClassID()), &object, 0);
        object.Transfer(*this);
        EndNode();
    }

private:
    // Writes to the node at m_Current, so call it between that node's BeginNode and EndNode,
    // before any child is opened.
    void SetByteSize(int32_t size) { m_Tree.Node(m_Current).m_ByteSize = size; }
    void BuildPPtr(const char* type, const void* address, const char* name, TransferMetaFlags meta);

    template <class T> void Build(T& value, const char* name, TransferMetaFlags meta)
    {
        using namespace serialize_detail;
        // The first matching branch wins, so the order matters for a type that fits several.
        if constexpr (IsBasic<T>::value)
        {
            BeginNode(name, BasicTypeName<T>(), &value, meta);
            SetByteSize(sizeof(T));
            EndNode();
        }
        else if constexpr (IsString<T>::value)
        {
            BeginNode(name, "string", &value, meta);
            BeginArray("Array", "Array", nullptr, kHideInEditorMask);
            char c = 0;
            Build(c, "data", 0);
            EndArray();
            Align();
            EndNode();
        }
        else if constexpr (IsArray<T>::value)
        {
            typedef typename IsArray<T>::Element E;
            BeginNode(name, ArrayTypeName<T>(), &value, meta);
            BeginArray("Array", "Array", nullptr, 0);
            // A default element stands in for the real ones, so an empty array is still described.
            // It is a local, so its address lies outside the object.
            E element{};
            Build(element, "data", 0);
            EndArray();
            // Small basic elements can end off a four-byte boundary: three 2-byte values take 6
            // bytes. Elements of 4 or 8 bytes cannot, so they need no alignment.
            if constexpr (IsBasic<E>::value && sizeof(E) < 4)
                Align();
            EndNode();
        }
        else if constexpr (IsPPtr<T>::value)
            BuildPPtr(PPtrTypeName<typename IsPPtr<T>::Target>().c_str(), &value, name, meta);
        else if constexpr (std::is_same_v<T, Color32>)
        {
            BeginNode(name, "ColorRGBA", &value, meta);
            SetVersion(2);
            uint32_t rgba = 0;
            // The colour is described as a single 4-byte integer at the colour's own address, not
            // as four channels.
            BeginNode("rgba", "unsigned int", &value, 0);
            SetByteSize(4);
            EndNode();
            (void)rgba;
            EndNode();
        }
        else if constexpr (SerializeTraits<T>::kIsValueType)
        {
            BeginNode(name, SerializeTraits<T>::TypeName(), &value, meta | SerializeTraits<T>::kNodeFlags);
            // Version 1 is the default and is not recorded.
            if (SerializeTraits<T>::kVersion != 1)
                SetVersion(SerializeTraits<T>::kVersion);
            SerializeTraits<T>::Transfer(value, *this);
            EndNode();
        }
        else
        {
            BeginNode(name, SerializeTypeName<T>::Get(), &value, meta);
            value.Transfer(*this);
            EndNode();
        }
    }

    TypeTree& m_Tree;
    TypeTreeIterator m_Current;
    const uint8_t* m_ObjectBase;
    size_t m_ObjectSize;
    const uint8_t* m_SecondBase = nullptr;
    size_t m_SecondSize = 0;
    int32_t m_Index = 0;
};
