#pragma once
// The reference-counted name of objects: one pointer to immutable characters
// that copies share. Common names point into the constant buffer and are never
// counted or freed; other names live in a counted block that records the label
// it was allocated with.
#include "core/memory/MemoryLabels.h"

#include <cstdint>

class SharedString
{
public:
    SharedString();
    SharedString(const SharedString& other);
    SharedString& operator=(const SharedString& other);
    ~SharedString() { Release(); }

    // Points to the common copy of text when there is one, else to a new
    // counted block of the given label.
    void Set(const char* text, MemoryLabel label);
    // Shares other's characters (no copy).
    void Assign(const SharedString& other);
    // Drops this holder; the last holder frees the block with its label.
    void Release();

    const char* c_str() const { return m_Str ? m_Str : ""; }
    const char* GetRaw() const { return m_Str; }
    bool IsCommon() const;
    // Holders of a counted block; 0 for common or null strings.
    uint32_t GetRefCount() const;

private:
    const char* m_Str;
};
