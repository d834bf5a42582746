/*
 * Shows a debug window with a button, slider, scroll list and toggle in immediate mode: the
 * controls are run through again for each GUI event, and their state lives in the panel's fields.
 * OnGUI opens the window and counts paint events; DoWindow runs the controls, stores what they
 * return and logs a line when something changed. Controls must be asked for in the same order on
 * every event, or layout and control IDs no longer match.
 */
#include "managed/game/IMGUISampleScripts.h"

#include "Platform/ambrel/New.h"
#include "Platform/ambrel/Strings.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/imgui/GUIControls.h"
#include "managed/engine-api/imgui/GUIEvent.h"

#include <string>

namespace sample
{
namespace
{
using namespace VeltoEngine;

// The hints differ so that the slider and the toggle are told apart when control IDs are handed
// out, and they must stay the same from event to event.
constexpr int32_t kSliderHint = 0x51d3f00d;
constexpr int32_t kToggleHint = 0x7066e1e5;

std::string Number(float v)
{
    // Two decimals, so 3.14159 is logged as 3.14.
    return ambrel::FormatSingle(v, "F2");
}

const ambrel::Method* WindowMethod()
{
    static const ambrel::Method* m = nullptr;
    // Finds the method by the name registered at the end of the file; renaming it there alone
    // would leave this null. A found method is kept, so the search is not repeated.
    if (m == nullptr)
        for (const ambrel::Method* candidate : ambrel::ClassOf<IMGUIDebugPanel>()->methods)
            if (candidate->name == "DoWindow")
                m = candidate;
    return m;
}

void LogRect(const char* what, Rect r)
{
    Debug::Internal_Log(3,
                        ambrel::Concat("imgui-rect: ", what, " ", Number(r.x), " ", Number(r.y), " ", Number(r.width),
                                       " ", Number(r.height)),
                        nullptr);
}

// A toggle made of the public pieces: a control ID, the hot control and the
// style's "on" look.
bool Toggle(Rect r, bool on, String* text, GUIStyle* style)
{
    // Asked for on every event, before the switch, so that the press, the release and the paint
    // all see the same ID.
    const int32_t id = GUIUtility::GetControlID(kToggleHint, FocusType::Native, r);
    Event* e = Event::get_current();
    switch (e->GetTypeForControl(id))
    {
    case EventType::PointerDown:
        if (r.Contains(e->get_mousePosition()))
        {
            // Being hot ties the coming release to this toggle, even if the pointer has left its
            // rectangle by then.
            GUIUtility::set_hotControl(id);
            e->Use();
        }
        break;
    case EventType::PointerUp:
        if (GUIUtility::get_hotControl() == id)
        {
            GUIUtility::set_hotControl(0);
            e->Use();
            // A press that is released outside still gives up the hot control and uses the event,
            // but leaves the value as it was.
            if (r.Contains(e->get_mousePosition()))
                on = !on;
        }
        break;
    case EventType::Paint:
        style->Draw(r, GUIContent::Temp(text), id, on);
        break;
    default:
        break;
    }
    return on;
}
} // namespace

void IMGUIDebugPanel::Awake()
{
    windowRect = Rect{40, 80, 420, 560};
}

void IMGUIDebugPanel::OnGUI()
{
    auto* contents = static_cast<GUIWindowFunction*>(
        ambrel::NewDelegate(ambrel::ClassOf<GUIWindowFunction>(), this, WindowMethod()));
    // The returned rectangle is kept for the next event; otherwise a moved window would jump back.
    windowRect = GUIAutoLayout::Window(1, windowRect, contents, ambrel::NewString("Debug menu"), nullptr);
    // OnGUI also runs for layout and input events, so only paints are counted. DoWindow needs the
    // count to be exactly 1 once, to log the rectangles a single time.
    if (Event::get_current()->get_type() == EventType::Paint)
        ++repaints;
}

void IMGUIDebugPanel::DoWindow(int32_t)
{
    const int32_t before = clicks;
    const float sliderBefore = sliderValue;
    const bool toggleBefore = toggleOn;
    const Vector2 scrollBefore = scroll;
    GUISkin* skin = GUI::get_skin();
    // The script's own OnGUI has counted this repaint already.
    const bool first = repaints == 1 && Event::get_current()->get_type() == EventType::Paint;

    if (GUIAutoLayout::Button(ambrel::NewString("Press me"), nullptr))
        ++clicks;
    GUIStyle* track = skin->get_horizontalSlider();
    const Rect sliderRect = GUILayoutUtility::GetRect(GUIContent::none(), track, nullptr);
    sliderValue = GUI::Slider(sliderRect, sliderValue, 0, 0, 10, track, skin->get_horizontalSliderThumb(), true,
                              GUIUtility::GetControlID(kSliderHint, FocusType::NonFocusable, sliderRect));
    GUIAutoLayout::Label(ambrel::Concat("Value ", Number(sliderValue)), nullptr);
    // The twelve labels scroll inside a view 200 high. The new offset must be stored, and the view
    // closed by EndScrollView before the toggle is laid out.
    scroll = GUIAutoLayout::BeginScrollView(scroll, GUIAutoLayout::Requests(GUIAutoLayout::Height(200)));
    for (int i = 1; i <= 12; ++i)
        GUIAutoLayout::Label(ambrel::Concat("Item ", i), nullptr);
    GUIAutoLayout::EndScrollView();
    String* toggleText = ambrel::NewString("Enabled");
    const Rect toggleRect = GUILayoutUtility::GetRect(GUIContent::Temp(toggleText), skin->get_toggle(), nullptr);
    toggleOn = Toggle(toggleRect, toggleOn, toggleText, skin->get_toggle());

    if (first)
    {
        LogRect("window", windowRect);
        LogRect("slider", sliderRect);
        LogRect("toggle", toggleRect);
    }
    // Exact float comparison is enough, as a control that was not touched hands back the value it
    // was given.
    if (clicks != before || sliderValue != sliderBefore || toggleOn != toggleBefore || scroll.x != scrollBefore.x ||
        scroll.y != scrollBefore.y)
        Report();
}

void IMGUIDebugPanel::Report()
{
    Debug::Internal_Log(3,
                        ambrel::Concat("imgui-sample: clicks=", clicks, " slider=", Number(sliderValue),
                                       " toggle=", toggleOn ? "on" : "off", " scroll=", Number(scroll.y)),
                        nullptr);
}
} // namespace sample

AMBREL_CLASSES(IMGUISampleScripts)
{
    using namespace ambrel;
    using sample::IMGUIDebugPanel;
    // The paint count is not serialized, so it is not saved with the panel's other fields.
    DefineClass<IMGUIDebugPanel>(sample::kSampleAssembly, sample::kSampleNamespace, "IMGUIDebugPanel")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("windowRect", &IMGUIDebugPanel::windowRect)
        .Field("clicks", &IMGUIDebugPanel::clicks)
        .Field("sliderValue", &IMGUIDebugPanel::sliderValue)
        .Field("toggleOn", &IMGUIDebugPanel::toggleOn)
        .Field("scroll", &IMGUIDebugPanel::scroll)
        .Field("repaints", &IMGUIDebugPanel::repaints, kFieldPrivate | kFieldNotSerialized)
        .Method<&IMGUIDebugPanel::DoWindow>("DoWindow");
}
