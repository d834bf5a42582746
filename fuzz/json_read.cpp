// Reads arbitrary bytes as the game's JSON text (as UTF-8, or as raw UTF-16
// units): damaged progress, counters and level files from any folder. A read
// either gives a graph or leaves as a managed exception (nesting too deep, a
// bad escape, a number out of range); nothing crashes or runs out of stack.
// A graph that was read writes to text that reads back to the same text.
#include "Platform/ambrel/ClassLibrary.h"
#include "fuzz/ManagedFuzzSupport.h"
#include "managed/game/services/Json.h"

#include <cstdint>
#include <string>

namespace
{
bool Start()
{
    return managedfuzz::StartManagedRuntime("velto-fuzz-json");
}

std::u16string Units(const ambrel::String* s)
{
    return std::u16string(s->Chars(), size_t(s->length));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!Start())
        __builtin_trap();
    if (size == 0)
        return 0;
    ambrel::String* text = nullptr;
    if (data[0] & 1)
    {
        std::u16string units;
        for (size_t i = 1; i + 1 < size; i += 2)
            units.push_back(char16_t(data[i] | (data[i + 1] << 8)));
        text = ambrel::NewStringUTF16(units.data(), units.size());
    }
    else
        text = ambrel::NewString(reinterpret_cast<const char*>(data + 1), size - 1);
    try
    {
        ambrel::Object* value = Game::Json::Deserialize(text);
        ambrel::String* written = Game::Json::Serialize(value);
        ambrel::String* again = Game::Json::Serialize(Game::Json::Deserialize(written));
        if (Units(written) != Units(again))
            __builtin_trap();
    }
    catch (const ambrel::ManagedException&)
    {
    }
    return 0;
}
