#pragma once
// A read-only mapping of a whole local file that outlives the file being
// cut short. Reading a mapped page past a file's new end raises SIGBUS; for
// a view's pages the engine's handler puts zero pages there instead and
// marks the view torn, so a reader checks Torn() and fails its read as it
// would a short one.
#include <cstdint>

class MappedFileView
{
public:
    MappedFileView() = default;
    ~MappedFileView() { Close(); }
    MappedFileView(const MappedFileView&) = delete;
    MappedFileView& operator=(const MappedFileView&) = delete;

    // Maps the first `size` bytes of a regular file at least that long;
    // false (and nothing mapped) otherwise, or when no view slot is free.
    bool Open(const char* path, uint64_t size);
    void Close();

    bool IsOpen() const { return m_Data != nullptr; }
    const uint8_t* Data() const { return m_Data; }
    uint64_t Size() const { return m_Size; }
    // True once a page of the view was found missing from the file.
    bool Torn() const;
    // Gives back the whole pages inside [offset, offset + size) that a read
    // has copied out (a range of 512 KiB or more: the whole 2 MiB blocks it
    // lies in): they leave the process's resident memory and read the same
    // bytes again from the file's cache if touched.
    void DropPages(uint64_t offset, uint64_t size) const;

private:
    const uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    int m_Slot = -1;
};
