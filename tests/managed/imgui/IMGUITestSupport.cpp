#include "tests/managed/imgui/IMGUITestSupport.h"

#include "Platform/ambrel/New.h"
#include "Runtime/camera/ScreenManager.h"
#include "Runtime/ios/ScreenManagerIPhone.h"

namespace imguitest
{
namespace
{
VE::GUISkin* gSkin = nullptr; // a C++ global is a root
} // namespace

std::vector<std::string>& Seen()
{
    static std::vector<std::string> seen;
    return seen;
}

VE::GUISkin* TestSkin()
{
    if (gSkin == nullptr)
    {
        gSkin = VE::ScriptableObject::CreateInstance<VE::GUISkin>();
        gSkin->BuildStyleTable();
        // Fixed sizes, so that layout does not hang on text.
        for (int i = 0; i < VE::kGUISkinStyleCount; ++i)
        {
            auto* native = static_cast<::GUIStyle*>(gSkin->m_Styles[i]->m_Ptr);
            native->m_FixedHeight = 20.0f;
        }
        static_cast<::GUIStyle*>(gSkin->m_Styles[11]->m_Ptr)->m_FixedHeight = 10.0f;
        static_cast<::GUIStyle*>(gSkin->m_Styles[15]->m_Ptr)->m_FixedWidth = 10.0f;
        static_cast<::GUIStyle*>(gSkin->m_Styles[15]->m_Ptr)->m_FixedHeight = 0.0f;
    }
    return gSkin;
}

void GUIWorld::SetUp()
{
    InitializeScreenManager();
    SetRenderingSizeFromSurface(640, 960);
    CreateIMGUIModule();
    GetGUIEventManager().Clear();
    Seen().clear();
}

void GUIWorld::TearDown()
{
    GetGUIEventManager().Clear();
    DestroyIMGUIModule();
}

EventData GUIWorld::Pointer(int64_t type, float x, float y, int button)
{
    EventData e;
    e.type = type;
    e.mousePositionX = x;
    e.mousePositionY = y;
    e.button = button;
    return e;
}

void GUIWorld::Frame()
{
    GetGUIManagerPtr()->ProcessInputEvents();
    GetGUIManagerPtr()->RepaintAll();
    GetGUIEventManager().Clear();
}

void Recorder::OnGUI()
{
    VE::GUI::set_skin(TestSkin());
    Seen().push_back(std::to_string(static_cast<int32_t>(VE::Event::get_current()->get_type())));
}
} // namespace imguitest

AMBREL_REGISTER(IMGUITestSupportClasses)
{
    ambrel::DefineClass<imguitest::Recorder>(uitest::kTestAssembly, "Tests", "GUIRecorder")
        .Parent("VeltoEngine", "MonoBehaviour");
}

// The GUI's shared records (the empty and error styles, the master event,
// the layout caches' groups) belong to managed objects that live as long as
// the process, which the leak checker does not see through the collected
// heap; every other allocation is still checked.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:GUIStyle_Init\nleak:RectOffset_Init\nleak:Event_Init\n";
}
