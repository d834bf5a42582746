// A model-based random test of the input modules: random presses, moves,
// releases and drags of the mouse and of several fingers over a small
// hierarchy, with targets disabled and destroyed between frames and inside
// handlers. It checks that no handler runs on a destroyed or disabled
// component, that every press of an object gets its release, every begun
// drag its end, that no exit comes without an enter, and, for the mouse,
// that every enter of the left button's record gets its exit.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/InputManager.h"
#include "managed/engine-api/Objects.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/StandaloneInputModule.h"
#include "managed/ui/TouchInputModule.h"
#include "tests/bindings/BindingTestSupport.h"
#include "tests/managed/ui/UITestClasses.h"

#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace modeltest
{
using namespace VeltoEngine::UI;
namespace VE = VeltoEngine;

// The left button's record is the one that hovers. The right and middle
// records copy its enter target each frame before its hover update, and a
// release over another object enters that object with their own record
// without a later exit; for them only exits without enters are faults.
constexpr int kLeftKey = -1;

struct Counts
{
    int enter = 0, exit = 0, down = 0, up = 0, begin = 0, end = 0;
};

// What the handlers saw, by (pointer key, game object instance ID).
struct Model
{
    std::map<std::pair<int, int>, Counts> counts;
    std::vector<std::string> violations;
    bool mouse = false; // the full enter and exit balance holds
    std::mt19937* random = nullptr;
    int chaosOneIn = 0;        // a handler disables or destroys one in this many calls; 0 never
    void (*chaos)() = nullptr; // what it then does
};
Model gModel;
struct Totals
{
    int handled = 0, chaosRuns = 0;
} gTotals;

struct ModelProbe : VE::MonoBehaviour
{
    Counts& Of(PointerEventRecord* r)
    {
        return gModel.counts[{r->get_pointerKey(), get_gameObject()->GetInstanceID()}];
    }
    bool Alive(const char* op)
    {
        if (!VE::EngineObject::op_Implicit(this) || !get_isActiveAndEnabled())
        {
            gModel.violations.push_back(std::string(op) + " ran on a destroyed or disabled handler");
            return false;
        }
        ++gTotals.handled;
        return true;
    }
    void Chaos()
    {
        if (gModel.chaosOneIn > 0 && (*gModel.random)() % gModel.chaosOneIn == 0)
            gModel.chaos();
    }
    std::string Where(PointerEventRecord* r)
    {
        return " on " + uitest::NameOf(get_gameObject()) + " #" + std::to_string(r->get_pointerKey());
    }
    void HandlePointerEnter(PointerEventRecord* r)
    {
        if (!Alive("enter"))
            return;
        Counts& c = Of(r);
        if (gModel.mouse && r->get_pointerKey() == kLeftKey && c.enter != c.exit)
            gModel.violations.push_back("a second enter" + Where(r));
        ++c.enter;
        Chaos();
    }
    void HandlePointerExit(PointerEventRecord* r)
    {
        if (!Alive("exit"))
            return;
        Counts& c = Of(r);
        if (c.exit >= c.enter)
            gModel.violations.push_back("an exit without an enter" + Where(r));
        ++c.exit;
        Chaos();
    }
    void HandlePointerDown(PointerEventRecord* r)
    {
        if (!Alive("down"))
            return;
        Counts& c = Of(r);
        if (c.down != c.up)
            gModel.violations.push_back("a second press" + Where(r));
        ++c.down;
        Chaos();
    }
    void HandlePointerUp(PointerEventRecord* r)
    {
        if (!Alive("up"))
            return;
        Counts& c = Of(r);
        if (c.up >= c.down)
            gModel.violations.push_back("a release without a press" + Where(r));
        ++c.up;
        Chaos();
    }
    void HandlePointerClick(PointerEventRecord*)
    {
        if (Alive("click"))
            Chaos();
    }
    void HandlePotentialDrag(PointerEventRecord*)
    {
        if (Alive("potential drag"))
            Chaos();
    }
    void HandleBeginDrag(PointerEventRecord* r)
    {
        if (!Alive("begin drag"))
            return;
        Counts& c = Of(r);
        if (c.begin != c.end)
            gModel.violations.push_back("a second drag" + Where(r));
        ++c.begin;
        Chaos();
    }
    void HandleDrag(PointerEventRecord* r)
    {
        if (!Alive("drag"))
            return;
        if (Of(r).begin == Of(r).end)
            gModel.violations.push_back("a drag outside begin and end" + Where(r));
        Chaos();
    }
    void HandleEndDrag(PointerEventRecord* r)
    {
        if (!Alive("end drag"))
            return;
        Counts& c = Of(r);
        if (c.end >= c.begin)
            gModel.violations.push_back("an end without a begin" + Where(r));
        ++c.end;
        Chaos();
    }
    void HandleDrop(PointerEventRecord*)
    {
        if (Alive("drop"))
            Chaos();
    }
};
// Buttons take presses and clicks; panels take drags and drops; both hover.
struct ModelButton : ModelProbe
{
};
struct ModelPanel : ModelProbe
{
};

// Ten-pixel zones across x: each hits one object of the table, or nothing.
struct ModelRaycaster : RaycasterBase
{
    std::vector<VE::GameObject*>* zones;
    void CastPointer(PointerEventRecord* record, ambrel::List* hits)
    {
        const int zone = static_cast<int>(record->get_pointerPosition().x / 10.0f);
        if (zones == nullptr || zone < 0 || zone >= static_cast<int>(zones->size()))
            return;
        VE::GameObject* go = (*zones)[static_cast<size_t>(zone)];
        if (go == nullptr || !VE::EngineObject::op_Implicit(go))
            return;
        uitest::AddHit(hits, go, this);
    }
    VE::Camera* get_raycastCamera() { return nullptr; }
};
} // namespace modeltest

AMBREL_MANAGED_NAME(modeltest::ModelProbe, "Tests", "ModelProbe")
AMBREL_MANAGED_NAME(modeltest::ModelButton, "Tests", "ModelButton")
AMBREL_MANAGED_NAME(modeltest::ModelPanel, "Tests", "ModelPanel")
AMBREL_MANAGED_NAME(modeltest::ModelRaycaster, "Tests", "ModelRaycaster")

AMBREL_REGISTER(UIInputModelTestClasses)
{
    using namespace ambrel;
    using namespace modeltest;
    const char* dll = uitest::kTestAssembly;
    const char* ui = "VeltoEngine.UI";
    constexpr uint16_t kVirtual = kMethodPublic | kMethodVirtual;
    DefineClass<ModelProbe>(dll, "Tests", "ModelProbe")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Method<&ModelProbe::HandlePointerEnter>("HandlePointerEnter", kVirtual)
        .Method<&ModelProbe::HandlePointerExit>("HandlePointerExit", kVirtual)
        .Method<&ModelProbe::HandlePointerDown>("HandlePointerDown", kVirtual)
        .Method<&ModelProbe::HandlePointerUp>("HandlePointerUp", kVirtual)
        .Method<&ModelProbe::HandlePointerClick>("HandlePointerClick", kVirtual)
        .Method<&ModelProbe::HandlePotentialDrag>("HandlePotentialDrag", kVirtual)
        .Method<&ModelProbe::HandleBeginDrag>("HandleBeginDrag", kVirtual)
        .Method<&ModelProbe::HandleDrag>("HandleDrag", kVirtual)
        .Method<&ModelProbe::HandleEndDrag>("HandleEndDrag", kVirtual)
        .Method<&ModelProbe::HandleDrop>("HandleDrop", kVirtual);
    DefineClass<ModelButton>(dll, "Tests", "ModelButton")
        .Parent("Tests", "ModelProbe")
        .Implements(ui, "IPointerEnterTarget")
        .Implements(ui, "IPointerExitTarget")
        .Implements(ui, "IPointerDownTarget")
        .Implements(ui, "IPointerUpTarget")
        .Implements(ui, "IPointerClickTarget");
    DefineClass<ModelPanel>(dll, "Tests", "ModelPanel")
        .Parent("Tests", "ModelProbe")
        .Implements(ui, "IPointerEnterTarget")
        .Implements(ui, "IPointerExitTarget")
        .Implements(ui, "IPotentialDragTarget")
        .Implements(ui, "IBeginDragTarget")
        .Implements(ui, "IDragTarget")
        .Implements(ui, "IEndDragTarget")
        .Implements(ui, "IDropTarget");
    DefineClass<ModelRaycaster>(dll, "Tests", "ModelRaycaster")
        .Parent(ui, "RaycasterBase")
        .Method<&ModelRaycaster::CastPointer>("CastPointer", kVirtual)
        .Method<&ModelRaycaster::get_raycastCamera>("get_raycastCamera", kVirtual);
}

namespace
{
using namespace uitest;
using namespace modeltest;

std::vector<VE::Touch>& Fingers()
{
    static std::vector<VE::Touch> fingers;
    return fingers;
}
int32_t FingerCount()
{
    return static_cast<int32_t>(Fingers().size());
}
VE::Touch FingerAt(int32_t i)
{
    return Fingers().at(static_cast<size_t>(i));
}

// A canvas with three panels of two buttons each; the zones hit buttons,
// panels and nothing. Objects disabled or destroyed are "tainted": what
// they receive after that is not balanced.
class InputModel
{
public:
    explicit InputModel(uint32_t seed) : random(seed)
    {
        input = ClearedInputManager();
        events = world.NewGameObject("Events");
        system = world.Add<EventSystem>(events);
        Add("Canvas", -1, false);
        for (int p = 0; p < 3; ++p)
        {
            const int panel = Add(("Panel" + std::to_string(p)).c_str(), 0, false);
            for (int b = 0; b < 2; ++b)
                Add(("Button" + std::to_string(p) + std::to_string(b)).c_str(), panel, true);
        }
        // Zone 0 and 10 hit nothing; the panels' own zones sit between
        // their buttons.
        zones = {nullptr,    objects[2], objects[1], objects[3], objects[5], objects[4],
                 objects[6], objects[8], objects[7], objects[9], nullptr};
        auto* raycaster = world.Add<ModelRaycaster>(world.NewGameObject("Raycaster"));
        raycaster->zones = &zones;
        gModel = Model{};
        gModel.random = &random;
        gCurrent = this;
        gModel.chaos = [] { gCurrent->Chaos(); };
    }
    ~InputModel()
    {
        gCurrent = nullptr;
        gModel = Model{};
        input->ResetInput();
    }

    int Add(const char* name, int parent, bool button)
    {
        VE::GameObject* go = world.NewGameObject(name, parent < 0 ? nullptr : objects[static_cast<size_t>(parent)]);
        ModelProbe* probe = button ? static_cast<ModelProbe*>(world.Add<ModelButton>(go))
                                   : static_cast<ModelProbe*>(world.Add<ModelPanel>(go));
        objects.push_back(go);
        probes.push_back(probe);
        parents.push_back(parent);
        ids.push_back(go->GetInstanceID());
        return static_cast<int>(objects.size()) - 1;
    }
    void Taint(int i)
    {
        tainted.insert(ids[static_cast<size_t>(i)]);
        for (size_t j = 0; j < parents.size(); ++j)
            if (parents[j] == i)
                Taint(static_cast<int>(j));
    }
    // Disables a probe or destroys an object (with its children) at random.
    void Chaos()
    {
        ++gTotals.chaosRuns;
        const int i = static_cast<int>(random() % objects.size());
        if (!VE::EngineObject::op_Implicit(objects[static_cast<size_t>(i)]))
            return;
        if (random() % 2 == 0)
        {
            if (VE::EngineObject::op_Implicit(probes[static_cast<size_t>(i)]))
                probes[static_cast<size_t>(i)]->set_enabled(false);
            tainted.insert(ids[static_cast<size_t>(i)]);
        }
        else
        {
            Taint(i);
            VE::EngineObject::DestroyImmediate(objects[static_cast<size_t>(i)]);
        }
    }
    float RandomX() { return static_cast<float>(random() % 110); }

    // The balance at the end, for every object never tainted.
    void CheckBalances()
    {
        for (const auto& [key, c] : gModel.counts)
        {
            if (tainted.count(key.second) != 0)
                continue;
            const std::string where = "object " + std::to_string(key.second) + " #" + std::to_string(key.first);
            if (gModel.mouse && key.first == kLeftKey)
            {
                EXPECT_EQ(c.enter, c.exit) << where;
            }
            EXPECT_EQ(c.down, c.up) << where;
            EXPECT_EQ(c.begin, c.end) << where;
        }
    }

    static InputModel* gCurrent;
    std::mt19937 random;
    InputManager* input = nullptr;
    UIWorld world;
    VE::GameObject* events = nullptr;
    EventSystem* system = nullptr;
    std::vector<VE::GameObject*> objects;
    std::vector<ModelProbe*> probes;
    std::vector<int> parents;
    std::vector<int32_t> ids;
    std::vector<VE::GameObject*> zones;
    std::set<int32_t> tainted;
};
InputModel* InputModel::gCurrent = nullptr;

constexpr uint32_t kSeeds = 40;
constexpr int kFrames = 150;

TEST(InputModel, TheMouseKeepsEveryEnterPressAndDragBalanced)
{
    gTotals = Totals{};
    for (uint32_t seed = 1; seed <= kSeeds; ++seed)
    {
        InputModel m(seed);
        auto* module = m.world.Add<StandaloneInputModule>(m.events);
        gModel.mouse = true;
        bool held[3] = {false, false, false};
        auto frame = [&]
        {
            module->ProcessMouse();
            m.input->InputEndFrame();
        };
        for (int f = 0; f < kFrames; ++f)
        {
            gModel.chaosOneIn = seed % 3 == 0 ? 0 : 25;
            const uint32_t roll = m.random() % 10;
            if (roll < 4)
                m.input->mousePositionX = m.RandomX();
            else if (roll < 6)
                m.input->mousePositionX += static_cast<float>(m.random() % 9) - 4.0f;
            for (int b = 0; b < 3; ++b)
                if (m.random() % 6 == 0)
                {
                    held[b] = !held[b];
                    m.input->SetKeyState(kMouseButtonKey + b, held[b]);
                }
            if (m.random() % 30 == 0)
                m.Chaos();
            frame();
        }
        gModel.chaosOneIn = 0;
        for (int b = 0; b < 3; ++b)
            m.input->SetKeyState(kMouseButtonKey + b, false);
        m.input->mousePositionX = 5.0f; // over nothing: every hover ends
        frame();
        frame();
        EXPECT_EQ(gModel.violations, std::vector<std::string>{}) << "seed " << seed;
        m.CheckBalances();
        if (HasFailure())
        {
            ADD_FAILURE() << "first failing seed " << seed;
            break;
        }
    }
    EXPECT_GT(gTotals.handled, 5000) << "the runs reach the handlers";
    EXPECT_GT(gTotals.chaosRuns, 100) << "and disable and destroy targets";
}

// The touch module sends a lifted finger's exit only to the first handler
// up from its enter target (its record, with the hover chain, is then
// dropped), so ancestors keep their enter: only exits without enters are
// faults here.
TEST(InputModel, FingersKeepEveryPressAndDragBalanced)
{
    static const TouchFeed feed{&FingerCount, &FingerAt};
    TouchInputModule::SetTouchFeed(&feed);
    gTotals = Totals{};
    for (uint32_t seed = 1; seed <= kSeeds; ++seed)
    {
        InputModel m(seed);
        auto* module = m.world.Add<TouchInputModule>(m.events);
        struct Finger
        {
            bool down = false;
            float x = 0.0f;
        } fingers[3];
        for (int f = 0; f <= kFrames; ++f)
        {
            const bool last = f == kFrames;
            gModel.chaosOneIn = last || seed % 3 == 0 ? 0 : 25;
            Fingers().clear();
            for (int i = 0; i < 3; ++i)
            {
                Finger& finger = fingers[i];
                VE::Touch t{};
                t.m_FingerId = i;
                const uint32_t roll = m.random() % 20;
                if (!finger.down)
                {
                    if (last || roll >= 6)
                        continue;
                    finger.x = m.RandomX();
                    // A tap begun and lifted between two frames is first seen ended.
                    t.m_Phase = roll == 0 ? VE::TouchPhase::Ended : VE::TouchPhase::Began;
                    finger.down = roll != 0;
                }
                else if (last || roll < 2)
                {
                    t.m_Phase = roll == 1 ? VE::TouchPhase::Canceled : VE::TouchPhase::Ended;
                    finger.down = false;
                }
                else if (roll < 10)
                {
                    finger.x += static_cast<float>(m.random() % 13) - 6.0f;
                    t.m_Phase = VE::TouchPhase::Moved;
                }
                else
                    t.m_Phase = VE::TouchPhase::Stationary;
                t.m_Position = VE::Vector2{finger.x, 10.0f};
                Fingers().push_back(t);
            }
            if (!last && m.random() % 30 == 0)
                m.Chaos();
            const std::string raised = bindingtest::ExceptionMessage([&] { module->ProcessTouches(); });
            ASSERT_EQ(raised, "") << "seed " << seed << ", frame " << f;
        }
        EXPECT_EQ(module->PointerTable()->size, 0) << "seed " << seed << ": every lifted finger's record is dropped";
        EXPECT_EQ(gModel.violations, std::vector<std::string>{}) << "seed " << seed;
        m.CheckBalances();
        if (HasFailure())
        {
            ADD_FAILURE() << "first failing seed " << seed;
            break;
        }
    }
    EXPECT_GT(gTotals.handled, 5000) << "the runs reach the handlers";
    EXPECT_GT(gTotals.chaosRuns, 100) << "and disable and destroy targets";
    TouchInputModule::SetTouchFeed(nullptr);
    Fingers().clear();
}
} // namespace
