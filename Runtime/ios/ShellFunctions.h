#pragma once
// The functions the shell offers to engine code and plug-ins. The engine
// declares them here and calls them; the application shell implements them.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>

struct RenderSurfaceBase;
struct ShellWWWConnection;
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

// ---- rotation and displays ----------------------------------------------------------------
// The shell re-asks its root view controller for the supported orientations.
void ShellAttemptRotationToDeviceOrientation();
// The main screen's request goes to the engine's resolution request; other
// screens apply it after their next present.
void ShellSetDisplayRenderingResolution(void* screen, int width, int height);
void ShellDisplayRenderBuffers(void* screen, RenderSurfaceBase** color, RenderSurfaceBase** depth);
void ShellDisplaySize(void* screen, int* width, int* height);

// ---- web requests (the callbacks back are in WWWConnectionBridge.h) -----------------------
typedef std::map<std::string, std::string> ShellWWWHeaders;
ShellWWWConnection* ShellWWWStartGet(void* udata, const ShellWWWHeaders& headers, const char* url);
ShellWWWConnection* ShellWWWStartPost(void* udata, const ShellWWWHeaders& headers, const char* url, const void* body,
                                      int64_t length);
void ShellWWWDestroy(ShellWWWConnection* connection);
const uint8_t* ShellWWWGetData(ShellWWWConnection* connection);
unsigned ShellWWWGetDataLength(ShellWWWConnection* connection);
// Without credentials.
const char* ShellWWWGetURL(ShellWWWConnection* connection);
void ShellWWWAbort(ShellWWWConnection* connection);
// Delivers the callbacks that arrived so far now; false once the last has.
bool ShellWWWDeliverPending(ShellWWWConnection* connection);
// The most bytes the answer may hold, and whether they are kept; from the
// thread that started the request, before its data arrives.
void ShellWWWLimitResponse(ShellWWWConnection* connection, uint64_t maxBytes, bool keepBody);
