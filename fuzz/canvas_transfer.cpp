// The stored forms of the canvas, canvas group and canvas renderer read from
// arbitrary bytes (seeded by the writer with the current form in both byte
// orders, with and without type trees, and older layouts): reading must fail
// cleanly or give an object whose load check leaves every value in range.
#include "Runtime/objects/BaseObject.h"
#include "Runtime/objects/ClassRegistry.h"
#include "Runtime/objects/serialize/SerializedFile.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/player/RegistrationLists.h"
#include "Runtime/ui/Canvas.h"
#include "Runtime/ui/CanvasGroup.h"
#include "Runtime/ui/CanvasRenderer.h"
#include "fuzz/driver/TransferRead.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
using transfer_read::Require;

void CheckRepaired(Object& object)
{
    object.CheckConsistency();
    if (UI::Canvas* canvas = dynamic_instanceid_cast<UI::Canvas>(&object))
    {
        Require(canvas->GetScaleFactor() >= UI::kMinCanvasScaleFactor);
        Require(canvas->IsRootCanvas() && canvas->GetChildren().empty());
        // Any stored mode and order is answered without reading past anything.
        (void)canvas->GetStoredRenderMode();
        (void)canvas->GetSortingOrder();
        (void)canvas->GetSortingLayerID();
        (void)canvas->GetPixelPerfect();
        canvas->SetScaleFactor(canvas->GetPlaneDistance());
        Require(canvas->GetScaleFactor() >= UI::kMinCanvasScaleFactor);
    }
    else if (UI::CanvasGroup* group = dynamic_instanceid_cast<UI::CanvasGroup>(&object))
    {
        Require(group->GetAlpha() >= 0.0f && group->GetAlpha() <= 1.0f);
    }
    else if (UI::CanvasRenderer* renderer = dynamic_instanceid_cast<UI::CanvasRenderer>(&object))
    {
        Require(renderer->GetSharedMeshData() == nullptr && renderer->GetAbsoluteDepth() == -1);
    }
}

bool IsCanvasClass(ClassID id)
{
    return id == kClassCanvas || id == kClassCanvasGroup || id == kClassCanvasRenderer;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    transfer_read::StartClassesOnce();
    transfer_read::ReadEachObject(data, size, 16, &IsCanvasClass, &CheckRepaired);
    return 0;
}
