/*
 * Joins values into one managed string and compares managed strings by their UTF-16 units.
 * ConcatPieces has each TextPiece append itself to one shared buffer, which means decoding UTF-8,
 * copying units or formatting a number, and creates the managed string once at the end. A piece
 * only borrows its UTF-8 or string text, so the source must live until the join is done. The
 * comparisons view managed characters in place, while UTF-8 text is decoded first.
 */
#include "Platform/ambrel/Strings.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "Platform/ambrel/RuntimeInternal.h"

namespace ambrel
{
namespace
{
// Widening byte by byte is enough because formatted numbers are plain ASCII; other UTF-8 text has
// to go through DecodeUTF8.
void AppendAscii(std::u16string& out, const std::string& text)
{
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
}
} // namespace

void TextPiece::AppendTo(std::u16string& out) const
{
    switch (m_Kind)
    {
        case Kind::kNone:
            break;
        case Kind::kUtf8:
            internal::DecodeUTF8(reinterpret_cast<const unsigned char*>(m_Utf8.data()), m_Utf8.size(), out);
            break;
        case Kind::kString:
            out.append(m_String->Chars(), static_cast<size_t>(m_String->length));
            break;
        case Kind::kChar:
            out.push_back(m_Char);
            break;
        case Kind::kBool:
            out.append(m_Integer != 0 ? u"True" : u"False");
            break;
        case Kind::kInteger:
            AppendAscii(out, FormatInt64(m_Integer, ""));
            break;
        case Kind::kSingle:
            AppendAscii(out, FormatSingle(static_cast<float>(m_Real), ""));
            break;
        case Kind::kDouble:
            AppendAscii(out, FormatDouble(m_Real, ""));
            break;
    }
}

String* ConcatPieces(std::initializer_list<TextPiece> pieces)
{
    std::u16string text;
    for (const TextPiece& piece : pieces)
        piece.AppendTo(text);
    return NewStringUTF16(text.data(), text.size());
}

bool StringEquals(const String* a, const String* b)
{
    // Two nulls are equal and a single null is not; this has to be settled before either length is
    // read.
    if (a == nullptr || b == nullptr)
        return a == b;
    return a->length == b->length && std::u16string_view(a->Chars(), static_cast<size_t>(a->length)) ==
                                         std::u16string_view(b->Chars(), static_cast<size_t>(b->length));
}

bool StringEquals(const String* a, std::string_view utf8)
{
    if (a == nullptr)
        return false;
    std::u16string text;
    internal::DecodeUTF8(reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), text);
    return std::u16string_view(a->Chars(), static_cast<size_t>(a->length)) == text;
}

int StringCompare(const String* a, const String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b ? 0 : (a == nullptr ? -1 : 1);
    const int c = std::u16string_view(a->Chars(), static_cast<size_t>(a->length))
                      .compare(std::u16string_view(b->Chars(), static_cast<size_t>(b->length)));
    // compare() may return a value of any size, so it is reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
} // namespace ambrel
