// The stored forms of the screen-space GUI elements (GUITexture and GUIText)
// read from arbitrary bytes: the first byte picks the class and the reader
// (native, swapped or type-checked against the current layout). The screen
// rectangle and texture scale the GUI layer computes from what was read must
// not fault, and what was read must write and read back.
#include "Runtime/camera/effects/GUIElements.h"
#include "core/log/LogAssert.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/text/GUIText.h"
#include "fuzz/driver/TransferRead.h"

#include <algorithm>
#include <cstdint>

namespace
{
using transfer_read::Require;

void UseElement(GUIElement& element)
{
    for (const Rectf& camera : {Rectf(0, 0, 640, 960), Rectf(0, 0, 0, 0), Rectf(-5, 3, 1, 1e9f)})
        element.GetScreenRect(camera);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartQuietlyOnce();
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    if ((data[0] / 3) % 2 == 0)
    {
        GUITexture* texture = transfer_read::ReadConsistent<GUITexture>(kind, data + 1, size - 1);
        UseElement(*texture);
        float x = 0.0f, y = 0.0f;
        texture->GetTextureScale(x, y);
        transfer_read::RoundTrip(*texture);
        DestroySingleObject(texture);
    }
    else
    {
        GUIText* text = transfer_read::ReadConsistent<GUIText>(kind, data + 1, size - 1);
        UseElement(*text);
        transfer_read::RoundTrip(*text);
        DestroySingleObject(text);
    }
    return 0;
}
