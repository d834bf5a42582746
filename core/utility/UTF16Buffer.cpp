/*
 * Builds, copies, borrows and releases the text behind one pointer, a length and an ownership
 * flag. Converting and copying both end in storage this buffer allocated, so a copy of a borrowed
 * view no longer depends on the lender. The flag alone decides whether releasing frees memory, so
 * it is set only after an allocation has been filled.
 */
#include "core/utility/UTF16Buffer.h"

#include "core/memory/MemoryManager.h"
#include "core/utility/UTF8Conversion.h"

#include <cstring>

UTF16Buffer::UTF16Buffer(const char* utf8)
{
    const size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0 || bytes > INT32_MAX)
        return;
    // One unit per input byte is enough: one to three bytes give one unit, four bytes give two.
    uint16_t* units = static_cast<uint16_t*>(
        AllocateWithLabelOptions(bytes * sizeof(uint16_t), 16, kMemLabelUTF16String, 0, "", __LINE__));
    size_t written = 0;
    if (!ConvertUTF8toUTF16(utf8, bytes, units, &written) || written == 0)
    {
        FreeWithLabel(units, kMemLabelUTF16String);
        return;
    }
    m_Characters = units;
    m_Length = static_cast<int32_t>(written);
    m_Owns = true;
}

UTF16Buffer::UTF16Buffer(const UTF16Buffer& other)
{
    CopyFrom(other);
}

UTF16Buffer& UTF16Buffer::operator=(const UTF16Buffer& other)
{
    if (this != &other)
    {
        // The old storage goes first because CopyFrom overwrites the pointer without freeing it,
        // and returns early for an empty source.
        FreeOwned();
        CopyFrom(other);
    }
    return *this;
}

UTF16Buffer::~UTF16Buffer()
{
    FreeOwned();
}

void UTF16Buffer::BorrowCharacters(const uint16_t* characters, int32_t length)
{
    FreeOwned();
    if (characters == nullptr || length <= 0)
        return;
    // Never written through while borrowed: m_Owns stays false.
    m_Characters = const_cast<uint16_t*>(characters);
    m_Length = length;
}

void UTF16Buffer::FreeOwned() noexcept
{
    if (m_Owns)
        FreeWithLabelNoThrow(m_Characters, kMemLabelUTF16String);
    m_Characters = nullptr;
    m_Length = 0;
    m_Owns = false;
}

void UTF16Buffer::CopyFrom(const UTF16Buffer& other)
{
    if (other.m_Length <= 0 || other.m_Characters == nullptr)
        return;
    const size_t bytes = static_cast<size_t>(other.m_Length) * sizeof(uint16_t);
    m_Characters = static_cast<uint16_t*>(AllocateWithLabelOptions(bytes, 16, kMemLabelUTF16String, 0, "", __LINE__));
    std::memcpy(m_Characters, other.m_Characters, bytes);
    m_Length = other.m_Length;
    m_Owns = true;
}
