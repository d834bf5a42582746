#pragma once
// A text asset: a named object holding a text (or bytes) from the project.
#include "Runtime/core/memory/EngineString.h"
#include "Runtime/objects/NamedObject.h"

class TextAsset : public NamedObject
{
    VELTO_OBJECT_CLASS(TextAsset, NamedObject, kClassTextAsset, "TextAsset", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~TextAsset() override;

    void SetScript(const EngineString& text) { m_Script = text; }
    const EngineString& GetScript() const { return m_Script; }
    // The name the asset defines: its own name here; a script its class name.
    virtual EngineString GetDefinedName() const { return EngineString(GetName()); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Script, "m_Script");
    }

protected:
    EngineString m_Script;
};
