// One editing session with scripted touches through the touch module and the
// camera's 2D physics raycaster, in an editor scene built from the editor's
// own classes: two pieces (one by a palette tap, one dragged out of the
// palette, a point added through the piece panel and a background click), a
// target and a force area, each dragged into place by its gizmo's move
// handle; the level saved through the toolbar and the file dialog, a new
// level started, the file reopened through the dialog; then played: the body
// thrown into the targets wins the level, and Stop brings the editor back
// with the level as it was.
#include "Platform/ambrel/Ref.h"
#include "managed/kits/curvy/Curvy.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/ResourceManager.h"
#include "managed/engine-api/Animations.h"
#include "managed/engine-api/Canvas.h"
#include "managed/engine-api/Events.h"
#include "managed/engine-api/Materials.h"
#include "managed/game/editor/EditorFiles.h"
#include "managed/game/editor/EditorGizmos.h"
#include "managed/game/level/EditorUndo.h"
#include "managed/game/editor/EditorInspector.h"
#include "managed/game/editor/EditorLevel.h"
#include "managed/game/editor/EditorPalette.h"
#include "managed/game/level/EditorObject.h"
#include "managed/game/editor/EditorShortcuts.h"
#include "managed/game/level/LevelFileKeys.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/PieceData.h"
#include "managed/game/level/PieceHandles.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/game/level/SplineColliders.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/play/LevelScreens.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/Json.h"
#include "managed/ui/EventSystem.h"
#include "managed/ui/PhysicsRaycasters.h"
#include "managed/ui/ScrollRect.h"
#include "managed/ui/TouchInputModule.h"
#include "tests/managed/game/editor/EditorFilesTestSupport.h"
#include "tests/managed/game/editor/EditorTestWorld.h"
#include "tests/managed/game/play/LevelTestWorld.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace
{
namespace VE = VeltoEngine;
namespace fs = std::filesystem;
namespace Keys = Game::LevelFile;
using namespace Game;
using leveltest::Str;
using VE::Vector2;
using VE::Vector3;

// The screen shows x from -3.33 to 3.33 and y from -5 to 5 (world units).
// The toolbar runs along the top and the palette along the bottom, in front
// of the level; the file dialog's entries are in front of everything while
// it is shown; the level area (background and drop target) is behind all.
namespace Spot
{
// The toolbar places are 0.8 apart and the buttons' circles have a radius of 0.3, so 0.2 stays
// free between neighbours and a tap reaches one button only. Stop has no place of its own, as it
// takes the place of Play.
constexpr Vector2 kNew{-2.8f, 4.4f}, kSave{-2.0f, 4.4f}, kOpen{-1.2f, 4.4f}, kUndo{-0.4f, 4.4f}, kRedo{0.4f, 4.4f},
    kPlay{1.2f, 4.4f}, kSaveAs{2.0f, 4.4f}, kBackground{2.8f, 4.4f};
constexpr Vector2 kPieceEntry{-2.6f, -4.4f}, kTargetEntry{-1.8f, -4.4f}, kAreaEntry{-1.0f, -4.4f};
constexpr Vector2 kAddPoint{2.6f, -4.4f};
constexpr Vector2 kConfirm{2.0f, -2.8f};
// Entry i of the dialog's list.
constexpr float kListX = -1.5f, kListTop = 2.8f, kListStep = 0.8f;
// A smaller z is nearer to the camera. The dialog at -6 thus takes a touch before the toolbar at
// -3, the toolbar before a gizmo handle at -1, and the level area at 10 gets what nothing else has
// taken.
constexpr float kToolbarZ = -3.0f, kDialogZ = -6.0f, kAreaZ = 10.0f;
constexpr float kHandleZ = -1.0f;

// The level: the body flies straight up from the spawn point through the
// second target into the first; the pieces and the force area lie aside.
constexpr Vector2 kPieceA{-2.0f, 2.2f}, kAddedPoint{-2.0f, 3.3f};
// The first of each pair is where the palette entry is dropped, the second where the handle then
// drags the object. The force area below has the same two places.
constexpr Vector2 kPieceBDrop{1.8f, -1.8f}, kPieceB{2.2f, -1.2f};
constexpr Vector2 kTarget{0.0f, 1.6f};
constexpr Vector2 kAreaDrop{-1.8f, -1.5f}, kArea{-2.2f, -0.8f};
// Used for the move that is undone before playing. The second target is therefore at the origin
// when the body flies, between the spawn point at y -2.5 and the first target at about 1.6.
constexpr Vector2 kSecondTargetMove{0.0f, -1.0f};
// The pull goes 1.5 units straight down, so the throw goes straight up along x = 0, where both
// targets are.
constexpr Vector2 kSpawn{0.0f, -2.5f}, kPullTo{0.0f, -4.0f};
} // namespace Spot

// The device point over a world point: 48 points a unit, y turned down.
std::string Point(Vector2 p)
{
    // The origin becomes "160 240", the middle of a 320 by 480 screen, and the piece entry at
    // (-2.6, -4.4) becomes "35.2 451.2". The y term is subtracted because device points count
    // downwards.
    char text[64];
    std::snprintf(text, sizeof text, "%g %g", 48.0f * p.x + 160.0f, 240.0f - 48.0f * p.y);
    return text;
}

// A null string gives "<null>" and an empty one "", so a comparison with "" fails on a null
// instead of passing.
std::string Utf8(ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string("<null>");
}

// The object is allocated first and its constructor is then called by hand with the shader's
// source. The shader declares the two properties _Angle and _TintColor.
VE::Material* NewFillMaterial()
{
    auto* m = static_cast<VE::Material*>(ambrel::NewObject(VE::ManagedClassOf<VE::Material>()));
    m->CtorWithContents(ambrel::NewString(
        "Shader \"Tests/Area\" {\nProperties { _Angle (\"a\", Float) = 0 _TintColor (\"t\", Color) = (1,1,1,1) }\n"
        "SubShader {\nPass {\nProgram \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
        "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n}\n}\n"));
    return m;
}

// Finds the method by its name, with no parameters, in the class the target has at run time. The
// compiler cannot check the name, so renaming a method such as Confirm or OnClick means changing
// the strings passed here as well.
VE::Events::EventAction* ActionOf(ambrel::Object* target, const char* method)
{
    return static_cast<VE::Events::EventAction*>(ambrel::NewDelegate(
        VE::ManagedClassOf<VE::Events::EventAction>(), target, ambrel::DeclaredMethod(target->klass, method, 0)));
}

// These statics outlive a single test, while the objects they point to belong to that test's
// world. They are reset before the scene is built and again after the test, so no test starts with
// a selection, a history or an armed flag from another one.
void ResetEditorStatics()
{
    EditorHistory::Clear();
    EditorSelection::selected = nullptr;
    EditorSelection::SelectionChanged = nullptr;
    EditorLevel::Instance = nullptr;
    BackgroundClick::armed = false;
    DragPreview::instance = nullptr;
    EditablePoint::deleteArmed = false;
    EditorShortcuts::enabled = true;
    EditorShortcuts::playing = false;
}

// What the test reads back of an editor object.
struct ObjectState
{
    // The kind is kept as plain text and the position in world space. Being local, the points do
    // not change when the whole piece is moved, so a wrong position and a wrong shape show up as
    // separate failures.
    std::string kind;
    Vector3 position;
    std::vector<Vector3> points; // the piece's, local to the piece
};

class EditorSessionTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared and destroyed in reverse. The log thus
    // exists before the screen and the world are set up and is still there while they are taken
    // down.
    gameworld::LogRecorder log;
    gameworld::TouchScreen screen;
    leveltest::LevelWorld world;
    filestest::TempFolder folder;

    // Both kinds of prefab, the gizmo, the container and the dialog's entry lie under this one
    // object. It stays inactive, so the originals take no touches and only their copies appear in
    // the scene.
    VE::GameObject* holder = nullptr; // inactive: the prefabs
    GizmoRoot* gizmo = nullptr;
    VE::GameObject* editorUi = nullptr;
    EditorLevel* level = nullptr;
    EditorToolbar* toolbar = nullptr;
    FileDialog* dialog = nullptr;
    VE::RectTransform* listContent = nullptr;
    PiecePanel* piecePanel = nullptr;
    LevelEndScreen* endScreen = nullptr;
    VE::Camera* camera = nullptr;

    // Builds the scene from the bottom up. The gizmo comes before the editor prefabs that refer to
    // it, both prefab sets before the level that is given the marker and play prefabs, the level
    // and the dialog before the toolbar that is wired to them.
    void SetUp() override
    {
        ResetEditorStatics();
        // The prefabs are registered with the resource manager by path, so one must exist before
        // they are made. A manager that is already there is kept.
        if (GetResourceManagerPtr() == nullptr)
            SetManagerSlot(kResourceManagerSlot, NewObject<ResourceManager>());

        VE::GameObject* events = world.NewGameObject("Events");
        world.Add<VE::UI::EventSystem>(events);
        world.Add<VE::UI::TouchInputModule>(events);
        VE::GameObject* eye = world.NewGameObject("Main Camera");
        camera = world.NewCamera(eye);
        world.SetTag(eye, "MainCamera");
        // The raycaster sits on the camera's object and finds 2D colliders, which is why all that
        // the test touches carries a circle.
        world.Add<VE::UI::Physics2DRaycaster>(eye);
        world.Add<GameSettings>(world.NewGameObject("Settings"))->language = 42; // no language manager here
        endScreen = world.Add<LevelEndScreen>(world.NewGameObject("EndScreen"));

        holder = world.NewGameObject("Prefabs");
        holder->SetActive(false);
        MakeGizmoPrefab();
        MakeEditorPrefabs();
        MakePlayPrefabs();

        editorUi = world.NewGameObject("EditorUI");
        VE::GameObject* containerPrefab = world.NewGameObject("Container", holder);
        level = world.AddScript<EditorLevel>("Level", nullptr,
                                             [&](EditorLevel* l)
                                             {
                                                 l->containerPrefab = containerPrefab;
                                                 l->markerPrefab = markerPrefab;
                                                 l->playPrefab = playPrefab;
                                                 l->editorUi = editorUi;
                                             });
        MakeEditorUi();
        MakeDialog();
        MakeToolbar();
        Frames(2); // Start
        // Whatever the Start calls have recorded is dropped, so the history holds only what the
        // test itself does.
        EditorHistory::Clear();
    }

    // Runs before the fixture's members are destroyed, so the statics let go of the objects while
    // the world still exists.
    void TearDown() override { ResetEditorStatics(); }

    // ---- the scene ------------------------------------------------------------------------

    VE::GameObject* NewAt(const char* name, VE::GameObject* parent, Vector2 p, float z)
    {
        VE::GameObject* go = world.NewGameObject(name, parent);
        world.SetPosition(go, p.x, p.y, z);
        return go;
    }
    void AddCircle(VE::GameObject* go, float radius, bool trigger = false)
    {
        auto* circle = go->AddComponent<VE::CircleCollider2D>();
        circle->set_radius(radius);
        circle->set_isTrigger(trigger);
    }
    template <typename T> T* AddGraphic(VE::GameObject* go)
    {
        go->AddComponent<VE::CanvasRenderer>();
        return world.Add<T>(go);
    }
    // A button the touches reach: a circle collider of the button's size.
    VE::UI::Button* NewButton(const char* name, VE::GameObject* parent, Vector2 at, float z)
    {
        // The 0.3 circle is what a touch hits. A button made without this helper has no collider,
        // so the scripted touches cannot reach it.
        VE::GameObject* go = NewAt(name, parent, at, z);
        AddCircle(go, 0.3f);
        return world.Add<VE::UI::Button>(go);
    }

    // The move handle lies at the gizmo's centre, so a drag that starts on an object's centre
    // takes hold of it. The rotate handle covers x from 0.7 to 1.1 and the move handle ends at
    // 0.35, so the two do not overlap.
    void MakeGizmoPrefab()
    {
        VE::GameObject* root = world.NewGameObject("Gizmo", holder);
        gizmo = world.Add<GizmoRoot>(root);
        VE::GameObject* move = NewAt("MoveHandle", root, {0.0f, 0.0f}, Spot::kHandleZ);
        AddCircle(move, 0.35f);
        world.Add<MoveHandle>(move);
        VE::GameObject* rotate = NewAt("RotateHandle", root, {0.9f, 0.0f}, Spot::kHandleZ);
        AddCircle(rotate, 0.2f);
        world.Add<RotateHandle>(rotate);
    }

    // A closed straight-line spline with these corners on a child of go, with
    // its piece.
    LevelPiece* AddShape(VE::GameObject* go, const std::vector<Vector2>& corners, bool onRoot = false)
    {
        // The spline gets its interpolation and its closed state before its points. An empty
        // corner list is allowed and gives a spline without points, which the play prefabs use
        // because their points come from the level.
        VE::GameObject* shape = onRoot ? go : world.NewGameObject("Shape", go);
        auto* spline = world.Add<Curvy::Spline>(shape);
        spline->set_Interpolation(Curvy::SplineInterpolation::Linear);
        spline->set_Closed(true);
        auto* piece = world.Add<LevelPiece>(shape);
        piece->editable = false;
        Curvy::ControlPoint* last = nullptr;
        for (Vector2 c : corners)
        {
            // Passing the point added last puts the new one behind it, which keeps the corners in
            // the order given. For the first corner that point is null.
            last = spline->Add(last);
            last->get_transform()->set_localPosition(Vector3{c.x, c.y, 0.0f});
        }
        return piece;
    }
    // Both outlines run counter-clockwise around the origin. The triangle's three corners are the
    // base of the count of 4 that the test expects after adding a point.
    static std::vector<Vector2> Triangle() { return {{-0.5f, -0.4f}, {0.5f, -0.4f}, {0.0f, 0.5f}}; }
    static std::vector<Vector2> Square() { return {{-0.6f, -0.6f}, {0.6f, -0.6f}, {0.6f, 0.6f}, {-0.6f, 0.6f}}; }

    // Makes an object that can be touched through its 0.5 circle and shows the shared gizmo when
    // selected, then registers it under the editor's prefab folder. The kind keeps its capitals
    // while the path does not: "Piece" is registered as the folder in lower case followed by
    // "/piece".
    VE::GameObject* AddEditorPrefab(const char* kind)
    {
        VE::GameObject* go = world.NewGameObject(kind, holder);
        AddCircle(go, 0.5f);
        auto* object = world.Add<EditorObject>(go);
        object->kind = Str(kind);
        object->gizmoPrefab = gizmo;
        std::string path = std::string(Keys::kEditorPrefabFolder) + "/" + kind;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char can hold.
        for (char& c : path)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        GetResourceManagerPtr()->AddResource(path.c_str(), PPtr<::Object>(&gameworld::NativeOf<::Object>(go)));
        return go;
    }

    void MakeEditorPrefabs()
    {
        // The marker is made like any other editor object, so it too appears among the level's
        // editor objects. Objects() leaves it out by its kind.
        markerPrefab = AddEditorPrefab(Keys::kMarkerKind);
        piecePrefab = AddEditorPrefab("Piece");
        AddShape(piecePrefab, Triangle());
        targetPrefab = AddEditorPrefab("Target");
        auto* counted = world.Add<CountedObjects>(targetPrefab);
        counted->objects = ambrel::NewList(ambrel::ClassOf<VE::GameObject>());
        counted->count = 1;
        areaPrefab = AddEditorPrefab("Area");
        VE::GameObject* display = world.NewGameObject("Display", areaPrefab);
        display->AddComponent<VE::MeshRenderer>();
        auto* shaded = world.Add<ShadedAngle>(areaPrefab);
        shaded->holder = display->get_transform();
        shaded->angle = 90.0f;
        shaded->size = 2.0f;
        shaded->set_enabled(false); // no material to draw on here
        // The force area has a LevelPiece like a real piece, so its four corners are read back,
        // saved and compared in the same way.
        AddShape(areaPrefab, Square());
    }

    // The play side of a kind. An editor object and its play prefab have only the kind in common,
    // so "Piece", "Target" and "Area" must be spelled here as in MakeEditorPrefabs. Colliders are
    // left to the caller, as the kinds differ in them.
    VE::GameObject* AddPlayPrefab(const char* kind)
    {
        VE::GameObject* go = world.NewGameObject(kind, holder);
        world.Add<LevelPrefab>(go)->kind = Str(kind);
        std::string path = std::string("levelprefabs/") + kind;
        for (char& c : path)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        GetResourceManagerPtr()->AddResource(path.c_str(), PPtr<::Object>(&gameworld::NativeOf<::Object>(go)));
        return go;
    }

    void MakePlayPrefabs()
    {
        VE::GameObject* piece = AddPlayPrefab("Piece");
        LevelPiece* shape = AddShape(piece, {});
        // The collider is told which spline to follow. That spline has no corners in the prefab,
        // so its outline depends on the points the level supplies.
        world.Add<SplinePolygonCollider>(shape->get_gameObject())->spline = shape->GetComponent<Curvy::Spline>();

        VE::GameObject* target = AddPlayPrefab("Target");
        // The target is a trigger, so the body passes through it without bouncing. A solid circle
        // would stop the body at the second target, before it reached the first.
        AddCircle(target, 0.5f, true);
        world.Add<Target>(target);

        VE::GameObject* area = AddPlayPrefab("Area");
        // Inactive while the shape, the fill and the force area's spline are put together, and
        // switched on again at the end so that copies of the prefab come out active.
        area->SetActive(false);
        LevelPiece* areaShape = AddShape(area, {});
        areaShape->hasFill = true;
        areaShape->fillMaterial = NewFillMaterial();
        world.Add<SplineForceArea>(area)->spline = areaShape->GetComponent<Curvy::Spline>();
        area->SetActive(true);

        // The play prefab: the loader, the rules (disabled: the loader drives
        // them) with the body to throw, and the launcher.
        playPrefab = world.NewGameObject("Play", holder);
        auto* loader = world.Add<PlayLevelLoader>(playPrefab);
        // The rules lie inside the play prefab, so each played copy has its own controller and the
        // state of one run cannot reach the next.
        VE::GameObject* rules = world.NewGameObject("Rules", playPrefab);
        auto* controller = world.Add<TargetLevelController>(rules);
        controller->set_enabled(false);
        controller->bodyPrefab = world.NewBodyPrefab("Body")->GetComponent<ThrownBody>();
        controller->character = world.NewCharacter("First launcher", rules);
        loader->levelController = controller;
        // This launcher is kept under the holder, outside the play prefab, and is separate from
        // the first launcher that the rules already have.
        loader->characterPrefab = world.NewCharacter("Launcher", holder);
    }

    void MakeEditorUi()
    {
        VE::GameObject* areaObject = NewAt(EditorDropNames::kDropArea, editorUi, {0.0f, 0.0f}, Spot::kAreaZ);
        // The corners of the screen are about 6 units from its centre, so a radius of 7 covers all
        // of it. Since this circle lies behind the rest, it receives touches only where nothing
        // else is hit.
        AddCircle(areaObject, 7.0f);
        world.Add<BackgroundClick>(areaObject);

        world.AddScript<DragPreview>("Preview", editorUi,
                                     [&](DragPreview* p)
                                     { p->image = AddGraphic<VE::UI::Image>(world.NewGameObject("PreviewImage")); });

        VE::GameObject* list = world.NewGameObject("Palette", editorUi);
        world.Add<VE::RectTransform>(list);
        VE::RectTransform* content = world.Add<VE::RectTransform>(world.NewGameObject("Content", list));
        world.Add<VE::UI::ScrollRect>(list)->set_content(content);
        VE::GameObject* palette = content->get_gameObject();
        // Each entry answers both gestures: a tap goes through the button to the item's OnClick,
        // and a drag that starts on the entry carries the prefab to the level area. The list is
        // filled by hand here, with one record for each prefab.
        for (auto [label, prefab, at] :
             {std::tuple{"Piece", piecePrefab, Spot::kPieceEntry},
              std::tuple{"Target", targetPrefab, Spot::kTargetEntry}, std::tuple{"Area", areaPrefab, Spot::kAreaEntry}})
        {
            VE::UI::Button* button = NewButton(label, palette, at, Spot::kToolbarZ);
            VE::GameObject* entry = button->get_gameObject();
            auto* view = world.Add<PaletteEntryView>(entry);
            view->image = AddGraphic<VE::UI::Image>(world.NewGameObject("Icon", entry));
            view->label = AddGraphic<VE::UI::Text>(world.NewGameObject("Label", entry));
            // The item sits on the same object as the button and the collider, so the touch that
            // would press the button can also begin a drag.
            auto* item = world.Add<PaletteItem>(entry);
            auto* record = ambrel::New<PaletteEntry>();
            record->label = Str(label);
            record->prefab = prefab;
            view->Set(record);
            button->get_onClick()->AddListener(ActionOf(item, "OnClick"));
        }

        piecePanel = world.AddScript<PiecePanel>(
            "PiecePanel", editorUi,
            [&](PiecePanel* p)
            {
                VE::GameObject* panel = p->get_gameObject();
                p->stateLabel = AddGraphic<VE::UI::Text>(world.NewGameObject("State", panel));
                p->addPointButton = NewButton("AddPoint", panel, Spot::kAddPoint, Spot::kToolbarZ);
                // This button and the three after it get neither a place nor a collider, as the
                // test touches only the add button. They fill the panel's fields all the same.
                p->removePointButton = world.Add<VE::UI::Button>(world.NewGameObject("RemovePoint", panel));
                p->clearButton = world.Add<VE::UI::Button>(world.NewGameObject("Clear", panel));
                p->mirrorYButton = world.Add<VE::UI::Button>(world.NewGameObject("MirrorY", panel));
                p->mirrorXButton = world.Add<VE::UI::Button>(world.NewGameObject("MirrorX", panel));
            });
    }

    void MakeDialog()
    {
        VE::GameObject* root = NewAt("LevelDialog", nullptr, {0.0f, 0.0f}, Spot::kDialogZ);
        // The dialog starts hidden, so its Confirm button takes no touches until Save or Open
        // shows it. It has no parent and thus does not depend on the editor UI being active.
        root->SetActive(false);
        world.Add<VE::RectTransform>(root);
        dialog = world.Add<FileDialog>(root);
        dialog->titleLabel = world.NewGameObject("Title", root);
        AddGraphic<VE::UI::Text>(world.NewGameObject("Caption", dialog->titleLabel));
        VE::UI::Button* confirm = NewButton("Confirm", root, Spot::kConfirm, Spot::kDialogZ);
        confirm->get_onClick()->AddListener(ActionOf(dialog, "Confirm"));
        dialog->buttonLabel = confirm->get_gameObject();
        AddGraphic<VE::UI::Text>(world.NewGameObject("ConfirmLabel", dialog->buttonLabel));
        // The field has no collider and is not touched. The test sets its text directly and then
        // sends the end of the edit itself.
        dialog->fileNameField = world.Add<VE::UI::InputField>(world.NewGameObject("FileName", root));
        VE::GameObject* list = world.NewGameObject("List", root);
        world.Add<VE::RectTransform>(list);
        listContent = world.Add<VE::RectTransform>(world.NewGameObject("Content", list));
        world.Add<VE::UI::ScrollRect>(list)->set_content(listContent);

        // The pattern for the rows of the list. Its 0.3 circle goes along into the copies, and
        // with a row step of 0.8 a tap on one entry cannot reach the next.
        VE::GameObject* itemObject = world.NewGameObject("Entry", holder);
        world.Add<VE::RectTransform>(itemObject);
        AddGraphic<VE::UI::Image>(itemObject);
        AddCircle(itemObject, 0.3f);
        world.Add<VE::UI::Button>(itemObject);
        auto* item = world.Add<FileDialogItem>(itemObject);
        item->icon = AddGraphic<VE::UI::Image>(world.NewGameObject("Icon", itemObject));
        item->label = AddGraphic<VE::UI::Text>(world.NewGameObject("Label", itemObject));
        dialog->itemPrefab = item;
        // The dialog starts in the temporary folder, so what the session saves and lists stays
        // there.
        dialog->currentFolder = Str(folder.path.c_str());
    }

    void MakeToolbar()
    {
        // The toolbar is not put under the editor UI, which is hidden during play. If it were, the
        // stop button would be hidden as well and the test could not end the run by touch.
        toolbar = world.AddScript<EditorToolbar>("Toolbar", nullptr,
                                                 [&](EditorToolbar* t)
                                                 {
                                                     VE::GameObject* bar = t->get_gameObject();
                                                     // Each row holds the address of a toolbar field, so
                                                     // one loop makes the button and stores it. Play and
                                                     // Stop are given the same place.
                                                     for (auto [field, name, at] :
                                                          {std::tuple{&t->newButton, "New", Spot::kNew},
                                                           {&t->saveButton, "Save", Spot::kSave},
                                                           {&t->openButton, "Open", Spot::kOpen},
                                                           {&t->saveAsButton, "SaveAs", Spot::kSaveAs},
                                                           {&t->undoButton, "Undo", Spot::kUndo},
                                                           {&t->redoButton, "Redo", Spot::kRedo},
                                                           {&t->playButton, "Play", Spot::kPlay},
                                                           {&t->stopButton, "Stop", Spot::kPlay},
                                                           {&t->backgroundButton, "Background", Spot::kBackground}})
                                                         *field = NewButton(name, bar, at, Spot::kToolbarZ);
                                                     // Play and Stop lie on top of each other, so only
                                                     // one of them may be active at a time. At the start
                                                     // that is Play.
                                                     t->stopButton->get_gameObject()->SetActive(false);
                                                     t->playIndicator = world.NewGameObject("Playing", bar);
                                                     AddGraphic<VE::UI::Image>(t->playIndicator);
                                                     world.Add<DropForwarder>(t->playIndicator);
                                                     t->levelDialog = dialog;
                                                     t->level = level;
                                                     // An empty path marks a level without a file, which
                                                     // is why the first tap on Save opens the dialog.
                                                     t->currentPath = Str("");
                                                 });
    }

    // ---- frames and touches ---------------------------------------------------------------

    void Frames(int count)
    {
        // Frames are run through this helper, so that EngineBeforeFrame comes ahead of the world's
        // frame in each round.
        for (int i = 0; i < count; ++i)
        {
            EngineBeforeFrame();
            world.Frame();
        }
    }
    // Runs a touch script to its end. The caller must give enough frames for it, and the last
    // check fails if some of the script is left. A script that cannot be read ends this helper
    // only, with the reader's message.
    void Play(const std::string& script, int frames)
    {
        std::string errors;
        ASSERT_TRUE(StartInputReplay(script, errors)) << errors;
        Frames(frames);
        EXPECT_TRUE(IsInputReplayFinished());
    }
    void Tap(Vector2 at) { Play("0 tap 1 " + Point(at) + "\n", 4); }
    // Press, move a few pixels towards the end (the drag begins there),
    // then there in even steps, release there. Returns where an object
    // dragged by a handle pressed at its centre lands: the end less that
    // first move.
    Vector2 Drag(Vector2 from, Vector2 to, int steps = 5)
    {
        // The two points must differ, because the lead-in is found by dividing by their distance.
        // Dragging from the origin to (-2, 2.2), a distance of about 2.97, gives a lead-in of
        // (-0.047, 0.052), so the object should land at about (-1.953, 2.148).
        const float dx = to.x - from.x, dy = to.y - from.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        const Vector2 lead{dx / length * kLeadIn, dy / length * kLeadIn};
        std::string script = "0 down 1 " + Point(from) + "\n";
        script += "1 move 1 " + Point({from.x + lead.x, from.y + lead.y}) + "\n";
        for (int i = 1; i <= steps; ++i)
        {
            const float t = float(i) / float(steps);
            script += std::to_string(i + 1) + " move 1 " + Point({from.x + dx * t, from.y + dy * t}) + "\n";
        }
        // With five steps the press is at 0, the lead-in at 1, the even moves at 2 to 6 and the
        // release at 7. Ten frames are run, which leaves a few for the release to take effect.
        script += std::to_string(steps + 2) + " up 1 " + Point(to) + "\n";
        Play(script, steps + 5);
        return {to.x - lead.x, to.y - lead.y};
    }
    // A little more than the event system's drag threshold of 5 pixels.
    static constexpr float kLeadIn = 0.07f;

    // The list's layout: the dialog's entries in a column, in list order.
    void LayOutList()
    {
        // Counts only live entries, so another child of the list takes no row and leaves no gap.
        // The first rows come to y 2.8, 2.0 and 1.2.
        int row = 0;
        for (int32_t i = 0; i < listContent->get_childCount(); ++i)
        {
            VE::Transform* entry = listContent->GetChild(i);
            auto* item = entry->GetComponent<FileDialogItem>();
            if (!ambrel::IsAlive(item))
                continue;
            entry->set_position(Vector3{Spot::kListX, Spot::kListTop - Spot::kListStep * float(row++), Spot::kDialogZ});
        }
        // A frame passes so that the entries are in their new places before anything taps them.
        Frames(1);
    }
    // Where the list shows the entry of that label.
    Vector2 EntrySpot(const std::string& label)
    {
        // Reads the place from the entry itself, so LayOutList has to run first. A label that is
        // not found is reported as a failure and gives the origin, and the test goes on with that
        // point.
        for (int32_t i = 0; i < listContent->get_childCount(); ++i)
        {
            auto* item = listContent->GetChild(i)->GetComponent<FileDialogItem>();
            if (ambrel::IsAlive(item) && Utf8(item->label->get_text()) == label)
            {
                const Vector3 p = item->get_transform()->get_position();
                return {p.x, p.y};
            }
        }
        ADD_FAILURE() << "no entry " << label;
        return {0.0f, 0.0f};
    }

    // ---- reading the level ----------------------------------------------------------------

    EditorObject* Selected() { return EditorSelection::GetLiveSelection(); }
    static Vector2 At(EditorObject* object)
    {
        const Vector3 p = object->get_transform()->get_position();
        return {p.x, p.y};
    }
    // Every editor object of the level but the marker, by name.
    std::map<std::string, ObjectState> Objects()
    {
        // The map is keyed by name, so two objects of one name would become one entry and show up
        // as a wrong size. An object without a piece, such as the target, has no points.
        std::map<std::string, ObjectState> objects;
        for (EditorObject* o : *level->container->GetComponentsInChildren<EditorObject>(false))
        {
            if (Utf8(o->kind) == Keys::kMarkerKind)
                continue;
            ObjectState state{Utf8(o->kind), o->get_transform()->get_position(), {}};
            if (auto* piece = o->GetComponentInChildren<LevelPiece>())
                for (int32_t i = 0; i < piece->spline->get_ControlPointCount(); ++i)
                    state.points.push_back(piece->spline->GetControlPoint(i)->get_transform()->get_localPosition());
            objects[Utf8(o->get_gameObject()->get_name())] = state;
        }
        return objects;
    }
    // The exceptions logged so far, with where they were raised.
    std::string Exceptions()
    {
        // Looks through everything logged since the fixture was made. Each check in the test thus
        // covers the earlier stages too, and an exception found once also fails the later checks.
        std::string found;
        for (const auto& entry : log.Entries())
            if (entry.message.find("Exception") != std::string::npos)
                found += entry.message + "\n" + entry.stackTrace + "\n";
        return found;
    }

    VE::GameObject* markerPrefab = nullptr;
    VE::GameObject* piecePrefab = nullptr;
    VE::GameObject* targetPrefab = nullptr;
    VE::GameObject* areaPrefab = nullptr;
    VE::GameObject* playPrefab = nullptr;
};

// The default tolerance allows for positions that went through device points and back. Comparisons
// with a saved or reopened level pass the much smaller 1e-5.
void ExpectAt(Vector2 actual, Vector2 expected, const std::string& what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

void ExpectSameObjects(const std::map<std::string, ObjectState>& actual,
                       const std::map<std::string, ObjectState>& expected)
{
    // With equal sizes, finding each expected name in the other map proves that both hold the same
    // names. Points are compared by index, so a changed order fails even if the corners are the
    // same.
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [name, want] : expected)
    {
        SCOPED_TRACE(name);
        auto it = actual.find(name);
        ASSERT_NE(it, actual.end());
        const ObjectState& got = it->second;
        EXPECT_EQ(got.kind, want.kind);
        ExpectAt({got.position.x, got.position.y}, {want.position.x, want.position.y}, "position", 1e-5f);
        ASSERT_EQ(got.points.size(), want.points.size());
        for (size_t i = 0; i < want.points.size(); ++i)
            ExpectAt({got.points[i].x, got.points[i].y}, {want.points[i].x, want.points[i].y},
                     "point " + std::to_string(i), 1e-5f);
    }
}

TEST_F(EditorSessionTest, ALevelBuiltByTouchIsSavedReopenedAndPlayedToAWin)
{
    // An exception raised by the game's own code is caught here and reported with its class and
    // message, which the test framework could not show by itself.
    try
    {
        // ---- 1. the level, built through the palette, the gizmos and the piece panel
        Tap(Spot::kPieceEntry);
        EditorObject* pieceA = Selected();
        ASSERT_NE(pieceA, nullptr) << "a palette tap makes the piece, selected";
        ExpectAt(At(pieceA), {0.0f, 0.0f}, "made at the origin");
        // The next drag needs the handle that belongs to this gizmo; without it the press would
        // not take hold of anything that moves the piece.
        ASSERT_TRUE(ambrel::IsAlive(pieceA->gizmo));
        ExpectAt(At(pieceA), Drag({0.0f, 0.0f}, Spot::kPieceA), "moved by its handle");

        Tap(Spot::kAddPoint);
        // Armed means that the next tap on the background adds a point to the selected piece. The
        // tap at (-2, 3.3) is more than a unit above the piece's centre, clear of its circle and
        // its handles, so it reaches the background and uses up the arming.
        EXPECT_TRUE(BackgroundClick::armed);
        Tap(Spot::kAddedPoint);
        EXPECT_FALSE(BackgroundClick::armed);
        Frames(2);
        LevelPiece* shapeA = pieceA->GetComponentInChildren<LevelPiece>();
        ASSERT_EQ(shapeA->spline->get_ControlPointCount(), 4) << "the background click added a point";

        Drag(Spot::kPieceEntry, Spot::kPieceBDrop);
        EditorObject* pieceB = Selected();
        ASSERT_NE(pieceB, nullptr);
        // Without this check, a drop that made nothing would leave the first piece selected and
        // could pass for a success.
        ASSERT_NE(pieceB, pieceA) << "dropped on the level area: a second piece";
        // A dropped object lies exactly at the release point. The lead-in is lost only when an
        // object is dragged by its handle.
        ExpectAt(At(pieceB), Spot::kPieceBDrop, "made where it was dropped");
        ExpectAt(At(pieceB), Drag(Spot::kPieceBDrop, Spot::kPieceB), "moved by its handle");

        Tap(Spot::kTargetEntry);
        EditorObject* target = Selected();
        ASSERT_NE(target, nullptr);
        ExpectAt(At(target), Drag({0.0f, 0.0f}, Spot::kTarget), "moved by its handle");

        Drag(Spot::kAreaEntry, Spot::kAreaDrop);
        EditorObject* area = Selected();
        ASSERT_NE(area, nullptr);
        ASSERT_NE(area, target);
        ExpectAt(At(area), Drag(Spot::kAreaDrop, Spot::kArea), "moved by its handle");
        Frames(2);

        // Taken once and used three times: against the saved file, against the reopened level and
        // to look up the objects in the played one.
        const std::map<std::string, ObjectState> built = Objects();
        ASSERT_EQ(built.size(), 4u);
        EXPECT_EQ(Exceptions(), "");

        // ---- 2. saved through the toolbar and the file dialog
        Tap(Spot::kSave);
        ASSERT_TRUE(dialog->get_gameObject()->get_activeSelf()) << "a new level's save asks for a name";
        EXPECT_TRUE(dialog->InSaveMode());
        dialog->fileNameField->set_text(Str("session"));
        dialog->fileNameField->SendEndEdit();
        Tap(Spot::kConfirm);
        EXPECT_FALSE(dialog->get_gameObject()->get_activeSelf());
        // Only "session" was typed, so the dialog has added the ending itself.
        const fs::path file = folder.path / "session.level";
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(Utf8(toolbar->currentPath), file.string());
        const std::string saved = filestest::ReadText(file);
        // The level's text is made again after the save and must equal the file. That includes the
        // name, which saving has changed.
        EXPECT_EQ(saved, Utf8(level->ToText()));
        {
            ambrel::Object* root = Json::Deserialize(Str(saved.c_str()));
            ASSERT_TRUE(Json::IsDictionary(root)) << saved;
            EXPECT_EQ(Utf8(static_cast<ambrel::String*>(Json::Member(root, Keys::kName))), "session")
                << "the level takes the name it was saved under";
            auto* objects = static_cast<ambrel::List*>(Json::Member(root, Keys::kObjects));
            ASSERT_TRUE(Json::IsList(objects));
            std::map<std::string, std::string> kinds; // name -> kind
            for (int32_t i = 0; i < objects->size; ++i)
            {
                ambrel::Object* entry = ambrel::ListGet(objects, i);
                const std::string name = Utf8(static_cast<ambrel::String*>(Json::Member(entry, Keys::kName)));
                kinds[name] = Utf8(static_cast<ambrel::String*>(Json::Member(entry, Keys::kKind)));
                auto* position = static_cast<ambrel::List*>(Json::Member(entry, Keys::kPosition));
                ASSERT_EQ(position->size, 3);
                // The marker is in the file but not in the built map, so it is passed over here
                // and counted in the size check below.
                if (auto it = built.find(name); it != built.end())
                    ExpectAt({PieceData::ToSingleViaDecimal(ambrel::ListGet(position, 0)),
                              PieceData::ToSingleViaDecimal(ambrel::ListGet(position, 1))},
                             {it->second.position.x, it->second.position.y}, "saved position", 1e-5f);
            }
            EXPECT_EQ(objects->size, 5) << "the four objects and the marker";
            for (const auto& [name, state] : built)
                EXPECT_EQ(kinds[name], state.kind) << name;
        }

        // ---- 3. a new level, then the file reopened through the dialog
        Tap(Spot::kNew);
        EXPECT_TRUE(Objects().empty()) << "New: only the marker";
        EXPECT_EQ(Utf8(toolbar->currentPath), "");
        Tap(Spot::kOpen);
        ASSERT_TRUE(dialog->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(dialog->InSaveMode());
        // The test scene has no layout for the list, so the entries are spread out before one of
        // them is looked up and tapped.
        LayOutList();
        Tap(EntrySpot("session.level"));
        Tap(Spot::kConfirm);
        Frames(2); // the pieces rebuild their points
        EXPECT_FALSE(dialog->get_gameObject()->get_activeSelf());
        EXPECT_EQ(Utf8(toolbar->currentPath), file.string());
        ExpectSameObjects(Objects(), built);
        // Compares the two texts in canonical form, whereas the check right after saving compared
        // them character by character.
        EXPECT_EQ(editorworld::CanonicalText(level->ToText()), editorworld::CanonicalText(Str(saved.c_str())));
        EXPECT_FALSE(EditorHistory::CanUndo()) << "an opened level starts a fresh history";
        EXPECT_EQ(Exceptions(), "");

        // Something to undo and to redo: a second target on the body's path,
        // moved and moved back.
        Tap(Spot::kTargetEntry);
        EditorObject* second = Selected();
        ASSERT_NE(second, nullptr);
        // The landing place is kept, because the last step of the test checks that redo brings the
        // target back to it.
        const Vector2 moved = Drag({0.0f, 0.0f}, Spot::kSecondTargetMove);
        ExpectAt(At(second), moved, "moved");
        Tap(Spot::kUndo);
        // The drag reached the editor as several moves, yet one undo takes the target all the way
        // back to the origin, so a whole drag is one step of the history.
        ExpectAt(At(second), {0.0f, 0.0f}, "the move undone through the toolbar");
        // Making the target can still be undone and its move can be redone. Both directions are
        // therefore open before playing, which is what the button checks during and after play
        // rely on.
        ASSERT_TRUE(EditorHistory::CanUndo());
        ASSERT_TRUE(EditorHistory::CanRedo());
        EXPECT_TRUE(toolbar->undoButton->get_interactable());
        EXPECT_TRUE(toolbar->redoButton->get_interactable());

        // ---- 4. played: the throw goes through both targets and wins
        const std::string before = Utf8(level->ToText());
        Tap(Spot::kPlay);
        EXPECT_FALSE(editorUi->get_activeSelf());
        EXPECT_FALSE(level->container->get_activeSelf());
        VE::GameObject* instance = level->playInstance;
        ASSERT_TRUE(ambrel::IsAlive(instance));
        // The history still holds both steps, so the buttons are off because of playing and not
        // because there is nothing to undo.
        EXPECT_FALSE(toolbar->undoButton->get_interactable());
        EXPECT_FALSE(toolbar->redoButton->get_interactable());
        ambrel::ArrayOf<TargetLevelController*>* found = instance->GetComponentsInChildren<TargetLevelController>(true);
        ASSERT_EQ(found->length, 1u);
        TargetLevelController* rules = (*found)[0];
        for (const auto& [name, state] : built)
            EXPECT_NE(instance->get_transform()->Find(Str(name.c_str())), nullptr) << name << " is played";
        // The two are the target of the reopened file and the second one added since, which is not
        // in the saved file. The level is therefore played as it stands in the editor.
        EXPECT_EQ(rules->targets->size, 2) << "the targets the level holds, found at start";
        // The character may be missing for a while, so it is tested for being alive before its
        // animator is asked.
        const auto ready = [rules] {
            return ambrel::IsAlive(rules->character) &&
                   rules->character->GetComponent<VE::Animator>()->GetBool(Str(kReadyParameter));
        };
        // Waits at most 20 frames and stops as soon as the launcher is ready. The check after the
        // loop tells a timeout from success.
        for (int i = 0; i < 20 && !ready(); ++i)
            Frames(1);
        ASSERT_TRUE(ready()) << "the next body is signalled";
        // The tap spawner's part: the body where the player taps.
        VE::GameObject* body = rules->Spawn(Vector3{Spot::kSpawn.x, Spot::kSpawn.y, 0.0f});
        ASSERT_TRUE(ambrel::IsAlive(body));
        Frames(1);
        // Pulls the body down by 1.5 units in four steps and lets go, which throws it up towards
        // both targets.
        Drag(Spot::kSpawn, Spot::kPullTo, 4);
        EXPECT_TRUE(body->GetComponent<ThrownBody>()->thrown) << "released: thrown";
        // Ends at the first result the end screen shows, or after 300 frames. If the body misses,
        // the result is still 0 and the check below fails.
        for (int i = 0; i < 300 && endScreen->shownResult == 0; ++i)
            Frames(1);
        EXPECT_EQ(endScreen->shownResult, 1) << "the level is won";
        EXPECT_TRUE(rules->AllTargetsHit());
        EXPECT_FALSE(rules->playing);
        EXPECT_EQ(Exceptions(), "");

        // ---- Stop: the editor is back, the level as it was
        Tap(Spot::kPlay); // the stop button stands where play was
        EXPECT_TRUE(editorUi->get_activeSelf());
        EXPECT_TRUE(level->container->get_activeSelf());
        EXPECT_EQ(level->playInstance, nullptr);
        // The pointer was kept from before the stop, so this shows that the object itself was
        // destroyed and not only dropped by the level.
        EXPECT_FALSE(ambrel::IsAlive(instance)) << "the play instance is gone";
        EXPECT_TRUE(toolbar->playButton->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(toolbar->stopButton->get_gameObject()->get_activeSelf());
        // The text from before playing must come back character for character, so playing has
        // changed nothing that is saved.
        EXPECT_EQ(Utf8(level->ToText()), before);
        EXPECT_TRUE(toolbar->undoButton->get_interactable());
        EXPECT_TRUE(toolbar->redoButton->get_interactable());
        Tap(Spot::kRedo);
        // The pointer to the second target is still the one from before playing. The editor's
        // objects were hidden and not rebuilt, so the steps in the history still apply to them.
        ExpectAt(At(second), moved, "redo works again after playing");
        EXPECT_EQ(Exceptions(), "");
    }
    catch (const ambrel::ManagedException& e)
    {
        auto* exception = static_cast<ambrel::Exception*>(e.GetObject());
        ADD_FAILURE() << "raised " << exception->klass->name << ": " << Utf8(exception->message);
    }
}
} // namespace
