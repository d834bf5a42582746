#pragma once
// The OpenGL ES context glue the GLES device calls: the engine's context
// from the shell, the main display's context made current, present
// statistics. Installed by the platform layer's registration.
void InstallGLESContextGlue();

bool InitEngineGLESContext(int esVersion);
bool MakeEngineGLESContextCurrent();
void ClearCurrentGLESContext();
void* GetCurrentGLESContext();
void* GetSharedGLESContext();
// Always "not lost": contexts here are never taken away.
bool CheckGLESContextLost(bool* lost);
