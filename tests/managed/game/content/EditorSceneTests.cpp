// The editor scene as the data builder writes it, on the player, used the
// way a person uses it: scripted touches on the palette, the gizmo, the
// toolbar, the piece panel and the file dialog; the level saved to a folder,
// opened again, played and stopped; and nothing in the log that says a part
// of the scene is missing.
#include "Platform/ambrel/Ref.h"
#include "managed/kits/localization/LanguageManager.h"
#include "Platform/uikit/InputScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/objects/LevelLoading.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/PlayerStartup.h"
#include "Runtime/player/PreloadManager.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Meshes.h"
#include "managed/game-support/tween/TweenEngine.h"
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
#include "managed/game/level/PieceHandles.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/SceneLoader.h"
#include "managed/game/screens/SceneNames.h"
#include "managed/game/services/GameAudio.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/HintRecorder.h"
#include "managed/game/services/PrefabRegistry.h"
#include "managed/ui/InputField.h"
#include "managed/ui/Text.h"
#include "tests/managed/game/GameTestWorld.h"
#include "tests/managed/game/content/BuiltGameTest.h"
#include "tests/player/BuiltDataPlayer.h"
#include "tests/player/LoadingTestSupport.h"
#include "tests/player/PlayerTestSupport.h"
#include "tools/databuild/GameContent.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
namespace VE = VeltoEngine;
namespace fs = std::filesystem;
using VE::Vector2;
using VE::Vector3;

std::string Utf8(ambrel::String* s)
{
    return s != nullptr ? ambrel::StringToUTF8(s) : std::string();
}

ambrel::String* Str(const std::string& s)
{
    return ambrel::NewString(s.c_str());
}

// The device point over a world point: the camera shows 24 points a unit
// around the centre of the 320 x 480 view, y turned down.
Vector2 PointOfWorld(Vector2 w)
{
    return {160.0f + 24.0f * w.x, 240.0f - 24.0f * w.y};
}
// The device point over a spot of the 640 x 960 canvas (origin at its centre).
Vector2 PointOfCanvas(Vector2 c)
{
    return {160.0f + c.x * 0.5f, 240.0f - c.y * 0.5f};
}
// The device point over an overlay element placed at that screen pixel.
Vector2 PointOfPixel(Vector3 p)
{
    return {p.x * 0.5f, 480.0f - p.y * 0.5f};
}

std::string Text(Vector2 p)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g %g", p.x, p.y);
    return text;
}

// Where the scene places its controls (canvas units, see GameEditorScene.cpp).
namespace Spot
{
constexpr Vector2 kNew{-280, 446}, kOpen{-200, 446}, kSave{-120, 446}, kUndo{40, 446}, kRedo{120, 446}, kPlay{200, 446};
constexpr Vector2 kPieceEntry{-100, -420};
// The piece panel's add-point button: the right column, its third row.
constexpr Vector2 kAddPoint{231 - 41, 392 - 34 * 14};
// The confirm and cancel buttons of the file dialog.
constexpr Vector2 kConfirm{80, -220}, kCancel{170, -220};
} // namespace Spot

class BuiltEditor : public BuiltGameTest
{
protected:
    void SetUp() override
    {
        frameStep = 1.0 / 60.0;
        ASSERT_NO_FATAL_FAILURE(BuiltGameTest::SetUp());
        char pattern[] = "/tmp/velto-editor-scene-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }

    void TearDown() override
    {
        m_Touch.reset();
        BuiltGameTest::TearDown();
        Game::EditorHistory::Clear();
        Game::EditorSelection::selected = nullptr;
        Game::EditorSelection::SelectionChanged = nullptr;
        Game::EditorShortcuts::enabled = true;
        Game::EditorShortcuts::playing = false;
        Game::BackgroundClick::armed = false;
        Game::EditablePoint::deleteArmed = false;
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
        if (!m_Saved.empty())
            fs::remove(m_Saved, ignored);
    }

    // The touches of the frame reach the player first.
    void Frame() override
    {
        EngineBeforeFrame();
        BuiltGameTest::Frame();
    }

    // The splash, the menu, then the editor by its name.
    void EnterEditor()
    {
        ASSERT_TRUE(RunUntilScene(1, 600)) << m_Console.ConsoleText();
        Game::SceneLoader::Load(Str(Game::SceneNames::kEditor));
        ASSERT_TRUE(RunUntilScene(3, 600)) << m_Console.ConsoleText();
        // Touches as the player gets them, on the scene's screen.
        m_Touch.emplace();
        Frames(3);
        level = Game::EditorLevel::Instance;
        ASSERT_TRUE(ambrel::IsAlive(level)) << m_Console.ConsoleText();
        toolbar = VE::EngineObject::FindObjectOfType<Game::EditorToolbar>();
        ASSERT_TRUE(ambrel::IsAlive(toolbar));
        dialog = toolbar->levelDialog;
        ASSERT_TRUE(ambrel::IsAlive(dialog));
    }

    void Play(const std::string& script, int frames)
    {
        std::string errors;
        ASSERT_TRUE(StartInputReplay(script, errors)) << errors;
        Frames(frames);
        EXPECT_TRUE(IsInputReplayFinished());
    }
    void Tap(Vector2 point) { Play("0 tap 1 " + Text(point) + "\n", 4); }
    // Press, a few pixels towards the end (the drag begins), on in even
    // steps, release there.
    void Drag(Vector2 from, Vector2 to, int steps = 6)
    {
        const float dx = to.x - from.x, dy = to.y - from.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        std::string script = "0 down 1 " + Text(from) + "\n";
        script += "1 move 1 " + Text({from.x + dx / length * 4.0f, from.y + dy / length * 4.0f}) + "\n";
        for (int i = 1; i <= steps; ++i)
        {
            const float t = float(i) / float(steps);
            script += std::to_string(i + 1) + " move 1 " + Text({from.x + dx * t, from.y + dy * t}) + "\n";
        }
        script += std::to_string(steps + 2) + " up 1 " + Text(to) + "\n";
        Play(script, steps + 6);
    }

    Game::EditorObject* Selected() { return Game::EditorSelection::GetLiveSelection(); }
    static Vector2 At(VE::Component* c)
    {
        const Vector3 p = c->get_transform()->get_position();
        return {p.x, p.y};
    }
    // The editor objects of the level but its marker.
    int32_t ObjectCount()
    {
        int32_t count = 0;
        for (Game::EditorObject* o : *level->container->GetComponentsInChildren<Game::EditorObject>(false))
            if (Utf8(o->kind) != Game::LevelFile::kMarkerKind)
                ++count;
        return count;
    }
    // Where the dialog lists the entry of that label.
    bool EntryPoint(const std::string& label, Vector2& point)
    {
        for (Game::FileDialogItem* item : *dialog->GetComponentsInChildren<Game::FileDialogItem>(false))
            if (Utf8(item->label->get_text()) == label)
            {
                point = PointOfPixel(item->get_transform()->get_position());
                return true;
            }
        return false;
    }
    // Log lines that say something went wrong.
    std::string Faults()
    {
        std::string found;
        for (const std::string& line : m_Console.ConsoleTexts())
            if (line.find("Exception") != std::string::npos || line.find("doesn't exist") != std::string::npos ||
                line.find("rror") != std::string::npos || line.find("was not loaded") != std::string::npos ||
                line.find("no editor prefab") != std::string::npos || line.find("Recursive") != std::string::npos ||
                line.find("corrupted") != std::string::npos || line.find("serialized fields") != std::string::npos)
                found += line + "\n";
        return found;
    }

    std::optional<gameworld::TouchScreen> m_Touch;
    fs::path m_Folder;
    // A level file the test saved in the player's levels folder.
    fs::path m_Saved;
    Game::EditorLevel* level = nullptr;
    Game::EditorToolbar* toolbar = nullptr;
    Game::FileDialog* dialog = nullptr;
};

TEST_F(BuiltEditor, ThePaletteTheInspectorAndTheToolbarAreWiredToTheLevel)
{
    ASSERT_NO_FATAL_FAILURE(EnterEditor());
    auto* views = VE::EngineObject::FindObjectsOfType(VE::TypeOf<Game::PaletteEntryView>());
    ASSERT_NE(views, nullptr);
    ASSERT_EQ(views->length, 3u) << "a wall, a force area, a target";
    for (VE::EngineObject* o : *views)
    {
        auto* view = static_cast<Game::PaletteEntryView*>(o);
        ASSERT_TRUE(ambrel::IsAlive(view->prefab)) << Utf8(view->get_gameObject()->get_name()) << " found its editor prefab";
        EXPECT_NE(view->prefab->GetComponent<Game::EditorObject>()->gizmoPrefab, nullptr) << "movable";
        EXPECT_FALSE(Utf8(view->label->get_text()).empty());
    }
    auto* inspector = VE::EngineObject::FindObjectOfType<Game::LevelInspector>();
    ASSERT_TRUE(ambrel::IsAlive(inspector));
    EXPECT_EQ(Utf8(inspector->throwsField->get_text()), std::to_string(level->throwsLeft))
        << "the level's settings are shown";
    EXPECT_FALSE(inspector->transformPanel->get_activeSelf()) << "nothing selected: no object panels";
    auto* shortcuts = VE::EngineObject::FindObjectOfType<Game::EditorShortcuts>();
    ASSERT_TRUE(ambrel::IsAlive(shortcuts));
    EXPECT_GE(shortcuts->commands->size, 7);
    for (int32_t i = 0; i < shortcuts->commands->size; ++i)
    {
        auto* command = static_cast<Game::KeyCommand*>(ambrel::ListGet(shortcuts->commands, i));
        ASSERT_EQ(command->targets->size, 1) << Utf8(command->name);
        EXPECT_TRUE(ambrel::IsAlive(static_cast<VE::GameObject*>(ambrel::ListGet(command->targets, 0)))) << Utf8(command->name);
    }
    EXPECT_NE(Game::DragPreview::instance, nullptr);
    // What the scene draws at its root is its own background only: its
    // prefabs (the body's skins among them) wait in their inactive holder.
    for (VE::EngineObject* o : *VE::EngineObject::FindObjectsOfType(VE::TypeOf<VE::Renderer>()))
    {
        auto* renderer = static_cast<VE::Renderer*>(o);
        if (renderer->get_transform()->get_parent() == nullptr)
        {
            EXPECT_EQ(Utf8(renderer->get_gameObject()->get_name()), "Background");
        }
    }

    // A tap on each entry places one of its kind at the origin, selected.
    for (float x : {-100.0f, 0.0f, 100.0f})
    {
        Tap(PointOfCanvas({x, Spot::kPieceEntry.y}));
        ASSERT_NE(Selected(), nullptr) << x;
    }
    Frames(3);
    EXPECT_EQ(ObjectCount(), 3);
    EXPECT_EQ(Faults(), "");
}

TEST_F(BuiltEditor, EveryLabelOfThePanelsAndTheToolbarFitsOnOneLineInItsRect)
{
    ASSERT_NO_FATAL_FAILURE(EnterEditor());
    // The selection's panels are shown for a wall: their labels count too.
    Tap(PointOfCanvas(Spot::kPieceEntry));
    ASSERT_NE(Selected(), nullptr);
    Frames(2);
    int checked = 0;
    for (VE::EngineObject* o : *VE::EngineObject::FindObjectsOfType(VE::TypeOf<VE::UI::Text>()))
    {
        auto* text = static_cast<VE::UI::Text*>(o);
        const std::string shown = Utf8(text->get_text());
        if (shown.empty() || !text->get_gameObject()->get_activeInHierarchy())
            continue;
        auto* rect = static_cast<VE::RectTransform*>(text->get_transform());
        const VE::Rect box = rect->get_rect();
        EXPECT_LE(text->get_widthPreferred(), box.width) << shown << " is cut off or wraps";
        EXPECT_LE(text->get_heightPreferred(), box.height) << shown;
        ++checked;
    }
    EXPECT_GT(checked, 40) << "the toolbar's, the columns' and the palette's labels";
}

TEST_F(BuiltEditor, ALevelMadeByTouchIsMovedUndoneSavedOpenedAgainPlayedAndStopped)
{
    ASSERT_NO_FATAL_FAILURE(EnterEditor());
    // Levels are saved in the persistent data folder's levels folder, never
    // in the folder the player was started from.
    const fs::path levels = fs::path(Utf8(VE::Application::get_persistentDataPath())) / "levels";
    ASSERT_NE(fs::weakly_canonical(levels.parent_path()), fs::weakly_canonical(fs::current_path()));
    m_Saved = levels / "made by touch.level";

    // A wall dragged out of the palette lands where it was dropped, selected.
    const Vector2 drop{1.0f, 2.0f};
    Drag(PointOfCanvas(Spot::kPieceEntry), PointOfWorld(drop));
    Game::EditorObject* piece = Selected();
    ASSERT_NE(piece, nullptr) << m_Console.ConsoleText();
    EXPECT_EQ(Utf8(piece->kind), "Piece");
    EXPECT_NEAR(At(piece).x, drop.x, 0.1f);
    EXPECT_NEAR(At(piece).y, drop.y, 0.1f);
    ASSERT_TRUE(ambrel::IsAlive(piece->gizmo)) << "selected: its gizmo";
    EXPECT_EQ(ObjectCount(), 1);
    auto* inspector = VE::EngineObject::FindObjectOfType<Game::LevelInspector>();
    EXPECT_TRUE(inspector->transformPanel->get_activeSelf());
    EXPECT_TRUE(inspector->piecePanel->get_activeSelf());

    // Moved by its gizmo's move handle, then the move undone on the toolbar.
    const Vector2 to{-0.5f, -1.5f};
    Drag(PointOfWorld(drop), PointOfWorld(to));
    EXPECT_NEAR(At(piece).x, to.x, 0.3f) << "moved";
    EXPECT_NEAR(At(piece).y, to.y, 0.3f);
    ASSERT_TRUE(Game::EditorHistory::CanUndo());
    Tap(PointOfCanvas(Spot::kUndo));
    EXPECT_NEAR(At(piece).x, drop.x, 0.1f) << "undone";
    EXPECT_NEAR(At(piece).y, drop.y, 0.1f);
    // The shortcuts: control, shift and Z redoes; control and Z undoes.
    Play("0 key down left ctrl\n0 key down left shift\n1 press z\n3 key up left shift\n3 key up left ctrl\n", 5);
    EXPECT_NEAR(At(piece).x, to.x, 0.3f) << "redone by its keys";
    Play("0 key down left ctrl\n1 press z\n3 key up left ctrl\n", 5);
    EXPECT_NEAR(At(piece).x, drop.x, 0.1f) << "undone by its keys";
    Tap(PointOfCanvas(Spot::kRedo));
    EXPECT_NEAR(At(piece).x, to.x, 0.3f) << "redone";

    // A point added through the piece panel and a click on the level area:
    // the point gets its handles and marker.
    auto* shape = piece->GetComponentInChildren<Game::LevelPiece>();
    ASSERT_NE(shape, nullptr);
    const int32_t corners = shape->spline->get_ControlPointCount();
    EXPECT_EQ(corners, 3) << "a new wall is a triangle";
    Tap(PointOfCanvas(Spot::kAddPoint));
    EXPECT_TRUE(Game::BackgroundClick::armed) << m_Console.ConsoleText();
    Tap(PointOfWorld({-2.0f, 1.0f}));
    EXPECT_FALSE(Game::BackgroundClick::armed);
    Frames(3);
    ASSERT_EQ(shape->spline->get_ControlPointCount(), corners + 1);
    for (int32_t i = 0; i < corners + 1; ++i)
        EXPECT_TRUE(ambrel::IsAlive(shape->spline->GetControlPoint(i)->GetComponent<Game::EditablePoint>())) << i;
    auto* point = shape->spline->GetControlPoint(0)->GetComponent<Game::EditablePoint>();
    ASSERT_TRUE(ambrel::IsAlive(point)) << "an editable point";
    ASSERT_TRUE(ambrel::IsAlive(point->cubeMarker));
    VE::Mesh* square = point->cubeMarker->GetComponent<VE::MeshFilter>()->get_sharedMesh();
    ASSERT_TRUE(ambrel::IsAlive(square));
    EXPECT_GT(square->get_vertexCount(), 0) << "the marker is drawn";
    EXPECT_EQ(Faults(), "");

    // The open dialog covers the screen and Cancel closes it, changing nothing.
    Tap(PointOfCanvas(Spot::kOpen));
    ASSERT_TRUE(dialog->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(Game::EditorShortcuts::enabled) << "no shortcuts while the dialog is shown";
    Tap(PointOfCanvas(Spot::kPieceEntry));
    EXPECT_EQ(ObjectCount(), 1) << "the palette is not reached through the dialog";
    // Nor is the level: a click on the dialog over the wall selects nothing.
    Game::EditorSelection::Select(nullptr, false);
    Tap(PointOfWorld(At(piece)));
    EXPECT_EQ(Selected(), nullptr) << "the wall behind the dialog stays unselected";
    // The dialog lists the levels folder and goes no higher.
    EXPECT_EQ(Utf8(dialog->currentFolder), levels.string());
    dialog->GoToParent();
    EXPECT_EQ(Utf8(dialog->currentFolder), levels.string());
    Tap(PointOfCanvas(Spot::kCancel));
    EXPECT_FALSE(dialog->get_gameObject()->get_activeSelf()) << "cancelled";
    Tap(PointOfWorld(At(piece)));
    EXPECT_EQ(Selected(), piece) << "without the dialog the click reaches the wall";
    EXPECT_TRUE(Game::EditorShortcuts::enabled);
    EXPECT_EQ(Utf8(toolbar->currentPath), "");

    // Saved through the toolbar and the save dialog into the folder.
    Tap(PointOfCanvas(Spot::kSave));
    ASSERT_TRUE(dialog->get_gameObject()->get_activeSelf()) << "a new level's save asks for a name";
    ASSERT_TRUE(dialog->InSaveMode());
    // The name as the field's keyboard hands it over.
    dialog->fileNameField->set_text(Str("made by touch"));
    dialog->fileNameField->SendEndEdit();
    EXPECT_EQ(Utf8(dialog->fileNameField->get_text()), "made by touch");
    Tap(PointOfCanvas(Spot::kConfirm));
    EXPECT_FALSE(dialog->get_gameObject()->get_activeSelf());
    const fs::path file = m_Saved;
    ASSERT_TRUE(fs::exists(file)) << m_Console.ConsoleText();
    EXPECT_EQ(Utf8(toolbar->currentPath), file.string());
    EXPECT_EQ(Utf8(level->levelName), "made by touch") << "the level takes its file's name";
    std::ifstream in(file);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), Utf8(level->ToText()));

    // A new level, then the file opened again through the open dialog.
    Tap(PointOfCanvas(Spot::kNew));
    EXPECT_EQ(ObjectCount(), 0) << "New: only the marker";
    Tap(PointOfCanvas(Spot::kOpen));
    ASSERT_TRUE(dialog->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(dialog->InSaveMode());
    Frames(2); // the list lays out its entries
    Vector2 entry;
    ASSERT_TRUE(EntryPoint("made by touch.level", entry)) << "the folder's level file is listed";
    Tap(entry);
    Tap(PointOfCanvas(Spot::kConfirm));
    Frames(2);
    EXPECT_FALSE(dialog->get_gameObject()->get_activeSelf());
    EXPECT_EQ(Utf8(toolbar->currentPath), file.string()) << m_Console.ConsoleText();
    EXPECT_EQ(ObjectCount(), 1) << "the wall is back";
    EXPECT_EQ(Utf8(level->ToText()), saved.str());

    // Played, then stopped: the editor comes back with the level as it was.
    Tap(PointOfCanvas(Spot::kPlay));
    ASSERT_TRUE(ambrel::IsAlive(level->playInstance)) << m_Console.ConsoleText();
    EXPECT_FALSE(level->editorUi->get_activeSelf());
    EXPECT_TRUE(Game::EditorShortcuts::playing);
    // A press on the level brings a body to throw, once the launcher is ready.
    Frames(30);
    Tap(PointOfWorld({0.0f, -3.0f}));
    EXPECT_NE(VE::EngineObject::FindObjectOfType<Game::ThrownBody>(), nullptr) << "a body to throw";
    Tap(PointOfCanvas(Spot::kPlay)); // Stop stands where Play was
    Frames(2);
    EXPECT_EQ(level->playInstance, nullptr);
    EXPECT_EQ(VE::EngineObject::FindObjectOfType<Game::ThrownBody>(), nullptr) << "the body went with the play";
    EXPECT_TRUE(level->editorUi->get_activeSelf());
    EXPECT_FALSE(Game::EditorShortcuts::playing);
    EXPECT_EQ(Utf8(level->ToText()), saved.str());
    EXPECT_EQ(Faults(), "");
}
} // namespace
