// The stored forms of the screen-space GUI elements (GUITexture and GUIText)
// read from arbitrary bytes: the first byte picks the class and the reader
// (native, swapped or type-checked against the current layout). The screen
// rectangle and texture scale the GUI layer computes from what was read must
// not fault, and what was read must write and read back.
#include "Runtime/camera/effects/GUIElements.h"
#include "Runtime/core/log/LogAssert.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/text/GUIText.h"
#include "fuzz/driver/TransferRead.h"

#include <algorithm>
#include <cstdint>

namespace
{
using transfer_read::Require;

template <class T> T* Read(int kind, const uint8_t* data, size_t size)
{
    T* object = NewObject<T>();
    object->Reset();
    transfer_read::ReadStoredForm(*object, kind, data, size);
    object->CheckConsistency();
    return object;
}

template <class T> dynamic_array<uint8_t> Written(T& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write(0, &sink);
    object.TransferBinaryWrite(write);
    write.CompleteWriting();
    return bytes;
}

// Written again and read into a fresh object: the same bytes come out.
template <class T> void RoundTrip(T& object)
{
    const dynamic_array<uint8_t> first = Written(object);
    T* again = NewObject<T>();
    again->Reset();
    transfer_read::ReadStoredForm(*again, 0, first.data(), first.size());
    const dynamic_array<uint8_t> second = Written(*again);
    Require(first.size() == second.size() && std::equal(first.begin(), first.end(), second.begin()));
    DestroySingleObject(again);
}

void UseElement(GUIElement& element)
{
    for (const Rectf& camera : {Rectf(0, 0, 640, 960), Rectf(0, 0, 0, 0), Rectf(-5, 3, 1, 1e9f)})
        element.GetScreenRect(camera);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        transfer_read::StartClassesOnce();
        // Damaged input is reported on every run; the console would dominate.
        SetConsoleHook([](int, const char*, va_list) { return 0; });
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    if ((data[0] / 3) % 2 == 0)
    {
        GUITexture* texture = Read<GUITexture>(kind, data + 1, size - 1);
        UseElement(*texture);
        float x = 0.0f, y = 0.0f;
        texture->GetTextureScale(x, y);
        RoundTrip(*texture);
        DestroySingleObject(texture);
    }
    else
    {
        GUIText* text = Read<GUIText>(kind, data + 1, size - 1);
        UseElement(*text);
        RoundTrip(*text);
        DestroySingleObject(text);
    }
    return 0;
}
