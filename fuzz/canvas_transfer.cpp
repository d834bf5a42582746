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
#include "fuzz/driver/OwnedReader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    StartObjectModelClasses();
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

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
    Setup();
    SerializedFile* file = new SerializedFile();
    if (file->OpenFromReader(new OwnedReader(data, size), ResourceImageGroup(), 0, 0, -1) == 0)
    {
        int budget = 16;
        for (const SerializedObjectInfo& info : file->GetObjects())
        {
            if (budget-- == 0)
                break;
            if (!IsCanvasClass(info.classID))
                continue;
            Object* object = Object::Produce(info.classID, 0, kMemBaseObject, kCreateObjectDefault);
            if (object == nullptr)
                continue;
            if (file->ReadObject(info.pathID, 0, false, nullptr, nullptr, *object))
                CheckRepaired(*object);
            DestroySingleObject(object);
        }
    }
    file->Release();
    return 0;
}
