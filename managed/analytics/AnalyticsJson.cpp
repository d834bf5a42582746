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

bool ToJson(ambrel::Object* value, Json& out, int depth);

bool ElementsToJson(ambrel::Array* array, Json& out, int depth)
{
    out = Json::array();
    ambrel::Class* element = array->klass->elementClass;
    for (uintptr_t i = 0; i < array->length; ++i)
    {
        Json item;
        ambrel::Object* boxed = element != nullptr && element->valueType
                                    ? ambrel::Box(element, array->Data() + i * size_t(element->elementSize))
                                    : array->As<ambrel::Object*>()[i];
        if (!ToJson(boxed, item, depth + 1))
            return false;
        out.push_back(std::move(item));
    }
    return true;
}

bool ToJson(ambrel::Object* value, Json& out, int depth)
{
    if (depth > 64)
        return false;
    if (value == nullptr)
    {
        out = nullptr;
        return true;
    }
    const ambrel::Class* klass = value->klass;
    if (klass == Corlib("String"))
        out = ambrel::StringToUTF8(static_cast<ambrel::String*>(value));
    else if (klass == Corlib("Boolean"))
        out = UnboxAs<bool>(value);
    else if (klass == Corlib("Int32"))
        out = UnboxAs<int32_t>(value);
    else if (klass == Corlib("Int64"))
        out = UnboxAs<int64_t>(value);
    else if (klass == Corlib("Int16"))
        out = UnboxAs<int16_t>(value);
    else if (klass == Corlib("UInt16"))
        out = UnboxAs<uint16_t>(value);
    else if (klass == Corlib("UInt32"))
        out = UnboxAs<uint32_t>(value);
    else if (klass == Corlib("UInt64"))
        out = UnboxAs<uint64_t>(value);
    else if (klass == Corlib("Byte"))
        out = UnboxAs<uint8_t>(value);
    else if (klass == Corlib("SByte"))
        out = UnboxAs<int8_t>(value);
    else if (klass == Corlib("Char"))
        out = ambrel::StringToUTF8(ambrel::NewStringUTF16(static_cast<const char16_t*>(ambrel::Unbox(value)), 1));
    else if (klass == Corlib("Single"))
        out = FloatAsShortestDouble(UnboxAs<float>(value));
    else if (klass == Corlib("Double"))
        out = UnboxAs<double>(value);
    else if (klass->name == "Dictionary`2")
    {
        auto* dictionary = static_cast<ambrel::Dictionary*>(value);
        out = Json::object();
        for (int32_t i = 0; i < ambrel::DictionaryCount(dictionary); ++i)
        {
            ambrel::Object* key = ambrel::DictionaryKeyAt(dictionary, i);
            if (key == nullptr || key->klass != Corlib("String"))
                return false;
            Json item;
            if (!ToJson(ambrel::DictionaryValueAt(dictionary, i), item, depth + 1))
                return false;
            out[ambrel::StringToUTF8(static_cast<ambrel::String*>(key))] = std::move(item);
        }
    }
    else if (klass->name == "List`1")
    {
        auto* list = static_cast<ambrel::List*>(value);
        out = Json::array();
        for (int32_t i = 0; i < list->size; ++i)
        {
            Json item;
            if (!ToJson(ambrel::ListGet(list, i), item, depth + 1))
                return false;
            out.push_back(std::move(item));
        }
    }
    else if (klass->elementClass != nullptr && !klass->enumType)
        return ElementsToJson(static_cast<ambrel::Array*>(value), out, depth);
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

bool IsBoxed(const ambrel::Object* value, const char* name)
{
    return value != nullptr && value->klass == Corlib(name);
}

ambrel::String* WriteJson(ambrel::Object* value)
{
    Json json;
    if (!ToJson(value, json, 0))
        return nullptr;
    // Texts that are not UTF-8 are written with replacement characters.
    return ambrel::NewString(json.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
}

bool TryReadJson(ambrel::String* text, ambrel::Object** result)
{
    *result = nullptr;
    if (text == nullptr)
        return false;
    const Json json = Json::parse(ambrel::StringToUTF8(text), nullptr, false);
    if (json.is_discarded())
        return false;
    *result = FromJson(json);
    return true;
}
} // namespace VeltoEngine::Analytics
