#pragma once
// The immediate-mode GUI sample: a camera that only clears and a game object
// whose script (managed/game/IMGUISampleScripts.h) draws a debug window from
// OnGUI. Written only when the build options ask for it; every other camera
// and light is then switched off.
#include "tools/databuild/DataBuilder.h"
#include "tools/databuild/SampleContent.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace databuild
{
struct IMGUIContent : SampleContent
{
    std::vector<Velto::GameObject*> scripted;
};

IMGUIContent AddIMGUIContent(SerializedFileWriter& writer, int64_t& pathID, size_t& objectCount, bool enabled);
void AppendIMGUIScripts(const IMGUIContent& content, std::vector<ScriptComponentEntry>& scripts);
} // namespace databuild
