#pragma once
// 16-bit character text for text rendering and the immediate-mode GUI: either
// owned storage converted from UTF-8, or a view of characters owned elsewhere
// (a managed string), which is then valid only while that owner lives.
#include <cstdint>

class UTF16Buffer
{
public:
    UTF16Buffer() noexcept = default;
    // Converts the text; empty or invalid UTF-8 gives the empty buffer.
    explicit UTF16Buffer(const char* utf8);
    UTF16Buffer(const UTF16Buffer& other);
    UTF16Buffer& operator=(const UTF16Buffer& other);
    ~UTF16Buffer();

    // Points at characters owned elsewhere without copying (the managed-string
    // form: the bridge passes the string's characters and length, or null/0
    // for a null string). Owned characters are released first.
    void BorrowCharacters(const uint16_t* characters, int32_t length);

    const uint16_t* GetCharacters() const noexcept { return m_Characters; }
    int32_t GetLength() const noexcept { return m_Length; }
    bool OwnsCharacters() const noexcept { return m_Owns; }

private:
    void FreeOwned() noexcept;
    void CopyFrom(const UTF16Buffer& other);

    uint16_t* m_Characters = nullptr;
    int32_t m_Length = 0;
    bool m_Owns = false;
};
