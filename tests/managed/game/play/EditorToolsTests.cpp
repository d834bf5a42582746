// The scene side of the level editor with 2D physics and scripted touches:
// what the editor picks at a point, the selection panel and its apply button,
// and the pointer forwarder, which picks the editor object under a touch on
// the background and hands it the drag, and steps aside while something is
// selected; the piece converter's commands on the spring and lip pieces of a
// scene.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/shaders/Material.h"
#include "managed/engine-api/Sprites.h"
#include "managed/game/editor/EditorTools.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/level/PieceFittings.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/ui/EventDispatch.h"
#include "tests/managed/game/play/BodyTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace editortest
{
namespace VE = VeltoEngine;

// One journal serves the whole process, in call order across all objects. It outlives a test, so
// SetUp empties it, and a test that plays a second scene clears it again in between.
std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Notes the drags it is handed and the editor's apply message.
struct DragNotes : VE::MonoBehaviour
{
    // Puts the object's name before the word, so a drag on the piece reads "Piece drag" and a
    // check covers both which object was reached and which handler ran.
    void Note(const char* what)
    {
        Journal().push_back(ambrel::StringToUTF8(get_gameObject()->get_name()) + " " + what);
    }
    void HandleBeginDrag(VE::UI::PointerEventRecord*) { Note("begin"); }
    void HandleDrag(VE::UI::PointerEventRecord*) { Note("drag"); }
    void HandleEndDrag(VE::UI::PointerEventRecord*) { Note("end"); }
    // Belongs to none of the drag interfaces. It is reached through the panel's apply button,
    // which has to get to this component on the selected object.
    void OnEditorApply() { Note("apply"); }
};
} // namespace editortest

AMBREL_MANAGED_NAME(editortest::DragNotes, "PlayTests", "DragNotes")

AMBREL_REGISTER(EditorToolsTestClasses)
{
    using namespace ambrel;
    using editortest::DragNotes;
    // The three drag handlers fulfil interface methods and are registered as public and virtual.
    // OnEditorApply is no interface method and goes without these flags.
    constexpr uint16_t kHandler = kMethodPublic | kMethodVirtual;
    DefineClass<DragNotes>("Assembly - PlayTests.dll", "PlayTests", "DragNotes")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Implements("VeltoEngine.UI", "IBeginDragTarget")
        .Implements("VeltoEngine.UI", "IDragTarget")
        .Implements("VeltoEngine.UI", "IEndDragTarget")
        .Method<&DragNotes::HandleBeginDrag>("HandleBeginDrag", kHandler)
        .Method<&DragNotes::HandleDrag>("HandleDrag", kHandler)
        .Method<&DragNotes::HandleEndDrag>("HandleEndDrag", kHandler)
        .Method<&DragNotes::OnEditorApply>("OnEditorApply");
}

namespace
{
using namespace bodytest;
using namespace editortest;
using Game::EditorObject;
using Game::EditorSelection;
using Game::LevelEditor;

// Gives each test its own world and puts the editor's static state back to nothing, since a
// selection or panel left by one test would otherwise show up in the next.
class EditorTools : public ::testing::Test
{
protected:
    BodyWorld world;

    void SetUp() override
    {
        Journal().clear();
        EditorSelection::selected = nullptr;
        Game::EditorSelectionPanel::Instance = nullptr;
    }
    // Runs before the world member is destroyed, so the static selection is dropped while the
    // selected piece can still exist.
    void TearDown() override { EditorSelection::selected = nullptr; }

    LevelEditor* NewEditor() { return world.Add<LevelEditor>(world.NewGameObject("Editor")); }
    // An editor object with a box collider at (x, y, z).
    EditorObject* NewPiece(const char* name, float x, float y, float z = 0.0f)
    {
        // The wall is one unit wide and high around (x, y), so a piece at (2, 1) covers x from 1.5
        // to 2.5 and y from 0.5 to 1.5. NewWall takes no depth, which is why the position is set
        // again with z.
        VE::GameObject* go = world.NewWall(name, x, y, 1.0f, 1.0f);
        world.SetPosition(go, x, y, z);
        world.Add<DragNotes>(go);
        return world.Add<EditorObject>(go);
    }
};

TEST_F(EditorTools, PickFindsTheEditorObjectCoveringThePointOnly)
{
    LevelEditor* editor = NewEditor();
    EditorObject* piece = NewPiece("Piece", 2.0f, 1.0f);
    VE::GameObject* child = world.NewGameObject("Part", piece->get_gameObject());
    world.SetPosition(child, 5.0f, 1.0f);
    world.NewWall("Plain wall", -3.0f, 0.0f, 1.0f, 1.0f); // no editor object
    world.Frame();
    // (2.4, 1.4) is 0.4 off the centre on both axes, inside the half size of 0.5. (0, 0) lies
    // between the piece, which starts at x 1.5, and the wall, which ends at x -2.5. (-3, 0) is the
    // middle of the wall: a collider is hit there, but without an editor object it must not count.
    struct Case
    {
        float x, y;
        const char* expected;
    } cases[] = {{2.0f, 1.0f, "Piece"}, {2.4f, 1.4f, "Piece"}, {0.0f, 0.0f, "null"}, {-3.0f, 0.0f, "null"}};
    for (const Case& c : cases)
    {
        VE::GameObject* picked = editor->Pick(c.x, c.y, 0.0f);
        // A miss becomes the word "null", so hits and misses compare as text and a failure prints
        // the name of what was picked.
        EXPECT_EQ(picked != nullptr ? ambrel::StringToUTF8(picked->get_name()) : "null", c.expected)
            << c.x << ", " << c.y;
    }
}

TEST_F(EditorTools, ThePanelHidesOnWakingAndItsApplyWorksOnTheSelectionThenHides)
{
    NewEditor();
    EditorObject* piece = NewPiece("Piece", 0.0f, 0.0f);
    VE::GameObject* panelObject = world.NewGameObject("Panel");
    // No frame runs before the two checks that follow, so the panel has to register itself as
    // Instance and switch its object off while it is being added.
    auto* panel = world.Add<Game::EditorSelectionPanel>(panelObject);
    EXPECT_EQ(Game::EditorSelectionPanel::Instance, panel);
    EXPECT_FALSE(panelObject->get_activeSelf());
    // Show is static and is given no panel, so it must find the panel through static state, and do
    // so while the panel's object is inactive.
    Game::EditorSelectionPanel::Show();
    EXPECT_TRUE(panelObject->get_activeSelf());

    panel->OnApplyClicked(); // nothing selected: nothing to apply, still hides
    EXPECT_FALSE(panelObject->get_activeSelf());
    EXPECT_TRUE(Journal().empty());

    EditorSelection::selected = piece;
    Game::EditorSelectionPanel::Show();
    panel->OnApplyClicked();
    // The whole journal is compared, so the message must arrive exactly once and no drag handler
    // may run with it.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Piece apply"}));
    EXPECT_FALSE(panelObject->get_activeSelf());
}

TEST_F(EditorTools, ATouchOnTheBackgroundPicksTheObjectUnderItAndHandsItTheDrag)
{
    TouchRig rig(world);
    NativeOf<Velto::GameObject>(rig.camera->get_gameObject()).SetTag(5); // MainCamera: the forwarder's ray
    NewEditor();
    // The background lies nearer the camera than the piece, so the touch
    // reaches the forwarder first.
    NewPiece("Piece", 1.0f, 1.0f, 1.0f);
    // Spans -10 to 10 on both axes, so the drag from x 1 to 2.5 and the later touch at (-4, -4)
    // both land on the background.
    VE::GameObject* background = world.NewWall("Background", 0.0f, 0.0f, 20.0f, 20.0f);
    auto* forwarder = world.Add<Game::EditorPointerForwarder>(background);
    world.Frame();

    // Each script line holds a step number, the action, the touch's number and, for down and move,
    // a point. The touch goes down at (1, 1), moves to x 1.5, 2 and 2.5, and lifts at step 4.
    std::string drag = "0 down 1 " + TouchRig::Point(1.0f, 1.0f) + "\n";
    for (int i = 1; i <= 3; ++i)
        drag += std::to_string(i) + " move 1 " + TouchRig::Point(1.0f + 0.5f * i, 1.0f) + "\n";
    drag += "4 up 1\n";
    rig.Play(drag, 6);
    ASSERT_FALSE(Journal().empty());
    EXPECT_EQ(Journal().front(), "Piece begin");
    EXPECT_EQ(Journal().back(), "Piece end");
    // Three moves are played but one reported drag is enough: the test fixes the order of begin,
    // drag and end, not how many moves are passed on.
    EXPECT_GE(std::count(Journal().begin(), Journal().end(), "Piece drag"), 1);
    EXPECT_EQ(forwarder->pickedTarget, nullptr) << "cleared after the end of the drag";

    // A touch on empty background picks nothing and forwards nothing.
    Journal().clear();
    // The whole path stays on the background and well away from the piece, which covers 0.5 to 1.5
    // on both axes, so the pick under the touch misses.
    rig.Play("0 down 1 " + TouchRig::Point(-4.0f, -4.0f) + "\n1 move 1 " + TouchRig::Point(-3.0f, -4.0f) +
                 "\n2 move 1 " + TouchRig::Point(-2.0f, -4.0f) + "\n3 up 1\n",
             5);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(EditorTools, WhileSomethingIsSelectedTheForwarderStepsAside)
{
    LevelEditor* editor = NewEditor();
    EditorObject* piece = NewPiece("Piece", 1.0f, 1.0f, 1.0f);
    VE::GameObject* background = world.NewWall("Background", 0.0f, 0.0f, 20.0f, 20.0f);
    world.Add<Game::EditorPointerForwarder>(background);
    auto* collider = background->GetComponent<VE::Collider2D>();
    world.Frame();
    EXPECT_TRUE(collider->get_enabled());
    EditorSelection::selected = piece;
    EXPECT_TRUE(editor->HasSelection());
    // HasSelection is asked straight after the selection changes, while the collider is checked
    // after a frame, in which the forwarder gets to react.
    world.Frame();
    EXPECT_FALSE(collider->get_enabled());
    // The test does not reset the selection itself. Destroying the piece has to be enough for
    // HasSelection at once, and for the collider after the next frame.
    VE::EngineObject::DestroyImmediate(piece->get_gameObject());
    EXPECT_FALSE(editor->HasSelection()) << "a destroyed selection is none";
    world.Frame();
    EXPECT_TRUE(collider->get_enabled());
}

// ---- PieceConverter --------------------------------------------------------------------

class PieceConverterTest : public ::testing::Test
{
protected:
    BodyWorld world;
    VE::Sprite* sprite = nullptr;
    VE::Material* material = nullptr;
    Game::PieceConverter* converter = nullptr;
    // Set on each piece's own renderer; finding it on the fitted child shows that the colour was
    // carried over along with the sprite.
    static constexpr VE::Color kRed{1.0f, 0.0f, 0.0f, 1.0f};

    void SetUp() override
    {
        // NewObject only makes the managed object, so its constructor is called by hand on the
        // next line.
        auto* texture = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
        texture->Ctor(8, 8, VE::TextureFormat::RGBA32, false);
        sprite = VE::Sprite::Create(texture, VE::Rect{0, 0, 8, 8}, VE::Vector2{0.5f, 0.5f});
        // A native material wrapped for managed code. The tests use it only as an identity to
        // compare the animator's slots with.
        material = reinterpret_cast<VE::Material*>(GetOrCreateScriptingObject(NewObject<Material>()));
        converter = world.Add<Game::PieceConverter>(world.NewGameObject("Converter"));
    }

    // A level piece of that kind, placed off the origin, turned and scaled
    // so that the fitted children show they were placed locally.
    VE::GameObject* NewPiece(const char* name, const char* kind, bool withSprite)
    {
        VE::GameObject* go = world.NewGameObject(name);
        // The converter goes by this kind and not by the object's name, so the names are free to
        // tell the pieces apart in failure messages.
        world.Add<Game::LevelPrefab>(go)->kind = ambrel::NewString(kind);
        VE::Transform* t = go->get_transform();
        t->set_position(VE::Vector3{3.0f, 4.0f, 0.0f});
        t->set_rotation(VE::Quaternion::Euler(0.0f, 0.0f, 30.0f));
        t->set_localScale(VE::Vector3{2.0f, 2.0f, 2.0f});
        if (withSprite)
        {
            auto* renderer = world.Add<VE::SpriteRenderer>(go);
            renderer->set_sprite(sprite);
            renderer->set_color(kRed);
        }
        return go;
    }

    // Looks at the object itself and not at its children, so it turns false once the sprite has
    // moved to a child.
    static bool HasSprite(VE::GameObject* go) { return go->GetComponent<VE::SpriteRenderer>() != nullptr; }
    static int Children(VE::GameObject* go) { return go->get_transform()->get_childCount(); }
    // Tells a local placement from one that kept its world place: under a piece scaled by 2, a
    // child keeping world scale 1 would have a local scale of 0.5, not 1.
    static void ExpectLocalOrigin(VE::Transform* t, const char* what)
    {
        EXPECT_EQ(t->get_localPosition(), (VE::Vector3{0.0f, 0.0f, 0.0f})) << what;
        EXPECT_EQ(t->get_localScale(), (VE::Vector3{1.0f, 1.0f, 1.0f})) << what;
    }
};

TEST_F(PieceConverterTest, FixSpringMovesEachSpringsSpriteToAnAnimatedChildOnce)
{
    // The defaults are checked before springFactor is changed, so the 0.75 found on the animator
    // later can only come from the converter's field.
    EXPECT_EQ(converter->springFactor, 0.3f);
    EXPECT_EQ(converter->lipFactor, 0.3f);
    converter->springFactor = 0.75f;
    converter->visualMaterial = material;
    VE::GameObject* springs[] = {NewPiece("Spring 1", "Spring", true), NewPiece("Spring 2", "Spring", true)};
    VE::GameObject* bare = NewPiece("Bare spring", "Spring", false);
    VE::GameObject* lip = NewPiece("Lip", "Lip", true);
    VE::GameObject* other = NewPiece("Other", "spring", true); // kinds compare by ordinal

    // No frame runs between this call and the checks, so a sprite whose removal was put off to the
    // end of the frame would still be found.
    converter->FixSpring();
    for (VE::GameObject* spring : springs)
    {
        SCOPED_TRACE(ambrel::StringToUTF8(spring->get_name()));
        EXPECT_FALSE(HasSprite(spring)) << "the piece's own sprite is gone at once";
        EXPECT_NE(spring->GetComponent<Game::SpringBehaviour>(), nullptr);
        // Asserted rather than expected, because the next line fetches child 0.
        ASSERT_EQ(Children(spring), 1);
        VE::Transform* visual = spring->get_transform()->GetChild(0);
        EXPECT_EQ(ambrel::StringToUTF8(visual->get_gameObject()->get_name()), Game::PieceConverter::kSpringVisualName);
        ExpectLocalOrigin(visual, "the visual sits on the piece");
        auto* shown = visual->GetComponent<VE::SpriteRenderer>();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->get_sprite(), sprite);
        EXPECT_EQ(shown->get_color(), kRed);
        auto* animator = visual->GetComponent<Game::SpringAnimator>();
        ASSERT_NE(animator, nullptr);
        EXPECT_FALSE(animator->flagA);
        EXPECT_FALSE(animator->flagC);
        EXPECT_EQ(animator->floatB, 0.0f);
        EXPECT_EQ(animator->factor, 0.75f);
        // The single visualMaterial has to fill all three slots.
        for (VE::Material* slot : {animator->materialA.Get(), animator->materialB.Get(), animator->materialC.Get()})
            EXPECT_EQ(slot, material);
    }
    // Each is passed over for its own reason: the first has the right kind but no sprite to move,
    // the second is of another kind, and the third differs from "Spring" only in its first
    // letter's case.
    for (VE::GameObject* passed : {bare, lip, other})
    {
        EXPECT_EQ(Children(passed), 0) << ambrel::StringToUTF8(passed->get_name());
        EXPECT_EQ(passed->GetComponent<Game::SpringBehaviour>(), nullptr);
    }
    EXPECT_TRUE(HasSprite(lip));
    EXPECT_TRUE(HasSprite(other));

    // A fitted spring has no sprite of its own left: a second run adds nothing.
    converter->FixSpring();
    EXPECT_EQ(Children(springs[0]), 1);
    // Counts on the piece and below it, inactive objects included, so a second behaviour added
    // anywhere in the spring would be noticed.
    EXPECT_EQ(springs[0]->GetComponentsInChildren<Game::SpringBehaviour>(true)->length, 1u);
}

TEST_F(PieceConverterTest, PostFixTakesTheSpritesOffTheSpringPiecesOnly)
{
    VE::GameObject* spring = NewPiece("Spring", "Spring", true);
    VE::GameObject* lip = NewPiece("Lip", "Lip", true);
    // Unlike FixSpring, this only takes away: the spring ends with neither sprite, child nor
    // behaviour.
    converter->PostFix();
    EXPECT_FALSE(HasSprite(spring));
    EXPECT_EQ(Children(spring), 0) << "nothing is added";
    EXPECT_EQ(spring->GetComponent<Game::SpringBehaviour>(), nullptr);
    EXPECT_TRUE(HasSprite(lip));
}

TEST_F(PieceConverterTest, FixLipPutsATurnedCopyOfThePrefabOnEachLipPiece)
{
    VE::GameObject* prefab = world.NewGameObject("Lip look");
    // The one child marks a copy: a look with a child count of 1 was cloned with its hierarchy.
    // The prefab's odd position and its scale of 3 show whether the copy's placement was reset.
    world.NewGameObject("Edge", prefab);
    prefab->get_transform()->set_position(VE::Vector3{-5.0f, 1.0f, 0.0f});
    prefab->get_transform()->set_localScale(VE::Vector3{3.0f, 3.0f, 3.0f});
    VE::GameObject* shared = world.NewGameObject("Shared");
    converter->lipPrefab = prefab;
    converter->lipShared = shared;
    converter->lipFactor = 0.6f;
    VE::GameObject* lips[] = {NewPiece("Lip 1", "Lip", true), NewPiece("Lip 2", "Lip", true)};
    VE::GameObject* spring = NewPiece("Spring", "Spring", true);

    converter->FixLip();
    for (VE::GameObject* lip : lips)
    {
        SCOPED_TRACE(ambrel::StringToUTF8(lip->get_name()));
        EXPECT_FALSE(HasSprite(lip));
        ASSERT_EQ(Children(lip), 1);
        VE::Transform* look = lip->get_transform()->GetChild(0);
        EXPECT_EQ(look->get_childCount(), 1) << "a copy of the prefab";
        EXPECT_NE(look->get_gameObject(), prefab);
        ExpectLocalOrigin(look, "the copy sits on the piece");
        const VE::Quaternion turned = VE::Quaternion::Euler(0.0f, 180.0f, 0.0f);
        // A quaternion and its negative describe the same turn, so the dot product may be 1 or -1,
        // and its absolute value is compared.
        EXPECT_NEAR(std::abs(VE::Quaternion::Dot(look->get_localRotation(), turned)), 1.0f, 1e-5f);
        auto* component = lip->GetComponent<Game::Lip>();
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->factor, 0.6f);
        // The shared object is passed on by reference, the same one for both lips, whereas the
        // prefab is copied for each.
        EXPECT_EQ(component->shared.Get(), static_cast<VE::EngineObject*>(shared));
    }
    EXPECT_TRUE(HasSprite(spring));
    EXPECT_EQ(Children(spring), 0);
    EXPECT_EQ(prefab->get_transform()->get_parent(), nullptr) << "the prefab itself stays where it was";
}
} // namespace
