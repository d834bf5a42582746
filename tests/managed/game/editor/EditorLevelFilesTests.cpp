// The game's level files are editor levels: each opens in the editor and is
// saved back as the same level (same header, same objects with the same
// data), so levels made by the generator can be edited by hand.
#include "managed/kits/curvy/Curvy.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/play/SceneComponents.h"
#include "tests/managed/game/editor/EditorTestWorld.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace
{
using namespace editorworld;

std::string ReadLevel(const std::string& name)
{
    std::ifstream in(std::string(VELTO_SOURCE_DIR) + "/content/levels/" + name + ".level", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class EditorLevelFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The game's kinds as the editor knows them: pieces and force areas
        // carry a spline piece on a child (a tinted piece its colour too),
        // targets their hit count; trigger objects carry nothing to save.
        for (const char* kind : {"Piece", "ForceArea", "TintedPiece"})
            world.AddEditorPrefab(kind,
                                  [this, kind](VE::GameObject* go)
                                  {
                                      VE::GameObject* pieceObject = world.NewGameObject("Piece", go);
                                      auto* spline = world.Add<Curvy::Spline>(pieceObject);
                                      spline->set_Closed(true);
                                      world.Add<Game::LevelPiece>(pieceObject)->editable = false;
                                      if (std::string(kind) == "TintedPiece")
                                          world.Add<Game::TintColor>(go);
                                      if (std::string(kind) != "ForceArea")
                                          return;
                                      VE::GameObject* display = world.NewGameObject("Display", go);
                                      display->AddComponent<VE::MeshRenderer>();
                                      auto* shaded = world.Add<Game::ShadedAngle>(go);
                                      shaded->holder = display->get_transform();
                                      shaded->set_enabled(false); // no material to draw on here
                                  });
        world.AddEditorPrefab("Target",
                              [this](VE::GameObject* go)
                              {
                                  auto* counted = world.Add<Game::CountedObjects>(go);
                                  counted->objects = ambrel::NewList(ambrel::ClassOf<VE::GameObject>());
                              });
        for (const char* kind : {"RestPickup", "SlowZone", "SizeChanger"})
            world.AddEditorPrefab(kind, [](VE::GameObject*) {});
        level = world.NewLevel();
    }

    EditorWorld world;
    Game::EditorLevel* level = nullptr;
};

TEST_F(EditorLevelFiles, AGeneratedLevelOfEveryGroupSavesBackAsTheSameLevel)
{
    for (const char* name : {"G1_1", "G2_7", "G3_12", "G4_15", "G5_20"})
    {
        const std::string file = ReadLevel(name);
        ASSERT_FALSE(file.empty()) << name;
        ASSERT_TRUE(level->LoadFromText(Str(file.c_str()))) << name;
        world.Frames(2);
        // The marker is rebuilt, not read: its name is the editor's own copy's.
        level->marker->get_gameObject()->set_name(Str("Marker"));
        EXPECT_EQ(CanonicalText(level->ToText()), CanonicalText(Str(file.c_str()))) << name;
    }
}
} // namespace
