// nlohmann-json stays in this file: the rest of the client sees managed
// values only.
#include "managed/analytics/AnalyticsJson.h"

#include "Platform/ambrel/New.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <utility>

namespace VeltoEngine::Analytics
{
namespace
{
using Json = nlohmann::ordered_json;

// The class library's classes by name, looked up once per name text: the
// client runs on the main thread only, and the call sites pass literals.
ambrel::Class* Corlib(const char* name)
{
    struct Entry
    {
        const char* name;
        ambrel::Class* klass;
    };
    static Entry entries[64];
    static size_t count = 0;
    for (size_t i = 0; i < count; ++i)
        if (entries[i].name == name)
            return entries[i].klass;
    ambrel::Class* klass = ambrel::FindClass(ambrel::GetCorlib(), "System", name);
    if (count < std::size(entries))
        entries[count++] = Entry{name, klass};
    return klass;
}

template <typename T> T UnboxAs(ambrel::Object* value)
{
    T out;
    std::memcpy(&out, ambrel::Unbox(value), sizeof(T));
    return out;
}

// A float as its shortest decimal text, so 0.1f is written as 0.1.
double FloatAsShortestDouble(float value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof(text) - 1, value).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

// The classes the writer tells apart, looked up once.
struct WriterClasses
{
    ambrel::Class* string = Corlib("String");
    ambrel::Class* boolean = Corlib("Boolean");
    ambrel::Class* int32 = Corlib("Int32");
    ambrel::Class* int64 = Corlib("Int64");
    ambrel::Class* int16 = Corlib("Int16");
    ambrel::Class* uint16 = Corlib("UInt16");
    ambrel::Class* uint32 = Corlib("UInt32");
    ambrel::Class* uint64 = Corlib("UInt64");
    ambrel::Class* byte = Corlib("Byte");
    ambrel::Class* sbyte = Corlib("SByte");
    ambrel::Class* character = Corlib("Char");
    ambrel::Class* single = Corlib("Single");
    ambrel::Class* dbl = Corlib("Double");
};

const WriterClasses& Classes()
{
    static const WriterClasses classes;
    return classes;
}

// Writes JSON text straight from the managed values, the library's own
// serializer writing the values whose form it owns (escaped texts, floating
// point): the same text as building the library's object and dumping it,
// without the object.
class TextWriter
{
public:
    explicit TextWriter(std::string& out)
        : m_Out(out),
          m_Serializer(nlohmann::detail::output_adapter<char>(out), ' ', Json::error_handler_t::replace)
    {
    }

    bool Value(ambrel::Object* value, int depth);
    void Text(const ambrel::String* text);
    template <typename T> void Whole(T value)
    {
        char digits[24];
        m_Out.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
    }
    void Number(double value) { m_Serializer.dump(Json(value), false, false, 0); }

private:
    bool Elements(ambrel::Array* array, int depth);
    bool Members(ambrel::Dictionary* dictionary, int depth);

    std::string& m_Out;
    nlohmann::detail::serializer<Json> m_Serializer;
};

void TextWriter::Text(const ambrel::String* text)
{
    // Printable ASCII without quote or backslash is written as it is; any
    // other text goes through the library's escaping (and its replacement
    // of what is not UTF-8).
    const char16_t* chars = text->Chars();
    bool plain = true;
    for (int32_t i = 0; i < text->length && plain; ++i)
        plain = chars[i] >= 0x20 && chars[i] < 0x7F && chars[i] != '"' && chars[i] != '\\';
    if (!plain)
    {
        m_Serializer.dump(Json(ambrel::StringToUTF8(text)), false, false, 0);
        return;
    }
    m_Out.push_back('"');
    for (int32_t i = 0; i < text->length; ++i)
        m_Out.push_back(static_cast<char>(chars[i]));
    m_Out.push_back('"');
}

bool TextWriter::Elements(ambrel::Array* array, int depth)
{
    ambrel::Class* element = array->klass->elementClass;
    m_Out.push_back('[');
    for (uintptr_t i = 0; i < array->length; ++i)
    {
        if (i > 0)
            m_Out.push_back(',');
        ambrel::Object* item = element != nullptr && element->valueType
                                   ? ambrel::Box(element, array->Data() + i * size_t(element->elementSize))
                                   : array->As<ambrel::Object*>()[i];
        if (!Value(item, depth + 1))
            return false;
    }
    m_Out.push_back(']');
    return true;
}

bool TextWriter::Members(ambrel::Dictionary* dictionary, int depth)
{
    m_Out.push_back('{');
    for (int32_t i = 0; i < ambrel::DictionaryCount(dictionary); ++i)
    {
        ambrel::Object* key = ambrel::DictionaryKeyAt(dictionary, i);
        if (key == nullptr || key->klass != Classes().string)
            return false;
        if (i > 0)
            m_Out.push_back(',');
        Text(static_cast<ambrel::String*>(key));
        m_Out.push_back(':');
        if (!Value(ambrel::DictionaryValueAt(dictionary, i), depth + 1))
            return false;
    }
    m_Out.push_back('}');
    return true;
}

bool TextWriter::Value(ambrel::Object* value, int depth)
{
    if (depth > kMaxJsonDepth)
        return false;
    if (value == nullptr)
    {
        m_Out.append("null");
        return true;
    }
    const WriterClasses& c = Classes();
    const ambrel::Class* klass = value->klass;
    if (klass == c.string)
        Text(static_cast<ambrel::String*>(value));
    else if (klass == c.boolean)
        m_Out.append(UnboxAs<bool>(value) ? "true" : "false");
    else if (klass == c.int32)
        Whole(UnboxAs<int32_t>(value));
    else if (klass == c.int64)
        Whole(UnboxAs<int64_t>(value));
    else if (klass == c.int16)
        Whole(UnboxAs<int16_t>(value));
    else if (klass == c.uint16)
        Whole(UnboxAs<uint16_t>(value));
    else if (klass == c.uint32)
        Whole(UnboxAs<uint32_t>(value));
    else if (klass == c.uint64)
        Whole(UnboxAs<uint64_t>(value));
    else if (klass == c.byte)
        Whole(unsigned(UnboxAs<uint8_t>(value)));
    else if (klass == c.sbyte)
        Whole(int(UnboxAs<int8_t>(value)));
    else if (klass == c.character)
        Text(ambrel::NewStringUTF16(static_cast<const char16_t*>(ambrel::Unbox(value)), 1));
    else if (klass == c.single)
        Number(FloatAsShortestDouble(UnboxAs<float>(value)));
    else if (klass == c.dbl)
        Number(UnboxAs<double>(value));
    else if (klass->name == "Dictionary`2")
        return Members(static_cast<ambrel::Dictionary*>(value), depth);
    else if (klass->name == "List`1")
    {
        auto* list = static_cast<ambrel::List*>(value);
        m_Out.push_back('[');
        for (int32_t i = 0; i < list->size; ++i)
        {
            if (i > 0)
                m_Out.push_back(',');
            if (!Value(ambrel::ListGet(list, i), depth + 1))
                return false;
        }
        m_Out.push_back(']');
    }
    else if (klass->elementClass != nullptr && !klass->enumType)
        return Elements(static_cast<ambrel::Array*>(value), depth);
    else
        return false;
    return true;
}

ambrel::Object* FromJson(const Json& json)
{
    switch (json.type())
    {
        case Json::value_t::object:
        {
            ambrel::Dictionary* dictionary = NewValueDictionary();
            for (auto it = json.begin(); it != json.end(); ++it)
                ambrel::DictionarySet(dictionary, ambrel::NewString(it.key().c_str()), FromJson(it.value()));
            return dictionary;
        }
        case Json::value_t::array:
        {
            ambrel::List* list = ambrel::NewList(ambrel::FindClass(ambrel::GetCorlib(), "System", "Object"));
            for (const Json& item : json)
                ambrel::ListAdd(list, FromJson(item));
            return list;
        }
        case Json::value_t::string:
            return ambrel::NewString(json.get_ref<const std::string&>().c_str());
        case Json::value_t::boolean:
            return BoxBool(json.get<bool>());
        case Json::value_t::number_integer:
            return BoxInt64(json.get<int64_t>());
        case Json::value_t::number_unsigned:
        {
            const uint64_t value = json.get<uint64_t>();
            return value <= uint64_t(INT64_MAX) ? BoxInt64(int64_t(value)) : BoxDouble(double(value));
        }
        case Json::value_t::number_float:
            return BoxDouble(json.get<double>());
        default:
            return nullptr;
    }
}
} // namespace

ambrel::Object* BoxInt32(int32_t value)
{
    return ambrel::Box(Corlib("Int32"), &value);
}

ambrel::Object* BoxInt64(int64_t value)
{
    return ambrel::Box(Corlib("Int64"), &value);
}

ambrel::Object* BoxBool(bool value)
{
    return ambrel::Box(Corlib("Boolean"), &value);
}

ambrel::Object* BoxDouble(double value)
{
    return ambrel::Box(Corlib("Double"), &value);
}

ambrel::Dictionary* NewValueDictionary()
{
    return ambrel::NewDictionary(Corlib("String"), Corlib("Object"));
}

ambrel::String* FixedText(const char* literal)
{
    // Kept alive by a handle each: texts are immutable, so one string serves
    // every record.
    static std::unordered_map<const char*, uint32_t> handles;
    auto [it, added] = handles.try_emplace(literal, 0u);
    if (added)
        it->second = ambrel::GCHandleNew(ambrel::NewString(literal), ambrel::kGCHandleNormal);
    return static_cast<ambrel::String*>(ambrel::GCHandleGetTarget(it->second));
}

bool IsBoxed(const ambrel::Object* value, const char* name)
{
    // The name first: it rules out most classes without the lookup.
    return value != nullptr && value->klass->name == name && value->klass == Corlib(name);
}

namespace
{
// The text buffers of the writer, reused call after call: the client writes
// on the main thread, one text at a time.
struct WriterBuffers
{
    std::string text;
    std::u16string wide;
    TextWriter writer{text};
};

WriterBuffers& Buffers()
{
    thread_local WriterBuffers buffers;
    buffers.text.clear();
    return buffers;
}

// The managed string of a written text; a text of ASCII only (the usual
// record) is widened without decoding.
ambrel::String* ToManaged(WriterBuffers& buffers)
{
    const std::string& text = buffers.text;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return ambrel::NewString(text.data(), text.size());
    buffers.wide.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        buffers.wide[i] = static_cast<char16_t>(text[i]);
    return ambrel::NewStringUTF16(buffers.wide.data(), buffers.wide.size());
}
} // namespace

ambrel::String* WriteJson(ambrel::Object* value)
{
    WriterBuffers& buffers = Buffers();
    if (!buffers.writer.Value(value, 0))
        return nullptr;
    return ToManaged(buffers);
}

namespace
{
// A record's head: its type and time, the object left open.
bool WriteRecordHead(WriterBuffers& buffers, const char* typeKey, ambrel::String* type, const char* timeKey,
                     int64_t time)
{
    std::string& text = buffers.text;
    text.append("{\"").append(typeKey).append("\":");
    if (!buffers.writer.Value(type, 1))
        return false;
    text.append(",\"").append(timeKey).append("\":");
    buffers.writer.Whole(time);
    return true;
}

bool WriteRecord(WriterBuffers& buffers, const char* typeKey, ambrel::String* type, const char* timeKey, int64_t time,
                 ambrel::Dictionary* members)
{
    if (!WriteRecordHead(buffers, typeKey, type, timeKey, time))
        return false;
    std::string& text = buffers.text;
    if (members != nullptr && ambrel::DictionaryCount(members) > 0)
    {
        // The members' object without its opening brace.
        const size_t start = text.size();
        if (!buffers.writer.Value(members, 0))
            return false;
        text[start] = ',';
    }
    else
        text.push_back('}');
    return true;
}
} // namespace

ambrel::String* WriteRecordJson(const char* typeKey, ambrel::String* type, const char* timeKey, int64_t time,
                                ambrel::Dictionary* members)
{
    WriterBuffers& buffers = Buffers();
    return WriteRecord(buffers, typeKey, type, timeKey, time, members) ? ToManaged(buffers) : nullptr;
}

std::string_view WriteRecordText(const char* typeKey, ambrel::String* type, const char* timeKey, int64_t time,
                                 ambrel::Dictionary* members)
{
    WriterBuffers& buffers = Buffers();
    return WriteRecord(buffers, typeKey, type, timeKey, time, members) ? std::string_view(buffers.text)
                                                                       : std::string_view();
}

std::string_view WriteRecordText(const char* typeKey, ambrel::String* type, const char* timeKey, int64_t time,
                                 const RecordMember* members, size_t count)
{
    WriterBuffers& buffers = Buffers();
    if (!WriteRecordHead(buffers, typeKey, type, timeKey, time))
        return {};
    std::string& text = buffers.text;
    for (size_t i = 0; i < count; ++i)
    {
        text.append(",\"").append(members[i].key).append("\":");
        if (!buffers.writer.Value(members[i].value, 1))
            return {};
    }
    text.push_back('}');
    return text;
}

ValueKind KindOf(const ambrel::Object* value)
{
    if (value == nullptr)
        return ValueKind::Other;
    const WriterClasses& c = Classes();
    const ambrel::Class* klass = value->klass;
    const std::pair<const ambrel::Class*, ValueKind> kinds[] = {
        {c.string, ValueKind::String}, {c.int32, ValueKind::Int32},   {c.single, ValueKind::Single},
        {c.dbl, ValueKind::Double},    {c.int64, ValueKind::Int64},   {c.boolean, ValueKind::Boolean},
        {c.character, ValueKind::Char}, {c.sbyte, ValueKind::SByte},  {c.byte, ValueKind::Byte},
        {c.int16, ValueKind::Int16},   {c.uint16, ValueKind::UInt16}, {c.uint32, ValueKind::UInt32},
        {c.uint64, ValueKind::UInt64},
    };
    for (const auto& [known, kind] : kinds)
        if (klass == known)
            return kind;
    return ValueKind::Other;
}

namespace
{
// Whether the text nests arrays and objects at most kMaxJsonDepth deep,
// counted outside strings: the reader builds values recursively, so deeper
// text is refused before it is parsed.
bool NestsWithinLimit(const std::string& text)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > kMaxJsonDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}
} // namespace

bool TryReadJson(ambrel::String* text, ambrel::Object** result)
{
    *result = nullptr;
    if (text == nullptr)
        return false;
    const std::string utf8 = ambrel::StringToUTF8(text);
    if (!NestsWithinLimit(utf8))
        return false;
    const Json json = Json::parse(utf8, nullptr, false);
    if (json.is_discarded())
        return false;
    *result = FromJson(json);
    return true;
}
} // namespace VeltoEngine::Analytics
