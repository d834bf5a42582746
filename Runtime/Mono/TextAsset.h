#pragma once
// A text asset: a named object holding one block of text or raw bytes (NUL
// bytes included). Scripts and shaders are text assets too and override the
// three operations below.
#include "core/memory/EngineString.h"
#include "Runtime/objects/NamedObject.h"

class TextAsset : public NamedObject
{
    VELTO_OBJECT_CLASS(TextAsset, NamedObject, kClassTextAsset, "TextAsset", false)
    VELTO_DECLARE_OBJECT_TRANSFERS
public:
    TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~TextAsset() override;

    bool SetScriptText(const EngineString& text)
    {
        m_Script = text;
        return true;
    }
    // A shader parses its source here.
    virtual bool SetScript(const EngineString& text) { return SetScriptText(text); }
    const EngineString& GetScript() const { return m_Script; }
    const EngineString& GetPathName() const { return m_PathName; }
    void SetPathName(const EngineString& path) { m_PathName = path; }
    // The name the asset defines: none for a plain text asset (one shared
    // empty string); a script its class name, a shader its parsed name.
    virtual const EngineString& GetDefinedName() const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Script, "m_Script", 0x4000001);
        transfer.Transfer(m_PathName, "m_PathName", 0x1);
    }

protected:
    EngineString m_Script;
    EngineString m_PathName;
};
