/*
 * Plays trials of a level in one playing world that is kept between them. The world is set up once
 * with the prefabs registered under resource paths; each trial then builds its own play object,
 * has the loader fill it from the level text, and destroys it at the end. The throwing itself is a
 * free function that knows the world only through a step callback, so it works for a level loaded
 * some other way too. Its results gather in a single outcome, whose recorded start position later
 * goes into the hint line.
 */
#include "tools/solver/LevelRunner.h"

#include "Platform/ambrel/Ref.h"
#include "managed/kits/curvy/Curvy.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/ResourceManager.h"
#include "managed/engine-api/Materials.h"
#include "managed/game/level/LevelPiece.h"
#include "managed/game/level/LevelSpawner.h"
#include "managed/game/level/PlayLevelLoader.h"
#include "managed/game/level/SplineColliders.h"
#include "managed/game/play/LevelController.h"
#include "managed/game/play/LevelTriggers.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/services/HintRecorder.h"
#include "tools/playworld/LevelWorld.h"
#include "tools/playworld/LogCapture.h"

#include <cmath>
#include <functional>

namespace solver
{
namespace VE = VeltoEngine;
using playworld::Str;

namespace
{
constexpr float kBodyRadius = 0.4f;
constexpr float kTargetSize = 1.0f;
// The levels' body starts this far above the launcher character.
constexpr float kBodyAboveMarker = 1.5f;
// Frames after the load before the first body: the pieces rebuild their
// splines at the end of a frame, their colliders on the next update.
constexpr int kSettleFrames = 3;

VE::Material* NewFillMaterial()
{
    auto* m = static_cast<VE::Material*>(ambrel::NewObject(VE::ManagedClassOf<VE::Material>()));
    m->CtorWithContents(ambrel::NewString(
        "Shader \"Solver/Area\" {\nProperties { _Angle (\"a\", Float) = 0 _TintColor (\"t\", Color) = (1,1,1,1) }\n"
        "SubShader {\nPass {\nProgram \"vp\" { SubProgram \"gles3 \" { \"!!GLES3 vertex\" } }\n"
        "Program \"fp\" { SubProgram \"gles3 \" { \"!!GLES3\" } }\n}\n}\n}\n"));
    return m;
}
} // namespace

struct LevelRunner::World
{
    // Declared ahead of the pointers below, which refer to objects made in it and are not deleted
    // here.
    playworld::LevelWorld world;
    VE::GameObject* holder = nullptr;
    VE::GameObject* character = nullptr;
    VE::GameObject* body = nullptr;
    VE::Material* fill = nullptr;

    World()
    {
        // The manager sits in a process-wide slot, so one that is already there is kept;
        // AddResource dereferences it and needs it in place before the first shape is made.
        if (GetResourceManagerPtr() == nullptr)
            SetManagerSlot(kResourceManagerSlot, NewObject<ResourceManager>());
        holder = world.NewGameObject("Prefabs");
        // Switched off before anything is parented to it, so the prefabs beneath stay inactive in
        // the hierarchy and do not play as part of the level themselves.
        holder->SetActive(false);
        fill = NewFillMaterial();
        NewShape("levelprefabs/piece", "Piece", false);
        NewShape("levelprefabs/forcearea", "ForceArea", true);
        // The levels' own pieces carry their colour, which nothing here shows.
        VE::GameObject* tinted = NewShape("levelprefabs/tintedpiece", "TintedPiece", false);
        world.Add<Game::TintColor>(tinted);
        VE::GameObject* target = world.NewBox("Target", 0.0f, 0.0f, kTargetSize, kTargetSize, true);
        target->get_transform()->SetParent(holder->get_transform(), false);
        world.Add<Game::LevelPrefab>(target)->kind = Str("Target");
        auto* t = world.Add<Game::Target>(target);
        t->breakEffect = world.Add<Game::TargetBreak>(target);
        AddResource("levelprefabs/target", target);
        character = world.NewCharacter("Launcher", holder);
        body = world.NewBodyPrefab("Body", kBodyRadius);
    }

    void AddResource(const char* path, VE::GameObject* go)
    {
        // The registry holds the native object behind the managed wrapper, hence the cached
        // pointer rather than go itself.
        GetResourceManagerPtr()->AddResource(path, PPtr<::Object>(static_cast<::Object*>(go->m_CachedPtr)));
    }

    // A kind whose copy carries a closed spline piece (on a child, so that
    // restoring the piece's place leaves the object's own) and its collider
    // or force area.
    VE::GameObject* NewShape(const char* path, const char* kind, bool area)
    {
        VE::GameObject* root = world.NewGameObject(kind, holder);
        world.Add<Game::LevelPrefab>(root)->kind = Str(kind);
        VE::GameObject* shape = world.NewGameObject("Shape", root);
        auto* spline = world.Add<Curvy::Spline>(shape);
        spline->set_Closed(true);
        auto* piece = world.Add<Game::LevelPiece>(shape);
        piece->editable = false;
        piece->fillMaterial = fill;
        piece->hasFill = area;
        // The two kinds differ in where the component sits: a force area goes on the root, a
        // collider on the child beside its spline. Both read the same spline.
        if (area)
            world.Add<Game::SplineForceArea>(root)->spline = spline;
        else
            world.Add<Game::SplinePolygonCollider>(shape)->spline = spline;
        AddResource(path, root);
        return root;
    }
};

LevelRunner::LevelRunner() : m_World(std::make_unique<World>()) {}
LevelRunner::~LevelRunner() = default;

namespace
{
struct Targets
{
    int total = 0;
    int hit = 0;
    // The large start value means no distance was measured: no live body, or no target left unhit.
    float nearest = 1e9f;
};

// Counts hits from the level's records and measures how far the body is from the closest target
// still unhit. A null or destroyed body is allowed: the counts are still right and nearest stays
// at 1e9.
Targets Look(Game::TargetLevelController* level, VE::GameObject* body)
{
    Targets t;
    t.total = level->targets->size;
    const bool live = ambrel::IsAlive(body);
    const VE::Vector3 at = live ? body->get_transform()->get_position() : VE::Vector3{};
    for (int32_t i = 0; i < level->targets->size; ++i)
    {
        auto* record = static_cast<Game::TargetRecord*>(ambrel::ListGet(level->targets, i));
        if (record->hit)
        {
            ++t.hit;
            continue;
        }
        if (live && ambrel::IsAlive(record->target))
        {
            const VE::Vector3 d = record->target->get_transform()->get_position() - at;
            // Depth is left out: a target 3 across and 4 up from the body is 5 away whatever its
            // z.
            t.nearest = std::fmin(t.nearest, std::sqrt(d.x * d.x + d.y * d.y));
        }
    }
    return t;
}

bool Ready(VE::GameObject* character)
{
    if (!ambrel::IsAlive(character))
        return false;
    return character->GetComponent<VE::Animator>()->GetBool(Str(Game::kReadyParameter));
}
} // namespace

void PlayLoadedLevel(Game::TargetLevelController* level, Pull start, const std::function<void()>& step,
                     const std::vector<Pull>& throws, const ThrowLimits& limits, TrialOutcome& outcome)
{
    auto frame = [&] {
        step();
        ++outcome.frames;
    };
    // First asked after the settle frames have run, so a level that is not playing by then counts
    // as over and gets no throw.
    auto finished = [&] { return !level->playing && outcome.frames > 0; };
    for (int i = 0; i < kSettleFrames; ++i)
        frame();
    for (const Pull& pull : throws)
    {
        for (int i = 0; i < limits.readyFrames && !Ready(level->character) && !finished(); ++i)
            frame();
        // Asked again because the wait also ends when its frames run out; a launcher that never
        // gets ready ends the whole trial, not just this throw.
        if (finished() || !Ready(level->character))
            break;
        VE::GameObject* body = level->Spawn(VE::Vector3{start.x, start.y, 0.0f});
        if (body == nullptr)
            break;
        frame(); // the body starts and registers
        auto* thrown = body->GetComponent<Game::ThrownBody>();
        // Only the first body's place is kept, read after its first frame and before the throw
        // moves it. This needs an outcome that comes in with throwsUsed at 0.
        if (outcome.throwsUsed == 0)
        {
            const VE::Vector3 p = body->get_transform()->get_position();
            outcome.startX = p.x;
            outcome.startY = p.y;
            outcome.releaseFrame = outcome.frames;
        }
        thrown->pull = VE::Vector3{pull.x, pull.y, 0.0f};
        thrown->Throw(thrown->pull);
        ++outcome.throwsUsed;
        // Reset for each throw, so the outcome reports the closest approach of the last body
        // thrown, not of the whole trial.
        outcome.nearest = 1e9f;
        bool rested = false;
        for (int i = 0; i < limits.flightFrames && !finished(); ++i)
        {
            frame();
            outcome.nearest = std::fmin(outcome.nearest, Look(level, body).nearest);
            // The order matters: thrown belongs to the body and may be asked only while the body
            // is alive. A destroyed body and a disabled component both count as come to rest.
            if (!ambrel::IsAlive(body) || !thrown->get_enabled())
            {
                rested = true;
                break;
            }
        }
        // A body still going is cleared away as the clear button does, so
        // that the next one comes.
        if (!rested && !finished())
            level->ClearBodies();
    }
    // A win shows in the update after the last hit.
    if (level->playing)
        frame();
    // Counted after the extra frame, so that a win declared in it is seen.
    CountTargets(level, outcome);
}

void CountTargets(Game::TargetLevelController* level, TrialOutcome& outcome)
{
    const Targets t = Look(level, nullptr);
    outcome.targets = t.total;
    outcome.hits = t.hit;
    // The level must have ended with every target hit: 2 of 3 is no win even when play is over,
    // and a level without targets is never won.
    outcome.won = !level->playing && t.total > 0 && t.hit == t.total;
}

TrialOutcome LevelRunner::Play(const std::string& levelText, const std::vector<Pull>& throws,
                               const ThrowLimits& limits)
{
    World& w = *m_World;
    playworld::LevelWorld& world = w.world;
    TrialOutcome outcome;
    playworld::LogCapture log;

    VE::GameObject* play = world.NewGameObject("Play");
    // Kept inactive while the loader and controller are wired together, so that neither wakes with
    // its fields still unset; activated just before the text is loaded.
    play->SetActive(false);
    auto* loader = world.Add<Game::PlayLevelLoader>(play);
    VE::GameObject* rules = world.NewGameObject("Rules", play);
    auto* level = world.Add<Game::TargetLevelController>(rules);
    level->set_enabled(false);
    level->bodyPrefab = w.body->GetComponent<Game::ThrownBody>();
    level->character = world.NewCharacter("Launcher", rules);
    loader->levelController = level;
    loader->characterPrefab = w.character;
    play->SetActive(true);
    outcome.loaded = loader->LoadLevelText(Str(levelText.c_str()));

    if (outcome.loaded)
    {
        // The stand-in launcher's clip moves it: the body's start is taken
        // from where the level put the character.
        const VE::Vector3 marker = level->character->get_transform()->get_position();
        // Only the height is shifted: a character at (2, -3) gives a start of (2, -1.5).
        PlayLoadedLevel(level, {marker.x, marker.y + kBodyAboveMarker}, [&] { world.Frame(); }, throws, limits,
                        outcome);
    }
    // Collected whether or not the level loaded, so a refused text leaves its messages here, and
    // before the teardown, whose own messages stay out.
    m_Log.clear();
    for (const std::string& line : log.Messages())
        m_Log += line + "\n";
    // Destroyed at once rather than at the end of a frame, because the next trial uses the same
    // world and must not meet this one's objects. The level pointer is not to be used past here.
    VE::EngineObject::DestroyImmediate(play);
    return outcome;
}

// The position comes from the outcome, which has one only if a body was thrown; with no throw used
// it does not describe a real start. The pull has to be the first of that same trial, since the
// start belongs to the first body.
std::string HintLine(int group, int level, const TrialOutcome& outcome, Pull pull)
{
    auto* record = ambrel::New<Game::HintRecord>();
    record->group = group;
    record->level = level;
    record->position = VE::Vector3{outcome.startX, outcome.startY, 0.0f};
    record->pull = VE::Vector3{pull.x, pull.y, 0.0f};
    return ambrel::StringToUTF8(record->ToLine());
}
} // namespace solver
