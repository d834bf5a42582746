#pragma once
// Text as scripts write it: pieces joined into a managed string the way
// string concatenation does (numbers as their ToString() writes them, null
// as nothing), and comparisons that read a managed string in place.
//   label->set_text(ambrel::Concat(kCoinPrefix, settings->coins));
//   Ref<String> line = name + ": " + count;
// No round trip through std::string: pieces are appended as UTF-16.
#include "Platform/ambrel/Ambrel.h"
#include "Platform/ambrel/Ref.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace ambrel
{
// One piece of a concatenation; made implicitly from what scripts join.
class TextPiece
{
public:
    TextPiece(const char* utf8) : m_Kind(utf8 != nullptr ? Kind::kUtf8 : Kind::kNone), m_Utf8(utf8 ? utf8 : "") {}
    TextPiece(std::string_view utf8) : m_Kind(Kind::kUtf8), m_Utf8(utf8) {}
    TextPiece(const std::string& utf8) : m_Kind(Kind::kUtf8), m_Utf8(utf8) {}
    TextPiece(const String* text) : m_Kind(text != nullptr ? Kind::kString : Kind::kNone), m_String(text) {}
    TextPiece(const Ref<String>& text) : TextPiece(text.Get()) {}
    TextPiece(char16_t unit) : m_Kind(Kind::kChar), m_Char(unit) {}
    TextPiece(bool value) : m_Kind(Kind::kBool), m_Integer(value) {}
    template <typename N>
    requires(std::is_integral_v<N> && !std::is_same_v<N, bool> && !std::is_same_v<N, char16_t> &&
             !std::is_same_v<N, char>) TextPiece(N value)
        : m_Kind(Kind::kInteger), m_Integer(static_cast<int64_t>(value))
    {
    }
    TextPiece(float value) : m_Kind(Kind::kSingle), m_Real(value) {}
    TextPiece(double value) : m_Kind(Kind::kDouble), m_Real(value) {}

    // Appends the piece's UTF-16 units.
    void AppendTo(std::u16string& out) const;

private:
    enum class Kind : uint8_t
    {
        kNone,
        kUtf8,
        kString,
        kChar,
        kBool,
        kInteger,
        kSingle,
        kDouble,
    };
    Kind m_Kind;
    std::string_view m_Utf8;
    const String* m_String = nullptr;
    char16_t m_Char = 0;
    int64_t m_Integer = 0;
    double m_Real = 0;
};

// The pieces joined into a new managed string (never null).
String* ConcatPieces(std::initializer_list<TextPiece> pieces);
template <typename... P> String* Concat(const P&... pieces)
{
    return ConcatPieces({TextPiece(pieces)...});
}

// `text + piece` and `piece + text` for a managed string held as Ref<String>.
template <typename P> Ref<String> operator+(const Ref<String>& text, const P& piece)
{
    return ConcatPieces({TextPiece(text), TextPiece(piece)});
}
template <typename P>
requires(!IsRef<P>::value) Ref<String>
operator+(const P& piece, const Ref<String>& text)
{
    return ConcatPieces({TextPiece(piece), TextPiece(text)});
}

// Ordinal comparisons, reading the managed string in place; null equals
// only null (a null string never equals a text).
bool StringEquals(const String* a, const String* b);
bool StringEquals(const String* a, std::string_view utf8);
// Ordinal order: negative, zero or positive; null sorts first.
int StringCompare(const String* a, const String* b);
// Null or no characters.
inline bool IsNullOrEmpty(const String* s)
{
    return s == nullptr || s->length == 0;
}
} // namespace ambrel
