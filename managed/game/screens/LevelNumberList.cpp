/*
 * Builds one button for each level number from 1 to count and turns a click into a scene change.
 * Each button's click runs Invoke on its own LevelNumberChoice, which hands its number to
 * LevelNumberList::Choose. Choose writes it to the static LevelChoiceCarrier::Index and loads the
 * game scene. A carrier must be in the scene when Start runs, because Start looks it up once and
 * Choose raises an exception without it.
 */
#include "managed/game/screens/LevelNumberList.h"

#include "managed/engine-api/Screen.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/ui/Button.h"
#include "managed/ui/Text.h"

namespace Game
{
using namespace VeltoEngine;

int32_t LevelChoiceCarrier::Index = LevelChoiceCarrier::kNoChoice;
LevelNumberList* LevelNumberList::Instance = nullptr;

void LevelChoiceCarrier::Awake()
{
    Index = kNoChoice;
    EngineObject::DontDestroyOnLoad(get_gameObject());
}

// The first live list takes Instance and any further one destroys its own object. The sleep
// setting is applied in both cases, since it comes before the check.
void LevelNumberList::Awake()
{
    Screen::set_sleepTimeout(kSystemSleepSetting);
    // A list destroyed with its scene no longer counts.
    if (!ambrel::IsAlive(Instance))
        Instance = this;
    else
        EngineObject::Destroy(get_gameObject());
}

void LevelNumberList::Start()
{
    carrier = FindObjectOfType<LevelChoiceCarrier>();
    // Raised before anything is made; instantiating a destroyed prefab would raise another exception.
    if (!ambrel::IsAlive(buttonPrefab))
        RaiseNullReference();
    // Looked up once and shared by the delegates of all buttons; only their target differs.
    static const ambrel::Method* const invoke =
        ambrel::DeclaredMethod(ManagedClassOf<LevelNumberChoice>(), "Invoke", 0);
    // Numbers start at 1, so a count of 3 makes buttons 1, 2 and 3, and a count of 0 makes none.
    for (int32_t i = 1; i <= count; ++i)
    {
        auto* button = static_cast<GameObject*>(EngineObject::Instantiate(buttonPrefab));
        button->get_transform()->SetParent(get_transform());
        Ref<UI::Text> label = button->get_transform()->GetChild(0)->GetComponent<UI::Text>();
        label->set_text(ambrel::Concat(i));
        // The click passes no argument, so the number has to travel in the delegate's target, one
        // object per button.
        auto* choice = New<LevelNumberChoice>();
        choice->list = this;
        choice->number = i;
        Ref<UI::Button> click = button->GetComponent<UI::Button>();
        click->get_onClick()->AddListener(static_cast<Events::EventAction*>(
            ambrel::NewDelegate(ManagedClassOf<Events::EventAction>(), choice, invoke)));
    }
}

void LevelNumberList::Choose(int32_t number)
{
    // Without a live carrier the choice would be lost with this scene.
    if (!carrier)
        RaiseNullReference();
    // Stored before the load, so the number is already in place when the next scene starts.
    LevelChoiceCarrier::Index = number;
    SceneLoader::Load(ambrel::NewString(SceneNames::kGame));
}

void LevelNumberChoice::Invoke()
{
    list->Choose(number);
}
} // namespace Game

AMBREL_CLASSES(GameLevelNumberList)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<LevelChoiceCarrier>(kGameAssembly, kGameNamespace, "LevelChoiceCarrier")
        .Parent("VeltoEngine", "MonoBehaviour")
        .StaticField("Index", &LevelChoiceCarrier::Index, kFieldPublic | kFieldStatic);
    DefineClass<LevelNumberList>(kGameAssembly, kGameNamespace, "LevelNumberList")
        .Parent("VeltoEngine", "MonoBehaviour")
        .StaticField("Instance", &LevelNumberList::Instance, kFieldPublic | kFieldStatic)
        .Field("carrier", &LevelNumberList::carrier, kFieldPrivate | kFieldNotSerialized)
        .Field("count", &LevelNumberList::count)
        .Field("buttonPrefab", &LevelNumberList::buttonPrefab)
        .Method<&LevelNumberList::Choose>("Choose");
    DefineClass<LevelNumberChoice>(kGameAssembly, kGameNamespace, "LevelNumberChoice")
        .Field("list", &LevelNumberChoice::list)
        .Field("number", &LevelNumberChoice::number)
        .Method<&LevelNumberChoice::Invoke>("Invoke");
}
