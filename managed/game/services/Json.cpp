/*
 * Turns JSON text into a graph of managed objects and back, and offers helpers to read and build
 * such graphs. In the Parser, NextToken classifies what stands at the current position and
 * ParseByToken passes it to the parse method for that kind, which calls back into ParseByToken for
 * nested values. The Writer goes the other way, choosing a form by the value's class and appending
 * to one UTF-16 buffer. Both recursions carry a depth that raises beyond kMaxDepth. Parser and
 * Writer live on the stack of a single call, so no parsing or writing state passes from one call
 * to the next.
 */
#include "managed/game/services/Json.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/common/GameAssembly.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace Game
{
namespace
{
using ambrel::Class;
using ambrel::Dictionary;
using ambrel::List;

// Class tests below compare the returned pointer with a value's klass, so they rely on one Class
// object standing for each type.
Class* Corlib(const char* nameSpace, const char* name)
{
    return ambrel::FindClass(ambrel::GetCorlib(), nameSpace, name);
}
Class* SystemClass(const char* name)
{
    return Corlib("System", name);
}

// Covers exceptions of the System namespace only; RequireMember builds its KeyNotFoundException
// itself because that type lives elsewhere. The noreturn mark lets callers such as ParseDouble end
// in a Raise without a return value.
[[noreturn]] void Raise(const char* name, const char* message)
{
    ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System", name, message));
}

// Just the four blanks of the JSON grammar. Other Unicode spaces count as ordinary characters, so
// they become part of a word and spoil it.
bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}
// Ends an unquoted word. Signs, points and letters are not breaks, so "-1.5e+3" stays one word,
// and so does "12abc", which ParseNumber then judges as a whole.
bool IsWordBreak(char16_t c)
{
    return IsSpace(c) || c == u'{' || c == u'}' || c == u'[' || c == u']' || c == u',' || c == u':' || c == u'"';
}

// None stands both for the end of the text and for a word that is not known; the container loops
// treat the two alike and give up.
enum class Token
{
    None,
    ObjectOpen,
    ObjectClose,
    ArrayOpen,
    ArrayClose,
    Colon,
    Comma,
    String,
    Number,
    True,
    False,
    Null,
};

// Recursive descent over the text's UTF-16 units. Containers deeper than
// kMaxDepth raise, so the native stack stays bounded whatever the input.
class Parser
{
public:
    explicit Parser(const ambrel::String* text) : m_Text(text->Chars()), m_Length(text->length) {}

    // The depth passed down counts the containers already open, so the outermost object or array
    // is parsed at depth 1.
    Object* ParseValue() { return ParseByToken(NextToken(), 0); }
    // Whether only blanks follow what was parsed.
    bool RestIsBlank()
    {
        SkipSpace();
        return AtEnd();
    }

private:
    bool AtEnd() const { return m_Pos >= m_Length; }
    char16_t Peek() const { return m_Text[m_Pos]; }

    void SkipSpace()
    {
        while (!AtEnd() && IsSpace(Peek()))
            ++m_Pos;
    }

    // The characters up to the next word break, not consumed.
    std::u16string_view PeekWord() const
    {
        int32_t end = m_Pos;
        while (end < m_Length && !IsWordBreak(m_Text[end]))
            ++end;
        return std::u16string_view(m_Text + m_Pos, size_t(end - m_Pos));
    }

    // Whether the token is consumed depends on its kind. Closing brackets, commas and plain words
    // are passed over here; an opening bracket, a quote, a colon and a number stay at the
    // position, and the code that handles them steps over them. Changing this for one kind means
    // changing its handler too, or a character is skipped or read twice.
    Token NextToken()
    {
        SkipSpace();
        if (AtEnd())
            return Token::None;
        switch (Peek())
        {
            case u'{':
                return Token::ObjectOpen;
            case u'[':
                return Token::ArrayOpen;
            case u'}':
                ++m_Pos;
                return Token::ObjectClose;
            case u']':
                ++m_Pos;
                return Token::ArrayClose;
            case u',':
                ++m_Pos;
                return Token::Comma;
            case u'"':
                return Token::String;
            case u':':
                return Token::Colon;
            default:
                break;
        }
        // The first character is enough to choose a number, which also brings "-Infinity" here.
        // The word is not checked yet: "-x" is a Number token too and ParseNumber settles its
        // value.
        const char16_t c = Peek();
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return Token::Number;
        const std::u16string_view word = PeekWord();
        // The writer's words for the doubles that have no digits.
        if (word == u"NaN" || word == u"Infinity")
            return Token::Number;
        // Consumed before the word is compared, so an unknown word also moves the position on and
        // no loop can meet it a second time.
        m_Pos += int32_t(word.size());
        if (word == u"true")
            return Token::True;
        if (word == u"false")
            return Token::False;
        if (word == u"null")
            return Token::Null;
        return Token::None;
    }

    // Expects the position exactly as NextToken left it for this token. The default branch serves
    // the null word as well as tokens that start no value, so a null result alone does not tell
    // the two apart.
    Object* ParseByToken(Token token, int depth)
    {
        switch (token)
        {
            case Token::ObjectOpen:
                return ParseObject(depth + 1);
            case Token::ArrayOpen:
                return ParseArray(depth + 1);
            case Token::String:
                return ParseString();
            case Token::Number:
                return ParseNumber();
            case Token::True:
                return Json::BoxBool(true);
            case Token::False:
                return Json::BoxBool(false);
            default:
                return nullptr;
        }
    }

    // Called before the container's bracket is consumed. With kMaxDepth at 256, 256 nested
    // containers pass and the 257th raises.
    static void CheckDepth(int depth)
    {
        if (depth > Json::kMaxDepth)
            Raise("FormatException", "JSON text nested too deeply");
    }

    // Gathers keys and values in two parallel arrays and hands them to a new dictionary at the
    // end, so a text that breaks off returns null without a half-filled dictionary. For
    // {"a":1,"b":2,"a":3} the keys are a, b, the values 3, 2 and the count is 2.
    Object* ParseObject(int depth)
    {
        CheckDepth(depth);
        ++m_Pos; // '{'
        // Members in text order; a repeated name keeps its place and takes
        // the last value. The index map keeps long objects linear.
        auto* keys = static_cast<ambrel::ArrayOf<Object*>*>(ambrel::NewArray(SystemClass("Object"), 4));
        auto* values = static_cast<ambrel::ArrayOf<Object*>*>(ambrel::NewArray(SystemClass("Object"), 4));
        int32_t count = 0;
        std::unordered_map<std::u16string, int32_t> index;
        for (;;)
        {
            const Token token = NextToken();
            // Commas are skipped wherever a member could start, so doubled, leading and trailing
            // ones are accepted: {"a":1,,"b":2,} has two members.
            if (token == Token::Comma)
                continue;
            if (token == Token::None)
                return nullptr;
            if (token == Token::ObjectClose)
                break;
            if (token != Token::String)
                return nullptr;
            ambrel::String* name = ParseString();
            // The colon is only looked at by NextToken, hence the separate step over it below.
            if (NextToken() != Token::Colon)
                return nullptr;
            ++m_Pos; // ':'
            Object* value = ParseByToken(NextToken(), depth);
            // The map needs a key that owns its characters and compares by content; the managed
            // string itself goes into the keys array.
            std::u16string key(name->Chars(), size_t(name->length));
            auto found = index.find(key);
            // The first spelling of the name stays in the keys array and only the value is
            // replaced. Count does not move, so the indexes held in the map remain valid.
            if (found != index.end())
            {
                (*values)[size_t(found->second)] = value;
                continue;
            }
            // Both arrays have the same length and grow together, from 4 to 8 to 16 and so on. The
            // used entries are copied in order, so an index from the map means the same place in
            // the new arrays.
            if (uintptr_t(count) == keys->length)
            {
                const uintptr_t grown = keys->length * 2;
                auto* k = static_cast<ambrel::ArrayOf<Object*>*>(ambrel::NewArray(SystemClass("Object"), grown));
                auto* v = static_cast<ambrel::ArrayOf<Object*>*>(ambrel::NewArray(SystemClass("Object"), grown));
                for (int32_t i = 0; i < count; ++i)
                {
                    (*k)[size_t(i)] = (*keys)[size_t(i)];
                    (*v)[size_t(i)] = (*values)[size_t(i)];
                }
                keys = k;
                values = v;
            }
            (*keys)[size_t(count)] = name;
            (*values)[size_t(count)] = value;
            index.emplace(std::move(key), count);
            ++count;
        }
        // The three fields must be set together: the arrays may be longer than the member count,
        // and the Writer reads entries 0 to count - 1 from them.
        Dictionary* result = Json::NewObject();
        result->keys = keys;
        result->values = values;
        result->count = count;
        return result;
    }

    // Appends items as they are parsed and returns the list only once its closing bracket is met.
    // Commas are skipped as in ParseObject, so [1,,2,] gives the two items 1 and 2.
    Object* ParseArray(int depth)
    {
        CheckDepth(depth);
        ++m_Pos; // '['
        List* result = Json::NewArray();
        for (;;)
        {
            const Token token = NextToken();
            if (token == Token::Comma)
                continue;
            if (token == Token::ArrayClose)
                break;
            // A colon is never consumed as a value: reading on would append
            // nulls without end.
            if (token == Token::None || token == Token::Colon)
                return nullptr;
            // The depth is passed on unchanged; ParseByToken adds one when the item is itself a
            // container.
            ambrel::ListAdd(result, ParseByToken(token, depth));
        }
        return result;
    }

    // Returns -1 for a character that is no hexadecimal digit, which the caller turns into a
    // FormatException.
    static int HexDigit(char16_t c)
    {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    // Decodes into a native buffer and makes the managed string once at the end. A text that ends
    // before the closing quote gives the characters read so far and raises nothing; the container
    // around it then meets the end of the text and returns null.
    ambrel::String* ParseString()
    {
        ++m_Pos; // '"'
        std::u16string out;
        while (!AtEnd())
        {
            char16_t c = m_Text[m_Pos++];
            if (c == u'"')
                break;
            if (c != u'\\')
            {
                out.push_back(c);
                continue;
            }
            // A backslash as the last character has nothing to escape, and reading on would pass
            // the end of the text.
            if (AtEnd())
                break;
            c = m_Text[m_Pos++];
            switch (c)
            {
                case u'"':
                case u'\\':
                case u'/':
                    out.push_back(c);
                    break;
                case u'b':
                    out.push_back(u'\b');
                    break;
                case u'f':
                    out.push_back(u'\f');
                    break;
                case u'n':
                    out.push_back(u'\n');
                    break;
                case u'r':
                    out.push_back(u'\r');
                    break;
                case u't':
                    out.push_back(u'\t');
                    break;
                case u'u':
                {
                    // Checked before the loop, so its four reads stay inside the text.
                    if (m_Length - m_Pos < 4)
                        Raise("FormatException", "JSON text ends inside a \\u escape");
                    int32_t unit = 0;
                    for (int i = 0; i < 4; ++i)
                    {
                        const int digit = HexDigit(m_Text[m_Pos++]);
                        if (digit < 0)
                            Raise("FormatException", "JSON \\u escape without four hexadecimal digits");
                        // Builds the unit digit by digit: for 00e9 it goes 0, 0, 14, then 14 * 16
                        // + 9 = 233. A character outside the basic plane arrives as two escapes,
                        // whose surrogate units are appended one after the other.
                        unit = unit * 16 + digit;
                    }
                    out.push_back(char16_t(unit));
                    break;
                }
                default:
                    break; // an unknown escape drops its character
            }
        }
        return ambrel::NewStringUTF16(out.data(), out.size());
    }

    // Boxes an Int64 for plain digits and a Double for text with a point or exponent. The whole
    // word has to be a number: "12abc" is consumed entirely and gives 0.
    Object* ParseNumber()
    {
        const std::u16string_view word = PeekWord();
        m_Pos += int32_t(word.size());
        // Tested before the copy is made, so an endless run of digits costs no second buffer.
        if (word.size() > size_t(Json::kMaxNumberLength))
            Raise("OverflowException", "JSON number text too long");
        // from_chars works on char, so the word is narrowed first. Units beyond ASCII become '?',
        // which occurs in no number, so such a word reads as 0 instead of passing for a digit by
        // truncation.
        std::string text(word.size(), '\0');
        for (size_t i = 0; i < word.size(); ++i)
            text[i] = word[i] < 128 ? char(word[i]) : '?';
        if (text == "NaN")
            return Json::BoxDouble(std::numeric_limits<double>::quiet_NaN());
        if (text == "Infinity")
            return Json::BoxDouble(std::numeric_limits<double>::infinity());
        if (text == "-Infinity")
            return Json::BoxDouble(-std::numeric_limits<double>::infinity());
        // This decides the boxed type: "5" becomes an Int64 and "5.0" a Double, which is why
        // RealText takes care to leave one of these marks in its output.
        const bool real = text.find_first_of(".eE") != std::string::npos;
        if (!real)
        {
            int64_t value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // Both tests are needed, since from_chars succeeds on a leading part: for "12abc" it
            // reports no error but stops after "12".
            if (error == std::errc() && end == text.data() + text.size())
                return Json::BoxInt64(value);
            // Digits beyond the 64-bit range keep their magnitude as a double.
            if (error != std::errc::result_out_of_range)
                return Json::BoxInt64(0);
        }
        return Json::BoxDouble(ParseDouble(text));
    }

    // A word that is no number reads as 0; one beyond the double range raises,
    // one too small for it reads as 0.
    static double ParseDouble(const std::string& text)
    {
        double value = 0.0;
        const char* first = text.data();
        const char* last = first + text.size();
        const auto [end, error] = std::from_chars(first, last, value);
        if (end != last)
            return 0.0;
        // from_chars also takes forms such as "-nan(e)", which reaches this point because of its
        // 'e'; the finite test turns it into 0.
        if (error == std::errc())
            return std::isfinite(value) ? value : 0.0;
        if (error != std::errc::result_out_of_range)
            return 0.0;
        // from_chars reports too large and too small with the same error, so the size of the first
        // significant digit tells them apart. "1e-400" gives -400 and reads as 0, "1e400" gives
        // 400 and raises. The sign of a vanished negative number is kept as -0.0.
        if (DecimalExponent(text) < 0)
            return text[0] == '-' ? -0.0 : 0.0;
        Raise("OverflowException", "JSON number outside the range of a double");
    }

    // The power of ten of the first significant digit of a decimal text.
    static long DecimalExponent(const std::string& text)
    {
        size_t i = text[0] == '-' ? 1 : 0;
        long position = 0; // digits before the point, after leading zeros
        long leadingZerosAfterPoint = 0;
        bool significant = false;
        bool afterPoint = false;
        for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i)
        {
            const char c = text[i];
            if (c == '.')
                afterPoint = true;
            else if (!significant && c == '0')
                leadingZerosAfterPoint += afterPoint ? 1 : 0;
            else
            {
                significant = true;
                if (!afterPoint)
                    ++position;
            }
        }
        long exponent = 0;
        if (i < text.size())
        {
            const char* first = text.data() + i + 1;
            // from_chars accepts a minus but no plus in front of an integer.
            if (*first == '+')
                ++first;
            // An exponent too long for the integer type is replaced by an extreme of the same
            // sign, which is enough to tell too large from too small.
            if (std::from_chars(first, text.data() + text.size(), exponent).ec != std::errc())
                exponent = (*first == '-') ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        }
        const long mantissa = position > 0 ? position - 1 : -leadingZerosAfterPoint - 1;
        return mantissa + exponent;
    }

    // Borrowed from the managed string and bounded by m_Length, not by a terminator. The position
    // only moves forward.
    const char16_t* m_Text;
    int32_t m_Length;
    int32_t m_Pos = 0;
};

// ---- writing --------------------------------------------------------------------
class Writer
{
public:
    std::u16string out;

    // Tests the kinds in order and ends with DefaultText for whatever is left. Items are written
    // one level deeper, so a list that contains itself raises once the depth passes kMaxDepth
    // instead of exhausting the stack.
    void Write(Object* value, int depth)
    {
        if (depth > Json::kMaxDepth)
            Raise("FormatException", "JSON value nested too deeply (or it contains itself)");
        if (value == nullptr)
        {
            Append("null");
            return;
        }
        Class* klass = value->klass;
        if (klass == SystemClass("String"))
        {
            WriteString(static_cast<ambrel::String*>(value));
            return;
        }
        if (klass == SystemClass("Boolean"))
        {
            Append(*static_cast<bool*>(ambrel::Unbox(value)) ? "true" : "false");
            return;
        }
        // Compares the generic definition, so lists match whatever their element type.
        if (klass->genericDefinition == Corlib("System.Collections.Generic", "List`1"))
        {
            auto* list = static_cast<List*>(value);
            out.push_back(u'[');
            for (int32_t i = 0; i < list->size; ++i)
            {
                if (i > 0)
                    out.push_back(u',');
                Write(ambrel::ListGet(list, i), depth + 1);
            }
            out.push_back(u']');
            return;
        }
        if (klass->genericDefinition == Corlib("System.Collections.Generic", "Dictionary`2"))
        {
            auto* dictionary = static_cast<Dictionary*>(value);
            out.push_back(u'{');
            for (int32_t i = 0; i < dictionary->count; ++i)
            {
                if (i > 0)
                    out.push_back(u',');
                // Reads the key and value arrays directly, which keeps the order in which the
                // entries are stored. A null key is written as an empty name.
                Object* key = (*dictionary->keys)[size_t(i)];
                if (key != nullptr && key->klass == SystemClass("String"))
                    WriteString(static_cast<ambrel::String*>(key));
                else
                    WriteString(DefaultText(key));
                out.push_back(u':');
                Write((*dictionary->values)[size_t(i)], depth + 1);
            }
            out.push_back(u'}');
            return;
        }
        if (klass != SystemClass("String") && ambrel::IsSubclassOf(klass, SystemClass("Array")))
        {
            WriteArray(static_cast<ambrel::Array*>(value), depth);
            return;
        }
        // Has to come before NumberText, which does not know Char and would leave it to
        // DefaultText, where it would appear as its type name.
        if (klass == SystemClass("Char"))
        {
            const char16_t c = *static_cast<char16_t*>(ambrel::Unbox(value));
            WriteString(ambrel::NewStringUTF16(&c, 1));
            return;
        }
        std::string number;
        if (NumberText(value, &number))
        {
            Append(number.c_str());
            return;
        }
        WriteString(DefaultText(value));
    }

    // Widens each char on its own, so the text must be plain ASCII.
    void Append(const char* ascii)
    {
        for (; *ascii != 0; ++ascii)
            out.push_back(char16_t(*ascii));
    }

private:
    // Walks the raw storage that follows the array header. Value types lie inline at their element
    // size, so the items of an Int32 array are 4 bytes apart and each is boxed for Write; other
    // elements are references and are followed.
    void WriteArray(ambrel::Array* array, int depth)
    {
        Class* element = array->klass->elementClass;
        const int32_t size = ambrel::GetElementSize(element);
        auto* data = reinterpret_cast<uint8_t*>(array) + sizeof(ambrel::Array);
        out.push_back(u'[');
        for (uintptr_t i = 0; i < array->length; ++i)
        {
            if (i > 0)
                out.push_back(u',');
            void* slot = data + i * uintptr_t(size);
            Write(element->valueType ? ambrel::Box(element, slot) : *static_cast<Object**>(slot), depth + 1);
        }
        out.push_back(u']');
    }

    // Invariant text that reads back to the same value: a double or float
    // always shows '.' or an exponent, so the reader does not take it for an
    // integer.
    template <typename F> static std::string RealText(F value)
    {
        if (std::isnan(value))
            return "NaN";
        if (std::isinf(value))
            return value > 0 ? "Infinity" : "-Infinity";
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
        std::string text(buffer, result.ptr);
        for (char& c : text)
            if (c == 'e')
                c = 'E';
        if (text.find_first_of(".E") == std::string::npos)
            text += ".0";
        return text;
    }

    template <typename I> static std::string IntegerText(const Object* boxed)
    {
        I value;
        std::memcpy(&value, ambrel::Unbox(const_cast<Object*>(boxed)), sizeof(I));
        return std::to_string(value);
    }

    // Returns false and leaves text alone for anything but the listed System number types. Enums
    // are refused here too; DefaultText boxes them again as their underlying type and then calls
    // this method.
    static bool NumberText(Object* value, std::string* text)
    {
        Class* klass = value->klass;
        if (!klass->valueType || klass->enumType)
            return false;
        const std::string& name = klass->name;
        if (klass->nameSpace != "System")
            return false;
        if (name == "Double")
            *text = RealText(*static_cast<double*>(ambrel::Unbox(value)));
        else if (name == "Single")
            *text = RealText(*static_cast<float*>(ambrel::Unbox(value)));
        else if (name == "Int64")
            *text = IntegerText<int64_t>(value);
        else if (name == "UInt64")
            *text = IntegerText<uint64_t>(value);
        else if (name == "Int32")
            *text = IntegerText<int32_t>(value);
        else if (name == "UInt32")
            *text = IntegerText<uint32_t>(value);
        else if (name == "Int16")
            *text = std::to_string(int(*static_cast<int16_t*>(ambrel::Unbox(value))));
        else if (name == "UInt16")
            *text = std::to_string(int(*static_cast<uint16_t*>(ambrel::Unbox(value))));
        else if (name == "SByte")
            *text = std::to_string(int(*static_cast<int8_t*>(ambrel::Unbox(value))));
        else if (name == "Byte")
            *text = std::to_string(int(*static_cast<uint8_t*>(ambrel::Unbox(value))));
        else
            return false;
        return true;
    }

    // The text of a value that is none of the JSON kinds: a boxed enum as its
    // number, anything else as its type's full name.
    static ambrel::String* DefaultText(Object* value)
    {
        if (value == nullptr)
            return ambrel::NewString("");
        Class* klass = value->klass;
        if (klass->enumType && klass->elementClass != nullptr)
        {
            std::string number;
            // An enum of value 3 therefore gives the text 3, which both callers in Write put in
            // quotes.
            if (NumberText(ambrel::Box(klass->elementClass, ambrel::Unbox(value)), &number))
                return ambrel::NewString(number.c_str());
        }
        return klass->nameSpace.empty() ? ambrel::Concat(klass->name)
                                        : ambrel::Concat(klass->nameSpace, ".", klass->name);
    }

    // Writes printable ASCII as it is and escapes the rest, so the output holds no unit outside 32
    // to 126. A surrogate pair becomes two escapes, which ParseString joins again.
    void WriteString(const ambrel::String* s)
    {
        static const char kHex[] = "0123456789abcdef";
        out.push_back(u'"');
        const char16_t* chars = s->Chars();
        for (int32_t i = 0; i < s->length; ++i)
        {
            const char16_t c = chars[i];
            switch (c)
            {
                case u'"':
                    Append("\\\"");
                    continue;
                case u'\\':
                    Append("\\\\");
                    continue;
                case u'\b':
                    Append("\\b");
                    continue;
                case u'\f':
                    Append("\\f");
                    continue;
                case u'\n':
                    Append("\\n");
                    continue;
                case u'\r':
                    Append("\\r");
                    continue;
                case u'\t':
                    Append("\\t");
                    continue;
                default:
                    break;
            }
            if (c >= 32 && c <= 126)
            {
                out.push_back(c);
                continue;
            }
            Append("\\u");
            // Takes the four hexadecimal digits from the highest down: 233 gives 0, 0, e, 9.
            for (int shift = 12; shift >= 0; shift -= 4)
                out.push_back(char16_t(kHex[(c >> shift) & 0xF]));
        }
        out.push_back(u'"');
    }
};

// T must match the boxed type exactly, as the bytes are copied without conversion. The callers
// compare the class first.
template <typename T> T UnboxAs(Object* value)
{
    T result;
    std::memcpy(&result, ambrel::Unbox(value), sizeof(T));
    return result;
}
} // namespace

// The Parser keeps a pointer into text rather than a copy, so the string has to outlive the call
// to ParseValue.
Object* Json::Deserialize(String* text)
{
    if (text == nullptr)
        return nullptr;
    Parser parser(text);
    return parser.ParseValue();
}

Object* Json::DeserializeWhole(String* text)
{
    if (text == nullptr)
        return nullptr;
    Parser parser(text);
    Object* value = parser.ParseValue();
    // Asked only after ParseValue, as it looks at whatever the parser left. "1 " passes and "1 2"
    // raises.
    if (!parser.RestIsBlank())
        Raise("FormatException", "text follows the JSON value");
    return value;
}

// The text grows in a native buffer, and the managed string is made only when Write has finished,
// so a raise for nesting yields no partial string.
String* Json::Serialize(Object* value)
{
    Writer writer;
    writer.Write(value, 0);
    return ambrel::NewStringUTF16(writer.out.data(), writer.out.size());
}

ambrel::Dictionary* Json::NewObject()
{
    return ambrel::NewDictionary(SystemClass("String"), SystemClass("Object"));
}

ambrel::List* Json::NewArray()
{
    return ambrel::NewList(SystemClass("Object"));
}

Object* Json::BoxInt64(int64_t value)
{
    return ambrel::Box(SystemClass("Int64"), &value);
}

Object* Json::BoxDouble(double value)
{
    return ambrel::Box(SystemClass("Double"), &value);
}

Object* Json::BoxBool(bool value)
{
    return ambrel::Box(SystemClass("Boolean"), &value);
}

bool Json::IsDictionary(Object* value)
{
    return value != nullptr && value->klass->genericDefinition == Corlib("System.Collections.Generic", "Dictionary`2");
}

bool Json::IsList(Object* value)
{
    return value != nullptr && value->klass->genericDefinition == Corlib("System.Collections.Generic", "List`1");
}

// A member whose value is null and a missing member look the same here; RequireMember is the one
// that distinguishes them.
Object* Json::Member(Object* object, const char* name)
{
    if (!IsDictionary(object))
        return nullptr;
    Object* value = nullptr;
    ambrel::DictionaryTryGetValue(static_cast<Dictionary*>(object), ambrel::NewString(name), &value);
    return value;
}

Object* Json::RequireMember(Object* object, const char* name)
{
    if (object == nullptr)
        VeltoEngine::RaiseNullReference();
    if (!IsDictionary(object))
        Raise("InvalidCastException", "JSON value is not an object");
    Object* value = nullptr;
    // Tests the lookup's result rather than the value, so a member that is present with a null
    // value is returned as null without raising.
    if (!ambrel::DictionaryTryGetValue(static_cast<Dictionary*>(object), ambrel::NewString(name), &value))
    {
        const std::string message = std::string("The given key was not present in the dictionary: ") + name;
        ambrel::Raise(ambrel::NewException(ambrel::GetCorlib(), "System.Collections.Generic", "KeyNotFoundException",
                                           message.c_str()));
    }
    return value;
}

void Json::SetMember(ambrel::Dictionary* object, const char* name, Object* value)
{
    ambrel::DictionarySet(object, ambrel::NewString(name), value);
}

// Only these five boxed types convert. A string raises even when it holds digits, as does any
// other number type, such as a boxed Int16.
double Json::ToDouble(Object* value)
{
    if (value == nullptr)
        return 0.0;
    Class* klass = value->klass;
    if (klass == SystemClass("Double"))
        return UnboxAs<double>(value);
    if (klass == SystemClass("Single"))
        return UnboxAs<float>(value);
    if (klass == SystemClass("Int64"))
        return double(UnboxAs<int64_t>(value));
    if (klass == SystemClass("Int32"))
        return UnboxAs<int32_t>(value);
    if (klass == SystemClass("Boolean"))
        return UnboxAs<bool>(value) ? 1.0 : 0.0;
    Raise("InvalidCastException", "JSON value is not a number");
}

// An Int64 is returned directly, since a detour through double would lose digits beyond 2^53:
// 9007199254740993 would come back as 9007199254740992. Other types are rounded, so 2.5 gives 2
// and 3.5 gives 4.
int64_t Json::ToInt64(Object* value)
{
    if (value != nullptr && value->klass == SystemClass("Int64"))
        return UnboxAs<int64_t>(value);
    const double d = ToDouble(value);
    const double rounded = std::nearbyint(d); // half to even under the default rounding mode
    // The upper bound is exclusive because 2^63 exists as a double but not as an Int64. The
    // condition is negated as a whole so that NaN, which fails every comparison, raises as well;
    // it must be tested before the cast, which is undefined outside the range.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
        Raise("OverflowException", "Value was either too large or too small for an Int64.");
    return int64_t(rounded);
}

// Rounding happens in ToInt64, before the range test, so 2147483647.5 rounds to 2147483648 and
// raises.
int32_t Json::ToInt32(Object* value)
{
    const int64_t wide = ToInt64(value);
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
        Raise("OverflowException", "Value was either too large or too small for an Int32.");
    return int32_t(wide);
}

bool Json::ToBoolean(Object* value)
{
    if (value != nullptr && value->klass == SystemClass("Boolean"))
        return UnboxAs<bool>(value);
    // NaN differs from 0 and so counts as true, while -0.0 is false.
    return ToDouble(value) != 0.0;
}
} // namespace Game

// Registers the class with the managed runtime. Sealed together with abstract is how a static
// class appears in metadata, and the size is that of a bare Object because there are no instance
// fields. Of the methods above, only Deserialize and Serialize are registered here.
AMBREL_CLASSES(GameJson)
{
    using namespace ambrel;
    DefineClass(Game::kGameAssembly, Game::kGameNamespace, "Json", sizeof(ambrel::Object))
        .Flags(kTypePublic | kTypeSealed | kTypeAbstract)
        .Method<&Game::Json::Deserialize>("Deserialize")
        .Method<&Game::Json::Serialize>("Serialize");
}
