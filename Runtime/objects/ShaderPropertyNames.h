#pragma once
// Shader property names interned to 32-bit indices. Declared here so that
// every layer can hold and intern them; the shader subsystem (Runtime/shaders/
// FastPropertyName.h) defines the operations and owns the name table.
#include <cstdint>

struct FastPropertyName
{
    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(this, name); }

    // Interns name into target (queued until the table exists).
    static void Init(FastPropertyName* target, const char* name);
    void Init(const char* name) { Init(this, name); }
    static int IndexForName(const char* name);
    // "<noninit>" for -1 and for indices never handed out.
    static const char* GetName(int index);
    const char* GetName() const { return GetName(index); }
    static void FindByNameHash(FastPropertyName* target, uint32_t hash);

    bool IsBuiltin() const { return index >= 0 && (index & 0xC0000000) != 0; }
    bool IsValid() const { return index != -1; }
    bool operator==(const FastPropertyName& o) const { return index == o.index; }
    bool operator<(const FastPropertyName& o) const { return index < o.index; }

    int32_t index = -1;
};
