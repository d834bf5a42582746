#pragma once
// The GUI clip stack inside the GUIState: pushed rectangles with scroll and
// render offsets, the event's mouse brought into the top's local
// coordinates, and on a repaint the device's projection and clip-texture
// matrix that clip drawing to the top rectangle.
#include "Runtime/IMGUI/GUIState.h"

class Texture2D;

void GUIClipBegin(GUIState& state);
// Pops the root with the balance check and restores the event's mouse.
void GUIClipEnd(GUIState& state);
// After a managed exception: empties the stack without checks.
void GUIClipReset(GUIState& state);
void GUIClipPush(GUIState& state, const Rectf& rect, const Vector2f& scrollOffset, const Vector2f& renderOffset,
                 bool resetOffset);
void GUIClipPop(GUIState& state);
void GUIClipSetMatrix(GUIState& state, const Matrix4x4f& matrix);
void GUIClipApplyTop(GUIState& state);

// The projective transform of a point by a matrix.
Vector2f GUIClipTransformPoint(const Matrix4x4f& m, const Vector2f& p);
// The clip-texture matrix that maps a visible rect onto the inner texels.
Matrix4x4f GUIClipTextureMatrix(const Rectf& visible);
// Sets the device's "_GUIClipTextureMatrix" (a no-op without a device).
void SetGUIClipTextureMatrix(const Rectf& visible);

// The 16 x 16 clip texture ("VeltoGUIClip"), made once and set as the global
// "_GUIClipTexture"; null without the textures subsystem.
Texture2D* GetGUIClipTexture();
