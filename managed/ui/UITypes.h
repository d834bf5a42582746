#pragma once
// The managed names of the UI's classes that other UI headers refer to
// before their own header is included. A signature that names one needs
// the class's own header where it is registered.
#include "Platform/ambrel/ClassBuilder.h"

namespace VeltoEngine::UI
{
struct EventSystem;
struct InputModuleBase;
struct RaycasterBase;
struct UIEventData;
struct NavigationEventData;
struct PointerEventRecord;
struct Selectable;
} // namespace VeltoEngine::UI

AMBREL_MANAGED_NAME(VeltoEngine::UI::EventSystem, "VeltoEngine.UI", "EventSystem")
AMBREL_MANAGED_NAME(VeltoEngine::UI::InputModuleBase, "VeltoEngine.UI", "InputModuleBase")
AMBREL_MANAGED_NAME(VeltoEngine::UI::RaycasterBase, "VeltoEngine.UI", "RaycasterBase")
AMBREL_MANAGED_NAME(VeltoEngine::UI::UIEventData, "VeltoEngine.UI", "UIEventData")
AMBREL_MANAGED_NAME(VeltoEngine::UI::NavigationEventData, "VeltoEngine.UI", "NavigationEventData")
AMBREL_MANAGED_NAME(VeltoEngine::UI::PointerEventRecord, "VeltoEngine.UI", "PointerEventRecord")
AMBREL_MANAGED_NAME(VeltoEngine::UI::Selectable, "VeltoEngine.UI", "Selectable")
