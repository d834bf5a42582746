#pragma once
// Shader property names interned to 32-bit indices. User names count up from
// 0; built-in vectors, matrices and textures carry the top bits 01, 10 and 11.
// Interning and lookups may run on the loading thread and the main thread at
// once: lookups of known names take a shared lock, new names an exclusive one,
// and name texts are read without a lock.
#include "Runtime/objects/ShaderPropertyNames.h"

#include <cstdint>


enum : int32_t
{
    kPropertyBuiltinVectorBit = 0x40000000,
    kPropertyBuiltinMatrixBit = static_cast<int32_t>(0x80000000u),
    kPropertyBuiltinTextureBits = static_cast<int32_t>(0xC0000000u),
};

inline bool IsBuiltinPropertyIndex(int index)
{
    return index != -1 && (static_cast<uint32_t>(index) & 0xC0000000u) != 0;
}

// CRC-32 of the text with the top four bits cleared.
uint32_t GetPropertyNameHash(const char* text);

void InitializePropertyNameTable();
void CleanupPropertyNameTable();
bool IsPropertyNameTableInitialized();
// Names queued before start-up (tests).
int GetPendingPropertyNameCount();
// Called once main runs (the shader module's registration): names interned
// before start-up from then on create the table instead of waiting.
void NotePropertyNamesPastStaticInitialization(bool past = true);
