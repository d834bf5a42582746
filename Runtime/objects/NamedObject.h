#pragma once
// The base of every named asset: an object with a shared name.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/SharedString.h"

class NamedObject : public EditorExtension
{
    VELTO_OBJECT_CLASS(NamedObject, EditorExtension, kClassNamedObject, "NamedObject", true)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    NamedObject(MemoryLabel label, ObjectCreationMode mode);
    ~NamedObject() override;

    const char* GetName() const override { return m_Name.c_str(); }
    // An equal name changes nothing; another is stored with the object's label.
    void SetName(const char* name) override;

    // "m_Name": a "string" (meta flags 1) aligned to 4 after it; names read
    // from data are stored with the "String" label.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Name, "m_Name", 1);
    }

protected:
    SharedString m_Name;
};
