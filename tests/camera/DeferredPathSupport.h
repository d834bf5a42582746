#pragma once
// What the rendering paths name from the built Data folder, set up for a GLES
// camera test as the data builder writes it, and put back when it goes.
#include "Runtime/camera/QualitySettings.h"

#include <vector>

class GraphicsSettings;
class Object;
class ScriptMapper;
class Shader;

namespace camera_test
{
// The script mapper's "Hidden/BlitCopy", through which the deferred paths
// reach the screen, and the screen-space shadow collector.
class ScopedPathShaders
{
public:
    ScopedPathShaders();
    ~ScopedPathShaders();
    ScopedPathShaders(const ScopedPathShaders&) = delete;
    ScopedPathShaders& operator=(const ScopedPathShaders&) = delete;

private:
    Object* m_Saved = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    std::vector<Shader*> m_Shaders;
};

// Deferred shading and legacy deferred lighting switched on (the device
// leaves them off, and Standard keeps its G-buffer passes only while they
// are on), graphics settings naming the deferred lighting shaders, and one
// quality level.
class ScopedDeferredSettings
{
public:
    explicit ScopedDeferredSettings(const QualitySetting& level);
    ~ScopedDeferredSettings();
    ScopedDeferredSettings(const ScopedDeferredSettings&) = delete;
    ScopedDeferredSettings& operator=(const ScopedDeferredSettings&) = delete;

private:
    bool m_SavedDeferred = false, m_SavedLegacy = false;
    Object* m_SavedQuality = nullptr;
    QualitySettings* m_Quality = nullptr;
    Object* m_SavedGraphics = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
    std::vector<Shader*> m_Shaders;
};
} // namespace camera_test
