#pragma once
// The functions the shell offers to engine code and plug-ins. The engine
// declares them here and calls them; the application shell implements them.
// Main thread only.
#include <cstdint>
#include <string>

struct VeltoFrameStats;
namespace uikit
{
class UIView;
class UIViewController;
} // namespace uikit

// The rendering API the shell selected: a renderer code (2 and 3 OpenGL ES,
// 4 Metal), 0 when none could be made.
int VeltoSelectedRenderingAPI();

// ---- shell functions for engine code and plug-ins ------------------------------------------
void ShellNotifyGfxInited();
void ShellNotifyPresent(const VeltoFrameStats* stats);
void ShellNotifyFramerateChange(int32_t frameRate);
// The device's default resolution is requested when the engine's device is
// made (the main display's set-up follows with the display manager).
void ShellInitRendering();
// The engine's OpenGL ES context made when the API was chosen, and the main
// display's (null before the display's rendering is initialised).
void* ShellGetGLESContext();
void* ShellMainDisplayGLESContext();
uikit::UIViewController* ShellGetRootViewController();
uikit::UIView* ShellGetMainView();
// The orientation code of the main view's content (1 before its first
// layout).
int ShellGetContentOrientation();
void ShellPostNotification(const char* name);
// 1 video, 2 audio: 0 not determined, 1 authorized, 2 otherwise.
int ShellGetAuthorizationStatus(int mediaType);
void ShellFinishMoviePlayback();
[[noreturn]] void ShellCrash();
void ShellShowActivityIndicator(uikit::UIView* parent, int style);
void ShellHideActivityIndicator();
bool ShellIsActivityIndicatorShown();

// ---- the on-screen keyboard ---------------------------------------------------------------
// The keyboard type must be 0-7; a larger value is taken as 7 (the last entry
// of the type table).
void ShellKeyboardCreate(unsigned keyboardType, int autocorrection, bool multiline, bool secure, int alert,
                         const char* text, const char* placeholder);
void ShellKeyboardShow();
void ShellKeyboardHide();
void ShellKeyboardSetText(const char* text);
std::string ShellKeyboardGetText();
bool ShellKeyboardIsActive();
bool ShellKeyboardIsDone();
bool ShellKeyboardWasCanceled();
void ShellKeyboardSetInputHidden(bool hidden);
