#pragma once
// The engine's side of the sound system's memory and file hooks: every block
// the library allocates goes to the engine allocator under an FMOD label by
// memory type, every file it reads through the engine's file system. Called
// on the library's own threads (mixer, stream, file, loader) as well.
#include "Platform/fmod/FMOD.h"
#include "core/memory/MemoryLabels.h"

namespace audio
{
// 1 and 2 -> "FMODStream", 4 -> "FMODSample", 8 -> "FMODExtraDSP", else
// "FMOD" (the low 16 bits of the type decide).
MemoryLabel FMODMemoryLabel(FMOD_MEMORY_TYPE type);

void* FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type);
void* FMODMemoryRealloc(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type);
void FMODMemoryFree(void* pointer, FMOD_MEMORY_TYPE type);

// 0, or 23 (not found) / 43 (no accessor).
FMOD_RESULT FMODFileOpen(const char* name, unsigned int* filesize, void** handle, void** userdata);
// 19 without a handle or when the close failed.
FMOD_RESULT FMODFileClose(void* handle, void* userdata);
// 33 without a handle, 19 for a failed read, 22 with the count read when short.
FMOD_RESULT FMODFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread,
                         void* userdata);
// 33 without a handle, 19 when the seek failed.
FMOD_RESULT FMODFileSeek(void* handle, unsigned int pos, void* userdata);
} // namespace audio
