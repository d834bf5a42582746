// VeltoEngine.Canvas, CanvasGroup and CanvasRenderer: the native side of
// their internal calls, registered in this order.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/Mono/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/Mono/bindings/UIVertexStreams.h"

void RegisterCanvasBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.CanvasRenderer::SplitUIVertexStreamsInternal", &CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal},
        {"VeltoEngine.CanvasRenderer::SplitIndiciesStreamsInternal", &CanvasRenderer_CUSTOM_SplitIndiciesStreamsInternal},
        {"VeltoEngine.CanvasRenderer::CreateUIVertexStreamInternal", &CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
