// The game's assets as the data builder makes them: the thrown body, the
// launcher and the burst described into a scene the player loads, where a
// level spawns the body and a pull and a throw drive its face, aim aids and
// the launcher's animator; the sound table and the music loops; the texts of
// the five languages read as the localization kit and the level table read
// them.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/kits/localization/LanguageManager.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/animation/Animator.h"
#include "Runtime/ios/PlayerEntryPoints.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/MeshRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/physics/Rigidbody2D.h"
#include "Runtime/player/PlayerLoop.h"
#include "Runtime/player/ResourceManager.h"
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/PropertySheet.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderRuntime.h"
#include "managed/engine-api/Objects.h"
#include "managed/game-support/tween/TweenEngine.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/common/ShaderProperties.h"
#include "managed/game/level/LevelTable.h"
#include "managed/game/level/SplineColliders.h"
#include "managed/game/play/AimAids.h"
#include "managed/game/play/BodyFace.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelTriggers.h"
#include "managed/game/play/SceneComponents.h"
#include "managed/game/play/SoundPlayer.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/screens/LevelSelectScreens.h"
#include "managed/game/screens/MenuScreens.h"
#include "managed/game/services/GameSettings.h"
#include "managed/game/services/Skins.h"
#include "managed/game/ui/LocalizedText.h"
#include "managed/ui/Image.h"
#include "tests/managed/game/ScriptLookup.h"
#include "tests/player/BuiltDataPlayer.h"
#include "tests/player/PlayerTestSupport.h"
#include "tests/support/ScopedLogCapture.h"
#include "tools/databuild/AudioContent.h"
#include "tools/databuild/GameAssets.h"
#include "tools/databuild/GameAssetsData.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace gameassets
{
namespace
{
namespace VE = VeltoEngine;
using databuild::SceneObjects;

// Finds a game object by its full scene path and returns null when there is none. Inactive objects
// are found too, which the tests need for everything under the inactive Prefabs holder. If several
// share a path, the first one listed is returned.
Velto::GameObject* NativeAt(const std::string& path)
{
    std::vector<Object*> found;
    FindAllObjectsDerivedFrom(kClassGameObject, found, false);
    for (Object* o : found)
        if (auto* go = static_cast<Velto::GameObject*>(o); databuild::SceneObjectPath(*go) == path)
            return go;
    return nullptr;
}

using gametest::ScriptOn;

// Goes from a managed reference to the native object behind it. The result is null for a null
// reference, for one whose native pointer is gone, and for an object of another class, so a test
// can assert on it directly.
template <typename Native> Native* NativeOf(VE::EngineObject* managed)
{
    return managed != nullptr ? dynamic_cast<Native*>(static_cast<::Object*>(managed->m_CachedPtr)) : nullptr;
}

// Walks down from root one name at a time: for "Pivot/Visual" it looks for "Pivot" among root's
// children, then for "Visual" among that child's. It is needed for spawned copies, whose parts
// share names with the prefab's. A name that is not there ends the walk with null.
Velto::GameObject* ChildAt(Velto::GameObject& root, const std::string& relative)
{
    Transform* t = &root.GetTransform();
    size_t start = 0;
    while (t != nullptr && start <= relative.size())
    {
        const size_t slash = relative.find('/', start);
        // For the last name slash is npos, and the huge count that results is cut by substr to the
        // rest of the string.
        const std::string name = relative.substr(start, slash - start);
        Transform* next = nullptr;
        // The loop does not stop at a match, so of several children with one name the last is
        // taken.
        for (size_t i = 0; i < t->GetChildrenCount(); ++i)
            if (t->GetChild(i).GetGameObject().GetName() == name)
                next = &t->GetChild(i);
        t = next;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return t != nullptr ? &t->GetGameObject() : nullptr;
}

// Clears the C++ statics that point at managed objects, since those would otherwise carry over
// from a test that ran earlier in the process. It must run once the runtime is up and before the
// scene loads: the scripts set some of these statics themselves, such as the skin collection's
// Instance.
void ForgetGameStatics()
{
    Tween::TweenEngine::isQuitting = false;
    Tween::TweenEngine::runningTweens = nullptr;
    // The class constructor is run by hand to set up the tween engine again after the old list of
    // running tweens was dropped.
    Tween::TweenEngine::Cctor();
    Tween::TweenEngine::driver = nullptr;
    Game::GameSettings::Instance = nullptr;
    Game::SkinCollection::Instance = nullptr;
    Game::SkinCollection::current = nullptr;
    Game::SkinModel::fallbackIndex = 0;
    Game::SoundPlayer::soundTable = nullptr;
    SmartLocalization::LanguageManager::s_Instance = nullptr;
}

// The tests count from this number: after the first frames one throw is spent and kThrows - 1 are
// left.
constexpr int32_t kThrows = 3;
const char* const kMaterialNames[] = {
    databuild::kPieceMaterial, databuild::kForceAreaMaterial, databuild::kTargetMaterial,     databuild::kPulseMaterial,
    databuild::kBodyMaterial,  databuild::kBurstMaterial,     databuild::kShadedAngleMaterial};

// A level of three throws whose launcher is the game's, with the body
// prefab and the burst under an inactive holder, and the game's settings.
SceneObjects PlayScene()
{
    SceneObjects scene;
    scene.objects.push_back({"Prefabs"});
    // back() is the holder just pushed. Turning off the holder alone keeps the body and the burst
    // out of play but leaves their own active flags set, so a copy made outside it is active at
    // once.
    scene.objects.back().active = false;
    databuild::DescribeThrownBody(scene, "Prefabs/Body");
    databuild::DescribeBurst(scene, "Prefabs/Burst");
    scene.objects.push_back({"Level"});
    databuild::DescribeLauncher(scene, "Level/Launcher");
    // The function fills the script's fields when the scene is built. Its references are looked up
    // by scene path, so these strings must stay equal to the paths described above.
    scene.scripts.push_back({"Level", Game::kGameAssembly, Game::kGameNamespace, "TargetLevelController",
                             [](MonoBehaviour& c, const databuild::SceneRefs& refs)
                             {
                                 // The instance is reinterpreted without a check, so the type
                                 // named here has to be the class named in this same entry.
                                 auto* level = reinterpret_cast<Game::TargetLevelController*>(c.GetInstance());
                                 level->character = refs.GameObject<VE::GameObject>("Level/Launcher");
                                 level->bodyPrefab = refs.Script<Game::ThrownBody>("Prefabs/Body");
                                 level->throwsLeft = kThrows;
                             }});
    // The skins, their models under an inactive holder of the services.
    scene.objects.push_back({"Skins"});
    scene.objects.push_back({"Skins/Models"});
    // The models wait here inactive like the prefabs; the spawned body gets its own copy of the
    // current one.
    scene.objects.back().active = false;
    databuild::DescribeSkinModels(scene, "Skins/Models");
    scene.scripts.push_back({"Skins", Game::kGameAssembly, Game::kGameNamespace, "SkinCollection",
                             [](MonoBehaviour& c, const databuild::SceneRefs& refs)
                             { databuild::FillSkinCollection(c, refs, "Skins/Models"); }});
    // The sounds play at the settings' volume.
    scene.objects.push_back({"Settings"});
    scene.scripts.push_back({"Settings", Game::kGameAssembly, Game::kGameNamespace, "GameSettings"});
    // A target keeps the level from being won at once.
    scene.objects.push_back({"Looks"});
    scene.objects.push_back({"Target", {"CircleCollider2D"}});
    // The burst test reads this 6 back as the x of the burst's position.
    scene.objects.back().position = Vector3f(6.0f, 0.0f, 0.0f);
    // Drawn in the game's target material, whose colours a burst takes.
    scene.objects.push_back({"Target/Look", {"MeshFilter", "MeshRenderer"}});
    scene.objects.back().setup = [](Velto::GameObject& go, databuild::SampleBuilder& b, databuild::SceneRefs& refs)
    {
        // Puts the game's materials among the references, so that the lookup by name on the next
        // line finds one.
        databuild::AddGameMaterials(b, refs);
        auto* material = static_cast<Material*>(refs.Asset(databuild::kTargetMaterial));
        // The renderer needs a material slot before slot 0 can be filled.
        go.QueryComponent<MeshRenderer>()->SetMaterialCount(1);
        go.QueryComponent<MeshRenderer>()->SetMaterial(material->GetInstanceID(), 0);
    };
    // A renderer for each of the game's materials, so that the scene keeps them all.
    for (const char* name : kMaterialNames)
    {
        // The name is part of the path a test uses: the target material's renderer is found at
        // "Looks/", the material's name and " look".
        scene.objects.push_back({std::string("Looks/") + name + " look", {"MeshRenderer"}});
        scene.objects.back().setup =
            [name](Velto::GameObject& go, databuild::SampleBuilder&, databuild::SceneRefs& refs)
        {
            auto* material = static_cast<Material*>(refs.Asset(name));
            go.QueryComponent<MeshRenderer>()->SetMaterialCount(1);
            go.QueryComponent<MeshRenderer>()->SetMaterial(material->GetInstanceID(), 0);
        };
    }
    scene.scripts.push_back({"Target", Game::kGameAssembly, Game::kGameNamespace, "Target"});
    return scene;
}

// The languages' texts as the kit reads them: "<key>=<text>" lines.
std::map<std::string, std::string> ReadTable(const std::string& text)
{
    // A line such as "Menu.Play=Play" gives the key "Menu.Play" and the text "Play". A key that
    // comes twice keeps its last text, so the table ends up smaller than the list of keys, which
    // the text test makes use of.
    std::map<std::string, std::string> table;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        // A last line without a line break sets start to the end of the text, which ends the loop
        // after that line.
        start = end == std::string::npos ? text.size() : end + 1;
        // The first '=' splits the line, so a text may hold further ones. Lines without one, and
        // lines that begin with '#', are passed over.
        const size_t eq = line.find('=');
        if (!line.empty() && line[0] != '#' && eq != std::string::npos)
            table[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return table;
}

// Plays the built scene in a real player for each test. The steps of SetUp depend on each other:
// the runtime first, then clean statics, then the scene built and loaded, then the sounds.
class GameAssetsPlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure inside a helper returns from that helper alone. This macro also ends
        // SetUp, so nothing below runs on a player that did not start.
        ASSERT_NO_FATAL_FAILURE(m_Player.StartRuntime());
        // Placed between the two starts because running the tween engine's class constructor needs
        // the runtime, while the scripts loaded by StartPlayer set statics that must not be
        // cleared afterwards.
        ForgetGameStatics();
        databuild::DataBuildOptions options;
        options.objects = PlayScene();
        ASSERT_NO_FATAL_FAILURE(m_Player.StartPlayer(options));
        SetPlayerPause(kPlayerRunning);
        // The sound table among the player's resources, as the game loads it.
        m_Sounds = databuild::AddGameSoundTable(GetResourceManager(), GetMonoManager(), m_Player.Data());
        // The table is loaded by its resource path, so this can come only after the line above has
        // added it to the resource manager.
        Game::SoundPlayer::LoadSoundTable();
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp failed, in which case there may be no runtime whose
        // statics could be reset.
        if (IsScriptingRuntimeInitialized())
        {
            // The tween statics are dropped before the player stops, so the next test does not
            // start with tweens or a driver from this one.
            Tween::TweenEngine::isQuitting = false;
            Tween::TweenEngine::runningTweens = nullptr;
            Tween::TweenEngine::driver = nullptr;
        }
        m_Player.Stop(false);
    }
    // Runs frames of 1/60 s on the manual clock, so motion does not depend on how fast the test
    // runs: 90 frames are 1.5 s of play. The clock is advanced before each loop, which then sees
    // the new time.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            EngineBeforeFrame();
            m_Clock.Advance(1.0 / 60.0);
            PlayerLoop();
        }
    }

    // Declared before the player, which takes a reference to it in its initializer. Members are
    // made in this order and destroyed in reverse, so the capture outlives the player.
    velto::test::ScopedLogCapture m_Console;
    built_player::BuiltDataPlayer m_Player{m_Console};
    player_test::ManualClock m_Clock;
    std::vector<Object*> m_Sounds;
};

float AnimatorFloat(Animator& animator, const char* name)
{
    // No pull is negative, so if the lookup writes nothing the -1 fails a comparison instead of
    // passing for a pull of 0.
    float value = -1.0f;
    animator.GetFloatID(Animator::StringToHash(name), value);
    return value;
}
bool AnimatorBool(Animator& animator, const char* name)
{
    // A lookup that writes nothing leaves false, so the checks for true are the ones that show the
    // controller has the parameter.
    bool value = false;
    animator.GetBoolID(Animator::StringToHash(name), value);
    return value;
}
} // namespace

// Looks at the loaded prefab without running a frame. Scripts, bones, blend shapes and references
// are checked one by one because a reference lost in the build would otherwise show up much later,
// as a script that does nothing.
TEST_F(GameAssetsPlayer, TheBodyPrefabLoadsWhole)
{
    Velto::GameObject* body = NativeAt("Prefabs/Body");
    ASSERT_NE(body, nullptr) << m_Console.ConsoleText();
    EXPECT_EQ(GetTagManager().TagToString(body->GetTag()), Game::playerTag);
    EXPECT_EQ(int(body->GetLayer()), databuild::kBodyLayer);
    EXPECT_NE(body->QueryComponent<Rigidbody2D>(), nullptr);
    for (const char* script : {"ThrownBody", "BodyLives", "ImpactSquash"})
    {
        // Scripts are all MonoBehaviour components natively, so they are told apart by the class
        // name of their script. A behaviour without a script is stepped over.
        bool found = false;
        for (int i = 0; i < body->GetComponentCount(); ++i)
            if (auto* b = dynamic_cast<MonoBehaviour*>(&body->GetComponentAtIndex(i)))
                found = found || (b->GetScript() != nullptr && b->GetScript()->GetScriptClassName() == script);
        EXPECT_TRUE(found) << script;
    }
    // The face: a skinned mesh over its two bones with the two blend shapes in order.
    Velto::GameObject* face = NativeAt("Prefabs/Body/Pivot/Visual/Face");
    ASSERT_NE(face, nullptr);
    auto* renderer = face->QueryComponent<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    Mesh* mesh = renderer->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(renderer->GetBones().size(), 2u);
    // Skinning pairs each bone with the bind pose at the same index, so the two counts have to
    // agree.
    EXPECT_EQ(mesh->GetBindPose().size(), 2u);
    const BlendShapeData& shapes = mesh->GetBlendShapeData();
    ASSERT_EQ(shapes.channels.size(), 2u);
    // The order matters as much as the names: weights are set by index, and the throwing test
    // reads 0 as the stretch and 1 as the mouth.
    EXPECT_EQ(std::string(shapes.channels[0].name.c_str()), databuild::kFaceStretchShape);
    EXPECT_EQ(std::string(shapes.channels[1].name.c_str()), databuild::kFaceMouthShape);
    // A shape without vertices would load and take weights but move nothing.
    for (const MeshBlendShape& shape : shapes.shapes)
        EXPECT_GT(shape.vertexCount, 0u);

    // Every reference the scripts need survived the round trip through the file.
    auto* squash = ScriptOn<Game::ImpactSquash>(body);
    ASSERT_NE(squash, nullptr);
    EXPECT_NE(squash->pivot, nullptr);
    EXPECT_NE(squash->visual, nullptr);
    auto* stretch = ScriptOn<Game::FaceStretch>(face);
    ASSERT_NE(stretch, nullptr);
    EXPECT_NE(stretch->face, nullptr);
    EXPECT_NE(stretch->stretchCurve, nullptr);
    EXPECT_NE(stretch->expressionCurve, nullptr);
    ASSERT_NE(ScriptOn<Game::BlinkFace>(face), nullptr);
    EXPECT_NE(ScriptOn<Game::BlinkFace>(face)->blinkCurve, nullptr);
    auto* look = ScriptOn<Game::LookOffsets>(face);
    ASSERT_NE(look, nullptr);
    ASSERT_NE(look->parts, nullptr);
    EXPECT_EQ(look->parts->length, 2u);
    auto* model = ScriptOn<Game::SkinModel>(NativeAt("Prefabs/Body/Pivot/Visual"));
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->fallbackModels, nullptr);
    // One fallback model is expected for each skin id, so a skin added to the list must get its
    // model here too.
    EXPECT_EQ(model->fallbackModels->length, databuild::GameSkinIds().size());
    for (VE::GameObject* skin : *model->fallbackModels)
        EXPECT_NE(skin, nullptr);
    auto* dots = ScriptOn<Game::AimDots>(NativeAt("Prefabs/Body/Arrow canvas/Arrow/Aim"));
    ASSERT_NE(dots, nullptr);
    EXPECT_NE(dots->dotPrefab, nullptr);
    ASSERT_NE(dots->dotSprites, nullptr);
    EXPECT_EQ(dots->dotSprites->size, 1);
    // A list of the right size can still hold an empty reference, so the entry itself is checked
    // after the count.
    EXPECT_NE(ambrel::ListGet(dots->dotSprites, 0), nullptr);
    auto* arrow = ScriptOn<Game::AimArrow>(NativeAt("Prefabs/Body/Arrow canvas"));
    ASSERT_NE(arrow, nullptr);
    EXPECT_NE(arrow->arrowImage, nullptr);
    EXPECT_NE(arrow->thrownBody, nullptr);
    // The skins: each with its id, model and picture; the first one owned.
    ASSERT_NE(Game::SkinCollection::Instance, nullptr);
    ambrel::ArrayOf<Game::SkinItem*>* skins = Game::SkinCollection::Instance->skins;
    ASSERT_NE(skins, nullptr);
    ASSERT_EQ(skins->length, databuild::GameSkinIds().size());
    for (size_t i = 0; i < skins->length; ++i)
    {
        Game::SkinItem* item = (*skins)[i];
        ASSERT_NE(item, nullptr);
        // Ids are compared index by index, which fixes the order of the skins as well as the set.
        EXPECT_EQ(ambrel::StringToUTF8(item->id), databuild::GameSkinIds()[i]);
        EXPECT_NE(item->model, nullptr) << i;
        EXPECT_NE(item->sprite, nullptr) << i;
        EXPECT_EQ(item->owned, i == 0) << i;
    }
    // The current skin must be one of the collection's own items and not merely a non-null one.
    EXPECT_NE(std::find(skins->begin(), skins->end(), Game::SkinCollection::current), skins->end());
    // The burst plays once.
    Velto::GameObject* burst = NativeAt("Prefabs/Burst");
    ASSERT_NE(burst, nullptr);
    ASSERT_NE(burst->QueryComponent<ParticleSystem>(), nullptr);
    // A looping burst would never run out of particles, and the test that waits for its end would
    // fail.
    EXPECT_FALSE(burst->QueryComponent<ParticleSystem>()->GetMainSettings().looping);
}

// Follows one throw from the spawn to the flight. The steps share the same body, so each part
// rests on the state the one before left: spawned, pulled by half, then released.
TEST_F(GameAssetsPlayer, ASpawnedBodyAimsAndThrowsWithTheLauncher)
{
    Velto::GameObject* levelObject = NativeAt("Level");
    ASSERT_NE(levelObject, nullptr) << m_Console.ConsoleText();
    auto* level = ScriptOn<Game::TargetLevelController>(levelObject);
    ASSERT_NE(level, nullptr);
    // Three frames are as many as there are throws. If the level spent one in each frame, none
    // would be left; 2 are expected.
    Frames(3);
    // The launcher's controller knows the ready parameter: one throw is spent
    // and the next body signalled, not one throw a frame.
    Animator* launcher = NativeAt("Level/Launcher")->QueryComponent<Animator>();
    ASSERT_NE(launcher, nullptr);
    EXPECT_TRUE(AnimatorBool(*launcher, Game::kReadyParameter));
    EXPECT_EQ(level->throwsLeft, kThrows - 1);
    EXPECT_TRUE(level->playing);

    // As a tap would: the level spawns the body from the prefab.
    VE::GameObject* spawned = level->Spawn(VE::Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_NE(spawned, nullptr) << m_Console.ConsoleText();
    // Gives the new body's scripts frames in which to start before their results are read.
    Frames(2);
    Velto::GameObject* clone = NativeOf<Velto::GameObject>(spawned);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->IsActive());
    // The current skin's model went under the visual, beside the face.
    Velto::GameObject* visual = ChildAt(*clone, "Pivot/Visual");
    ASSERT_NE(visual, nullptr);
    // The two children are the face, which comes with the prefab, and the skin's model, which is
    // added at the spawn.
    EXPECT_EQ(visual->GetTransform().GetChildrenCount(), 2u);
    // A copy carries its source's name with "(Clone)" after it, and the models are named by their
    // skin's id.
    const std::string current = ambrel::StringToUTF8(Game::SkinCollection::current->id) + "(Clone)";
    EXPECT_NE(ChildAt(*visual, current), nullptr) << current;
    auto* body = ScriptOn<Game::ThrownBody>(clone);
    ASSERT_NE(body, nullptr);

    // A pull of half the longest.
    body->aiming = true;
    // Half of the longest pull, toward -x. The same half then has to show in four places: the
    // mouth's weight of 50, the arrow's fill of 0.5, the launcher's pull parameter of 0.5 and the
    // dots lying along -x.
    body->pull = VE::Vector3{-0.5f * body->maxPull, 0.0f, 0.0f};
    Frames(2);
    Velto::GameObject* face = ChildAt(*clone, "Pivot/Visual/Face");
    ASSERT_NE(face, nullptr);
    auto* faceRenderer = face->QueryComponent<SkinnedMeshRenderer>();
    EXPECT_GT(faceRenderer->GetBlendShapeWeight(0), 0.0f);          // stretched along the pull
    EXPECT_NEAR(faceRenderer->GetBlendShapeWeight(1), 50.0f, 0.5f); // mouth half open
    auto* arrow = ScriptOn<Game::AimArrow>(ChildAt(*clone, "Arrow canvas"));
    ASSERT_NE(arrow, nullptr);
    // The copy's arrow is its own, filled to the pull.
    EXPECT_EQ(NativeOf<Velto::GameObject>(arrow->thrownBody->get_gameObject()), clone);
    EXPECT_TRUE(arrow->arrowImage->get_enabled());
    EXPECT_NEAR(arrow->arrowImage->get_fillAmount(), 0.5f, 1e-4f);
    auto* dots = ScriptOn<Game::AimDots>(ChildAt(*clone, "Arrow canvas/Arrow/Aim"));
    ASSERT_NE(dots, nullptr);
    ASSERT_NE(dots->dots, nullptr);
    // Asserted and not just expected, because the next line reads element 0.
    ASSERT_GT(dots->dots->length, 0u);
    EXPECT_TRUE((*dots->dots)[0]->get_activeSelf());
    // The row runs straight along the throw (-x, away from the finger): the
    // ray does not stop at the body it starts in.
    for (uintptr_t i = 1; i < dots->dots->length; ++i)
    {
        // Positions are in world space and the body was spawned at the origin, so x is the
        // distance along the throw. Each dot after the first must lie at least startOffset out,
        // with 0.001 to spare, and on the line y = 0.
        const Vector3f p = NativeOf<Velto::GameObject>((*dots->dots)[i])->GetTransform().GetPosition();
        EXPECT_LT(p.x, -dots->startOffset + 1e-3f) << i;
        EXPECT_NEAR(p.y, 0.0f, 1e-3f) << i;
    }
    EXPECT_NEAR(AnimatorFloat(*launcher, Game::PullAnimatorDriver::kPullParameter), 0.5f, 1e-3f);

    // The release throws it; the launcher hears of the launch.
    body->aiming = false;
    // Aiming is turned off first and the pull is passed on unchanged. The body flies the way of
    // the vector, toward -x, as the position check below shows.
    body->Throw(body->pull);
    // A single frame is enough for the launcher to hear of the launch, and by then the ready
    // parameter must be off again.
    Frames(1);
    EXPECT_TRUE(AnimatorBool(*launcher, Game::PullAnimatorDriver::kLaunchParameter));
    EXPECT_FALSE(AnimatorBool(*launcher, Game::kReadyParameter));
    Frames(5);
    // Six frames, or 0.1 s, have passed since the throw. The limit of -0.05 shows the direction
    // and that the body really moves, without fixing its speed.
    EXPECT_LT(clone->GetTransform().GetPosition().x, -0.05f);
    EXPECT_FALSE(arrow->arrowImage->get_enabled());
    EXPECT_FALSE((*dots->dots)[0]->get_activeSelf());
}

TEST_F(GameAssetsPlayer, ABrokenTargetsBurstPlaysInTheTargetsColours)
{
    Velto::GameObject* burst = NativeAt("Prefabs/Burst");
    ASSERT_NE(burst, nullptr) << m_Console.ConsoleText();
    // SpawnBurst is given the target alone, so the burst has to be among the resources, under this
    // path, before the call.
    GetResourceManager().AddResource(EngineString("effects/targetburst"), PPtr<::Object>(burst));
    auto* target = ScriptOn<Game::Target>(NativeAt("Target"));
    ASSERT_NE(target, nullptr);
    Game::TargetBreak::SpawnBurst(target);
    // The copy is found at the top level of the scene and not under the inactive holder, so it can
    // play.
    Velto::GameObject* copy = NativeAt("Burst(Clone)");
    ASSERT_NE(copy, nullptr) << m_Console.ConsoleText();
    EXPECT_TRUE(copy->IsActive());
    // The target's own x, so the burst appears where the target stood and not at the prefab's
    // place.
    EXPECT_FLOAT_EQ(copy->GetTransform().GetPosition().x, 6.0f);
    // The copy's own material in the target's two colours.
    Material* look = NativeAt("Target/Look")->QueryComponent<MeshRenderer>()->GetMaterial(0);
    Material* tinted = copy->QueryComponent<ParticleSystemRenderer>()->GetMaterial(0);
    ASSERT_NE(look, nullptr);
    ASSERT_NE(tinted, nullptr);
    for (const char* property : {Game::kMainColorProperty, Game::kSecondColorProperty})
    {
        // The colours are compared with those of the target's look and not with fixed numbers, so
        // the test holds when the palette changes.
        const ColorRGBA want = look->GetColor(FastPropertyName::IndexForName(property));
        const ColorRGBA got = tinted->GetColor(FastPropertyName::IndexForName(property));
        EXPECT_EQ(got, want) << property;
        EXPECT_GT(want.r, 0.9f) << property; // the target's own colours, not an unset black
    }
    // The tint must go to a material of the copy. Writing it to the prefab's would colour the
    // bursts of other targets as well.
    EXPECT_NE(tinted, static_cast<Material*>(
                          NativeAt("Prefabs/Burst")->QueryComponent<ParticleSystemRenderer>()->GetMaterial(0)));
    Frames(2);
    // Particles must be seen alive first; otherwise the zero after the next 90 frames, 1.5 s
    // later, would also be met by a burst that never played.
    EXPECT_GT(copy->QueryComponent<ParticleSystem>()->GetParticleCount(), 0u);
    // Played once: gone after its particles' lives.
    Frames(90);
    EXPECT_EQ(copy->QueryComponent<ParticleSystem>()->GetParticleCount(), 0u);
}

TEST_F(GameAssetsPlayer, EveryMaterialsShaderTakesThePropertiesTheScriptsSet)
{
    const std::string angle = Game::SplineForceArea::kAngleProperty, tint = Game::SplineForceArea::kColorProperty;
    const std::string main = Game::kMainColorProperty, second = Game::kSecondColorProperty;
    // Lists, by material, the properties the scripts write. Names come from the scripts' own
    // constants, so a renamed property is looked up in the shaders under its new name.
    const std::map<std::string, std::vector<std::string>> wanted = {
        {databuild::kPieceMaterial, {main, second, tint, angle}},
        {databuild::kForceAreaMaterial, {main, second, tint, angle}},
        {databuild::kTargetMaterial, {main, second, Game::MaterialFader::kFadeProgressProperty}},
        {databuild::kPulseMaterial, {main}},
        {databuild::kBodyMaterial, {main}},
        {databuild::kBurstMaterial, {main, second}},
        {databuild::kShadedAngleMaterial, {Game::ShadedAngle::kColorProperty, Game::ShadedAngle::kAngleProperty}},
    };
    // A script may read a loaded material before it is first drawn: it finds
    // the colours the build saved.
    Material* target = NativeAt(std::string("Looks/") + databuild::kTargetMaterial + " look")
                           ->QueryComponent<MeshRenderer>()
                           ->GetMaterial(0);
    // No frame has been run in this test, so the two colours below come from the loaded data and
    // not from drawing.
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetColor(FastPropertyName::IndexForName(Game::kMainColorProperty)),
              ColorRGBA(1.0f, 0.45f, 0.3f, 1.0f));
    EXPECT_EQ(target->GetColor(FastPropertyName::IndexForName(Game::kSecondColorProperty)),
              ColorRGBA(1.0f, 0.85f, 0.3f, 1.0f));

    std::vector<Object*> found;
    FindAllObjectsDerivedFrom(kClassMaterial, found, false);
    // Collects names and not objects, so a second copy of a material does not hide one that was
    // not loaded. The count at the end shows that each wanted material was met.
    std::set<std::string> seen;
    for (Object* o : found)
    {
        auto* material = static_cast<Material*>(o);
        const auto it = wanted.find(material->GetName());
        // Other materials may be loaded as well; those not in the table are not this test's
        // concern.
        if (it == wanted.end())
            continue;
        seen.insert(it->first);
        Shader* shader = material->GetShader();
        ASSERT_NE(shader, nullptr) << it->first;
        // The runtime form read further down is made by parsing, which may not have happened yet
        // for a shader that has not been drawn.
        shader->EnsureParsed();
        // A material whose shader cannot be used may show the error shader, which is not null, so
        // the null check above does not cover it.
        EXPECT_NE(shader, Shader::GetErrorShader()) << it->first;
        EXPECT_TRUE(shader->IsSupported()) << it->first << "\n" << m_Console.ConsoleText();
        // The shader declares every property the scripts write.
        ASSERT_NE(shader->GetRuntime(), nullptr) << it->first;
        const ShaderPropertySheet* declared = shader->GetRuntime()->defaults;
        ASSERT_NE(declared, nullptr) << it->first;
        // A negative index means the sheet has no such property.
        for (const std::string& property : it->second)
            EXPECT_GE(declared->IndexOfName(FastPropertyName::IndexForName(property.c_str())), 0)
                << it->first << " " << property;
    }
    EXPECT_EQ(seen.size(), wanted.size());
}

TEST_F(GameAssetsPlayer, TheSoundTableHasAClipForEverySoundTheGamePlays)
{
    // Loaded by its resource path, with the clips it depends on.
    Game::SoundTable* table = Game::SoundPlayer::soundTable;
    ASSERT_NE(table, nullptr) << m_Console.ConsoleText();
    ASSERT_NE(table->entries, nullptr);
    // A set, so the comparison below fails for a sound that is missing and for one that was not
    // expected, whatever the order of the entries.
    std::set<int32_t> ids;
    for (int32_t i = 0; i < table->entries->size; ++i)
    {
        auto* entry = static_cast<Game::SoundEntry*>(ambrel::ListGet(table->entries, i));
        // The clip field has its own managed type, so it is viewed as an engine object to reach
        // the native pointer.
        auto* clip = NativeOf<AudioClip>(reinterpret_cast<VE::EngineObject*>(entry->clip));
        ASSERT_NE(clip, nullptr) << int32_t(entry->id);
        EXPECT_GT(clip->m_Length, 0.02f);
        // The clip stores its sample file relative to the player's data folder.
        const std::filesystem::path file = std::filesystem::path(m_Player.Data()) / clip->m_Resource.m_Source.c_str();
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        // The sizes must match exactly: a cut file would still exist but end too early when
        // played.
        EXPECT_EQ(std::filesystem::file_size(file), clip->m_Resource.m_Size);
        ids.insert(int32_t(entry->id));
    }
    const std::set<int32_t> expected = {0, 7, 8, 9, 10, 11, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    EXPECT_EQ(ids, expected);
    // Repeats the lookup by id that the game uses, since a clip can be in the table and yet not be
    // found through it.
    for (int32_t id : expected)
        EXPECT_NE(Game::SoundPlayer::GetClip(Game::SoundId(id)), nullptr) << id;
}

TEST_F(GameAssetsPlayer, TheLocalizationKitChangesToEveryLanguageOnOffer)
{
    databuild::AddGameTextResources(GetResourceManager());
    // Cleared once more now that the text resources are in place, so get_Instance cannot hand back
    // a kit that was made before them.
    SmartLocalization::LanguageManager::s_Instance = nullptr;
    SmartLocalization::LanguageManager* kit = SmartLocalization::LanguageManager::get_Instance();
    ASSERT_NE(kit, nullptr) << m_Console.ConsoleText();
    for (const databuild::GameLanguage& language : databuild::GameLanguages())
    {
        ambrel::String* code = ambrel::NewString(language.code);
        EXPECT_TRUE(kit->IsLanguageSupported(code)) << language.code;
        // Asserted because the texts compared below would otherwise be those of the language
        // before.
        ASSERT_TRUE(kit->ChangeLanguage(code)) << language.code << "\n" << m_Console.ConsoleText();
        // The same source text goes through a second, independent reader, so the kit's parser is
        // checked against ReadTable. at() throws for a key the table lacks.
        const std::map<std::string, std::string> table = ReadTable(databuild::LanguageTable(language.code));
        for (const std::string& key : databuild::GameTextKeys())
            EXPECT_EQ(ambrel::StringToUTF8(kit->GetTextValue(ambrel::NewString(key.c_str()))), table.at(key))
                << language.code << " " << key;
    }
}

TEST_F(GameAssetsPlayer, EveryLanguagesCommentFileFillsEveryLevelOfTheTable)
{
    for (const databuild::GameLanguage& language : databuild::GameLanguages())
    {
        // The file's resource name is the one the table asks for.
        std::string resource =
            std::string(databuild::CommentFileLanguageName(language.systemLanguage)) + Game::LevelTable::kFileSuffix;
        // The expected name is lowered before the comparison, so the path the table asks for must
        // be in lower case. The lambda takes an unsigned char because tolower is not defined for
        // negative values.
        std::transform(resource.begin(), resource.end(), resource.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        EXPECT_EQ(ambrel::StringToUTF8(Game::LevelTable::ResourcePathFor(language.systemLanguage)), resource);

        auto* table = ambrel::New<Game::LevelTable>();
        table->Parse(ambrel::NewString(databuild::CommentFile(language.code).c_str()));
        // Groups and levels are counted from 1 up to and including their limits, as in the "g_l"
        // form of the failure message.
        for (int32_t g = 1; g <= Game::GameSettings::kGroupCount; ++g)
            for (int32_t l = 1; l <= Game::GameSettings::kLevelsPerGroup; ++l)
            {
                ambrel::List* lines = table->Slot(g, l);
                ASSERT_NE(lines, nullptr) << language.code << " " << g << "_" << l;
                // Fewer than two lines in a slot would mean a block that is missing or was cut
                // short.
                EXPECT_GE(lines->size, 2) << language.code << " " << g << "_" << l;
            }
    }
    // Parse reports a block it cannot place in the log and goes on, so filled slots alone would
    // not reveal a surplus or misnamed block. The log covers the files of all languages read
    // above.
    EXPECT_FALSE(m_Console.Contains(Game::LevelTable::kBadSlotText)) << m_Console.ConsoleText();
    EXPECT_FALSE(m_Console.Contains(Game::LevelTable::kTooManyBlocksText)) << m_Console.ConsoleText();
}

// A uniform lives in one stage only (the Metal programs' link refuses one in
// both): the vertex stage's when its code names the property or neither
// stage does, the fragment stage's when only the fragment code names it.
TEST(UnlitShader, DeclaresEachPropertyInTheStageThatNamesIt)
{
    // Cuts the shader's text at the fragment section, so the part before the marker counts as the
    // vertex stage and the rest as the fragment stage.
    const auto stages = [](const std::string& text)
    {
        const size_t fragment = text.find("#ifdef FRAGMENT");
        EXPECT_NE(fragment, std::string::npos);
        return std::make_pair(text.substr(0, fragment), text.substr(fragment));
    };
    // _Color ends like _SecondColor, and _Angle begins like the _Angle2 used below, which catches
    // a search for bare substrings.
    const std::vector<std::pair<std::string, std::string>> properties = {
        {"_Color", "Color"}, {"_SecondColor", "Color"}, {"_Angle", "Float"}, {"_Unused", "Float"}};
    struct Case
    {
        const char* vertex;
        const char* fragment;
        std::vector<std::string> inVertex, inFragment;
    };
    // Without vertex code, as in the first case, all four go to the fragment stage, even _Angle
    // and _Unused, which nothing names. With vertex code the unnamed ones go to the vertex stage:
    // _Color and _Unused in the second case, _SecondColor in the third.
    const Case cases[] = {
        {nullptr, "    c = _Color * _SecondColor;", {}, {"_Color", "_SecondColor", "_Angle", "_Unused"}},
        // The fragment's _SecondColor does not name _Color.
        {"    v_Uv = vec2(_Angle, 0.0);", "    c = _SecondColor;", {"_Color", "_Angle", "_Unused"}, {"_SecondColor"}},
        // Nor does the vertex code's _Angle2 name _Angle.
        {"    v_Uv = vec2(_Angle2, _Unused);",
         "    c = _Color * vec4(_Angle);",
         {"_SecondColor", "_Unused"},
         {"_Color", "_Angle"}},
    };
    for (const Case& test : cases)
    {
        const auto [vertex, fragment] =
            stages(databuild::UnlitShader("Test/Unlit", properties, test.fragment, false, test.vertex));
        for (const auto& [property, kind] : properties)
        {
            // The space before the name and the semicolon after it make the match exact: "vec4
            // _Color;" is not found in "vec4 _SecondColor;".
            const std::string declared =
                std::string("uniform highp ") + (kind == "Color" ? "vec4 " : "float ") + property + ";";
            // Presence is compared in both stages, so a property declared twice fails just as one
            // declared nowhere does.
            const bool wantVertex = std::count(test.inVertex.begin(), test.inVertex.end(), property) > 0;
            const bool wantFragment = std::count(test.inFragment.begin(), test.inFragment.end(), property) > 0;
            EXPECT_EQ(vertex.find(declared) != std::string::npos, wantVertex) << test.fragment << ": " << property;
            EXPECT_EQ(fragment.find(declared) != std::string::npos, wantFragment) << test.fragment << ": " << property;
        }
    }
}

TEST(GameMusic, LoopsAreWholeBarsThatMeetWithoutAClick)
{
    for (const databuild::StereoSamples& loop : {databuild::SynthesizeMenuLoop(), databuild::SynthesizeLevelLoop()})
    {
        // Kept outside the channel loop because it compares the two channels with each other, not
        // one with itself.
        float difference = 0.0f;
        for (const std::vector<float>* channel : {&loop.left, &loop.right})
        {
            // Four bars of four beats at 120 a minute.
            ASSERT_EQ(channel->size(), size_t(8 * databuild::kSampleSoundRate));
            // largestStep is the biggest jump between neighbouring samples. It serves as the
            // measure for the jump from the last sample back to the first: one no larger than
            // those inside the loop does not stand out as a click.
            float peak = 0.0f, largestStep = 0.0f;
            for (size_t i = 0; i < channel->size(); ++i)
            {
                peak = std::max(peak, std::fabs((*channel)[i]));
                // The first sample has no neighbour before it; its step from the last sample is
                // checked after the loop.
                if (i > 0)
                    largestStep = std::max(largestStep, std::fabs((*channel)[i] - (*channel)[i - 1]));
                difference = std::max(difference, std::fabs(loop.left[i] - loop.right[i]));
            }
            // The lower limit rules out a silent loop and the upper one samples beyond full scale.
            EXPECT_GT(peak, 0.1f);
            EXPECT_LE(peak, 1.0f);
            // The end runs into the start as any two neighbours do.
            EXPECT_LE(std::fabs(channel->front() - channel->back()), largestStep);
        }
        EXPECT_GT(difference, 0.05f) << "the parts are spread across the two channels";
    }
}

// Checks the texts without a player, straight from the build's tables: first that the code's keys
// are in the list of keys, then that each language has a text for each key in the list.
TEST(GameTexts, EveryLanguageHasEveryKeyTheScreensAsk)
{
    // The keys the game's code names itself, besides those the scenes set.
    std::vector<std::string> named = {Game::RatePrompt::kTitleKey,
                                      Game::RatePrompt::kMessageKey,
                                      Game::RatePrompt::kRateKey,
                                      Game::RatePrompt::kRemindKey,
                                      Game::RatePrompt::kDeclineKey,
                                      Game::LevelSelectScreen::kFallbackTitleKey,
                                      "Menu.Play",
                                      "Menu.Continue",
                                      "LevelEnd.OneStar",
                                      "LevelEnd.TwoStars",
                                      "LevelEnd.ThreeStars"};
    // The titles of the groups have no constants of their own; their keys are the prefix followed
    // by the group's number, counted from 1.
    for (int32_t g = 1; g <= Game::GameSettings::kGroupCount; ++g)
        named.push_back(std::string(Game::LevelSelectScreen::kTitleKeyPrefix) + std::to_string(g));
    const std::vector<std::string>& keys = databuild::GameTextKeys();
    for (const std::string& key : named)
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;

    // Must agree with the number of different play texts expected at the end, so adding a language
    // means changing both.
    ASSERT_EQ(databuild::GameLanguages().size(), 5u);
    std::set<std::string> plays;
    for (const databuild::GameLanguage& language : databuild::GameLanguages())
    {
        EXPECT_NE(Game::GameSettings::LanguageCode(language.systemLanguage), nullptr) << language.code;
        // The settings and the build each map a system language to a code. If the two differed,
        // the game would ask for a table under a code the build does not use.
        EXPECT_STREQ(Game::GameSettings::LanguageCode(language.systemLanguage), language.code);
        const std::map<std::string, std::string> table = ReadTable(databuild::LanguageTable(language.code));
        EXPECT_EQ(table.size(), keys.size()) << language.code; // no key twice, none lost to a stray '='
        for (const std::string& key : keys)
        {
            const auto it = table.find(key);
            ASSERT_NE(it, table.end()) << language.code << " " << key;
            EXPECT_FALSE(it->second.empty()) << language.code << " " << key;
        }
        // A set keeps equal texts once, so a table copied from another language without
        // translation would leave 4 entries here and not 5.
        plays.insert(table.at("Menu.Play"));
    }
    // Each language in its own words.
    EXPECT_EQ(plays.size(), 5u);
}
} // namespace gameassets
