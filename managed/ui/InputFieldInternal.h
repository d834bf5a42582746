#pragma once
// What the input field's three files share: string slicing that stays within
// the string, and reads of a generator's characters and lines that raise as
// the managed list indexer does instead of reading past the end.
#include "managed/ui/InputField.h"

#include <algorithm>
#include <string>

namespace VeltoEngine::UI::InputFieldDetail
{

inline int32_t Length(String* s)
{
    return s != nullptr ? s->length : 0;
}

inline const char16_t* Chars(String* s)
{
    return s != nullptr ? s->Chars() : u"";
}

// The shared empty string (a global, so the collector sees it).
String* Empty();
bool SameText(String* a, String* b);
// s[start, end), both clamped into s.
String* Slice(String* s, int32_t start, int32_t end);
std::u16string ToU16(String* s);
String* FromU16(const std::u16string& s);

// The generator's results, read by index; an index outside raises
// ArgumentOutOfRangeException.
int32_t CharCount(TextGenerator* g);
int32_t LineCount(TextGenerator* g);
const UICharInfo& CharAt(TextGenerator* g, int32_t index);
const UILineInfo& LineAt(TextGenerator* g, int32_t index);

// The character filter's answer for ch typed at pos into the text t of n
// characters; 0 refuses it.
char16_t FilterChar(CharFilter filter, const char16_t* t, int32_t n, int32_t pos, char16_t ch);

// Clears a flag however the scope ends.
struct FlagScope
{
    bool& flag;
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
};
} // namespace VeltoEngine::UI::InputFieldDetail
