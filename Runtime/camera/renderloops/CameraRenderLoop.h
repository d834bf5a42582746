#pragma once
// Makes and frees a camera's render loop. Apart from RenderLoop.h, whose
// sources include the camera's header: the camera's own unit reaches its
// loop through these two only. Defined in RenderLoop.cpp; main thread.
class Camera;
class RenderLoop;

RenderLoop* NewCameraRenderLoop(Camera& camera);
void DeleteCameraRenderLoop(RenderLoop* loop);
