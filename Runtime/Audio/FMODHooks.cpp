/*
 * Supplies the memory and file callbacks through which FMOD allocates and reads via the engine.
 * Memory calls turn FMOD's type into an engine label, so sound memory is accounted for by purpose.
 * File calls share one heap-allocated FileAccessor as the opaque handle: open creates it, read and
 * seek move its position, and close destroys it, so a handle must not be used after close.
 */
#include "Runtime/Audio/internal/FMODHooks.h"

#include "core/files/FileSystem.h"
#include "core/files/FileUtilities.h"
#include "core/memory/MemoryManager.h"

namespace audio
{
MemoryLabel FMODMemoryLabel(FMOD_MEMORY_TYPE type)
{
    // Only the low 16 bits choose the label, so flags in the higher bits do not push a type into
    // the default case.
    switch (type & 0xFFFFu)
    {
    case FMOD_MEMORY_STREAM_FILE:
    case FMOD_MEMORY_STREAM_DECODE:
        return kMemLabelFMODStream;
    case FMOD_MEMORY_SAMPLEDATA:
        return kMemLabelFMODSample;
    case FMOD_MEMORY_DSP_BUFFER:
        return kMemLabelFMODExtraDSP;
    default:
        return kMemLabelFMOD;
    }
}

void* FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type)
{
    return AllocateWithLabelOptions(size, 16, FMODMemoryLabel(type), kAllocateOptionNone, "Runtime/Audio/AudioManager",
                                    __LINE__);
}

void* FMODMemoryRealloc(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type)
{
    return ReallocateWithLabel(pointer, size, 16, FMODMemoryLabel(type), kAllocateOptionNone,
                               "Runtime/Audio/AudioManager", __LINE__);
}

void FMODMemoryFree(void* pointer, FMOD_MEMORY_TYPE type)
{
    // The label is worked out again from the type, not stored with the block.
    FreeWithLabel(pointer, FMODMemoryLabel(type));
}

FMOD_RESULT FMODFileOpen(const char* name, unsigned int* filesize, void** handle, void**)
{
    FileAccessor* file = velto::NewWithLabel<FileAccessor>(kMemLabelAudio);
    if (file == nullptr)
        return FMOD_ERR_MEMORY;
    const EngineString path = ResolveAbsolutePath(name != nullptr ? name : "");
    FilePathEntry entry(std::string_view(path.data(), path.size()));
    if (!file->Open(entry, kFileOpenRead, 0))
    {
        // No handle is handed out on failure, so the accessor has to be deleted here.
        velto::DeleteWithLabel(file, kMemLabelAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    if (filesize != nullptr)
        *filesize = static_cast<unsigned int>(file->Size());
    *handle = file;
    return FMOD_OK;
}

FMOD_RESULT FMODFileClose(void* handle, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return FMOD_ERR_FILE_BAD;
    // The result is kept first because the accessor is deleted even when closing fails.
    const bool closed = file->Close();
    velto::DeleteWithLabel(file, kMemLabelAudio);
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT FMODFileRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return FMOD_ERR_INVALID_FILE_HANDLE;
    uint64_t read = 0;
    if (!file->Read(sizebytes, buffer, &read))
        return FMOD_ERR_FILE_BAD;
    if (bytesread != nullptr)
        *bytesread = static_cast<unsigned int>(read);
    // A short read still reports its bytes: asking for 4096 with 1000 left gives a count of 1000
    // and end of file.
    return read < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT FMODFileSeek(void* handle, unsigned int pos, void*)
{
    FileAccessor* file = static_cast<FileAccessor*>(handle);
    if (file == nullptr)
        return FMOD_ERR_INVALID_FILE_HANDLE;
    return file->Seek(pos, kFileSeekBegin) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}
} // namespace audio
