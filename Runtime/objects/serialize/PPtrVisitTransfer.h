/*
 * Walks an object's fields through its own Transfer routine and stops only at references. Each
 * reference goes to a GenerateIDFunctor as an instance ID, together with the meta flags in force
 * at that point. With write-back on, the returned ID replaces the reference; otherwise the object
 * is left as it was. The functor is held by reference and must outlive the visitor.
 */
#pragma once
// The transfer kind that visits an object's references, and the collector
// of the objects they reach.
#include "Runtime/objects/serialize/TransferBase.h"

#include <set>

class GenerateIDFunctor
{
public:
    virtual InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) = 0;
    virtual ~GenerateIDFunctor() = default;
};

class PPtrVisitTransfer : public TransferBase
{
public:
    PPtrVisitTransfer(GenerateIDFunctor& functor, TransferFlags flags, bool writeBack)
        : TransferBase(flags, kMemTempAlloc), m_Functor(functor), m_MetaFlags(kMemTempAlloc), m_Current(0),
          m_WriteBack(writeBack)
    {
        m_MetaFlags.reserve(4);
        // The bottom entry stays through balanced pushes and pops, so PopMetaFlags can read back()
        // after removing the top.
        m_MetaFlags.push_back(0);
    }
    // With both false, a field routine that branches on reading or writing takes neither branch
    // here.
    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    bool IsVersionOlderThan(int) const { return false; }
    bool IsCurrentVersion() const { return true; }
    void SetVersion(int) {}
    void Align() {}
    void PushMetaFlags(TransferMetaFlags flags)
    {
        // Flags add up with depth: pushing 2 inside 1 gives 3, and the pop brings back 1.
        m_Current |= flags;
        m_MetaFlags.push_back(m_Current);
    }
    void PopMetaFlags()
    {
        m_MetaFlags.pop_back();
        m_Current = m_MetaFlags.back();
    }
    TransferMetaFlags GetCurrentMetaFlags() const { return m_Current; }
    // Whether the functor's results replace the visited references.
    bool GetStoreReturnedIDs() const { return m_WriteBack; }

    template <class T> bool Transfer(T& value, const char*, TransferMetaFlags meta = 0)
    {
        using namespace serialize_detail;
        // Decided at compile time, so plain fields cost nothing and need no Transfer method.
        if constexpr (!MayHoldPPtr<T>())
            (void)value;
        else if constexpr (IsArray<T>::value)
        {
            // Taken by reference so that written-back IDs land in the container itself.
            for (auto& e : value)
                Transfer(e, "data", meta);
        }
        else if constexpr (IsPPtr<T>::value)
        {
            InstanceID id = Visit(value.GetInstanceID(), meta);
            if (m_WriteBack)
                value.SetInstanceID(id);
        }
        else
        {
            if (meta)
                PushMetaFlags(meta);
            value.Transfer(*this);
            if (meta)
                PopMetaFlags();
        }
        return true;
    }
    template <class T> bool TransferPPtr(T*& pointer, const char*, TransferMetaFlags meta = 0)
    {
        // A null pointer is visited too, as ID 0, so a functor must accept 0.
        const InstanceID id = Visit(pointer ? pointer->GetInstanceID() : 0, meta);
        if (m_WriteBack)
            pointer = dynamic_instanceid_cast<T>(InstanceIDToObject(id));
        return true;
    }
    template <class C> bool TransferPPtrArray(C& container, const char* name, TransferMetaFlags meta = 0)
    {
        for (auto& p : container)
            TransferPPtr(p, name, meta);
        return true;
    }
    // Raw bytes are skipped, so an ID stored inside them is neither reported nor remapped.
    void TransferTypelessData(uint32_t, const char*, TransferMetaFlags = 0) {}
    void TransferTypelessDataBytes(uint32_t, const void*) {}
    template <class T> void TransferRoot(T& object) { object.Transfer(*this); }

private:
    InstanceID Visit(InstanceID id, TransferMetaFlags meta)
    {
        // The reference's own flags apply to this one call and are popped before the next field.
        if (meta)
            PushMetaFlags(meta);
        const InstanceID result = m_Functor.GenerateInstanceID(id, m_Current);
        if (meta)
            PopMetaFlags();
        return result;
    }

    GenerateIDFunctor& m_Functor;
    dynamic_array<TransferMetaFlags> m_MetaFlags;
    TransferMetaFlags m_Current;
    bool m_WriteBack;
};

// Collects the objects reachable through strong references.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& ids) : m_IDs(ids) {}
    InstanceID GenerateInstanceID(InstanceID id, TransferMetaFlags metaFlags) override;

private:
    std::set<InstanceID>& m_IDs;
};

void CollectReferencedInstanceIDs(Object& object, std::set<InstanceID>& ids);
