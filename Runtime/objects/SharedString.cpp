/*
 * Shares immutable text between holders through a single pointer to its characters. Set looks for
 * a common string first and allocates a counted block only when there is none; Assign and Release
 * then move that block's count up and down. The header sits directly before the characters, so the
 * count and label are found from the pointer alone.
 */
#include "Runtime/objects/SharedString.h"

#include "core/memory/MemoryManager.h"
#include "Runtime/objects/CommonStrings.h"

#include <atomic>
#include <cstring>

namespace
{
// The counted block: header, characters, zero. The count is 32 bits wide so
// that mass cloning (which shares every child's name) cannot wrap it.
struct Header
{
    std::atomic<uint32_t> count;
    MemoryLabel label;
};
static_assert(sizeof(Header) == 8, "shared string header");

Header* HeaderOf(const char* text)
{
    return reinterpret_cast<Header*>(const_cast<char*>(text) - sizeof(Header));
}

bool IsCounted(const char* text)
{
    return text != nullptr && !IsCommonString(text);
}
} // namespace

SharedString::SharedString() : m_Str(CommonString.empty) {}

SharedString::SharedString(const SharedString& other) : m_Str(nullptr)
{
    Assign(other);
}

SharedString& SharedString::operator=(const SharedString& other)
{
    if (this != &other)
        Assign(other);
    return *this;
}

bool SharedString::IsCommon() const
{
    return m_Str != nullptr && IsCommonString(m_Str);
}

uint32_t SharedString::GetRefCount() const
{
    return IsCounted(m_Str) ? HeaderOf(m_Str)->count.load() : 0;
}

void SharedString::Set(const char* text, MemoryLabel label)
{
    // Null text is stored as the empty string.
    if (text == nullptr)
        text = "";
    // The new value is made before the old one is released: text may be our
    // own characters.
    const char* fresh = CommonStringTable::Find(text);
    if (fresh == nullptr)
    {
        const size_t length = std::strlen(text);
        // The extra byte holds the terminating zero: a four-letter name takes 8 + 4 + 1 = 13
        // bytes.
        void* block = AllocateWithLabel(sizeof(Header) + length + 1, label, 0, 16, "", __LINE__);
        Header* header = new (block) Header;
        header->count.store(1, std::memory_order_relaxed);
        header->label = label;
        char* chars = static_cast<char*>(block) + sizeof(Header);
        std::memcpy(chars, text, length + 1);
        fresh = chars;
    }
    Release();
    m_Str = fresh;
}

void SharedString::Assign(const SharedString& other)
{
    const char* shared = other.m_Str;
    // Counting the new holder before the release keeps the block alive when both strings already
    // share it.
    if (IsCounted(shared))
        HeaderOf(shared)->count.fetch_add(1, std::memory_order_seq_cst);
    Release();
    m_Str = shared;
}

void SharedString::Release()
{
    if (IsCounted(m_Str))
    {
        Header* header = HeaderOf(m_Str);
        // fetch_sub returns the count before the subtraction, so 1 means this was the last holder.
        if (header->count.fetch_sub(1, std::memory_order_seq_cst) == 1)
        {
            // The label lies inside the block, so it is copied out before the header is destroyed.
            const MemoryLabel label = header->label;
            header->~Header();
            FreeWithLabel(header, label);
        }
    }
    m_Str = nullptr;
}
