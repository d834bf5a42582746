// VeltoEngine.Screen and QualitySettings: the screen manager's resolution,
// size, density and sleep time-out, and the active colour space.
#include "Runtime/Mono/ScriptingBinding.h"
#include "Runtime/bindings/ScriptingBindingsRegistration.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/player/PlayerSettings.h"

namespace
{
// Before the screen manager exists (start-up, tools) there is no screen: the
// getters answer 0 and requests are dropped.
void Screen_CUSTOM_SetResolution(int32_t width, int32_t height, ScriptingBool fullscreen, int32_t refreshRate)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->RequestResolution(width, height, fullscreen != 0 ? 1 : 0, refreshRate);
}
int32_t Screen_Get_Custom_PropWidth()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetWidth() : 0;
}
int32_t Screen_Get_Custom_PropHeight()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetHeight() : 0;
}
float Screen_Get_Custom_PropDpi()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen ? screen->GetDPI() : 0.0f;
}
void Screen_Set_Custom_PropSleepTimeout(int32_t value)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetSleepTimeout(value);
}

// Gamma (0) before the player settings are loaded.
int32_t QualitySettings_Get_Custom_PropActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->GetActiveColorSpace() : 0;
}
} // namespace

void RegisterScreenBindings()
{
    static const InternalCallEntry kCalls[] = {
        {"VeltoEngine.Screen::SetResolution", &Screen_CUSTOM_SetResolution},
        {"VeltoEngine.Screen::get_width", &Screen_Get_Custom_PropWidth},
        {"VeltoEngine.Screen::get_height", &Screen_Get_Custom_PropHeight},
        {"VeltoEngine.Screen::get_dpi", &Screen_Get_Custom_PropDpi},
        {"VeltoEngine.Screen::set_sleepTimeout", &Screen_Set_Custom_PropSleepTimeout},
        {"VeltoEngine.QualitySettings::get_activeColorSpace", &QualitySettings_Get_Custom_PropActiveColorSpace},
    };
    AddInternalCallTable(kCalls, sizeof(kCalls) / sizeof(kCalls[0]));
}
