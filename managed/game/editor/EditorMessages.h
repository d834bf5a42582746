#pragma once
// The messages an editor object broadcasts to itself and its descendants when
// it becomes selected or deselected; the editing parts of a level piece show
// and hide their markers on them.
namespace Game
{
constexpr const char* kEditorSelectedMessage = "OnEditorSelected";
constexpr const char* kEditorDeselectedMessage = "OnEditorDeselected";
} // namespace Game
