#pragma once
// Builds the player's Data folder from code: "mainData" with the global
// managers and the first scene, "sharedassets0.assets", and the built-in
// resources file with the objects whose classes this build has. Every object
// is an engine object written through the engine's own transfers.
#include "tools/databuild/SceneObjects.h"

#include <functional>
#include <string>
#include <vector>

class MonoBehaviour;

namespace databuild
{
struct DataBuildReport
{
    std::vector<std::string> files;        // written, relative to the folder
    std::vector<std::string> managers;     // class names written into "mainData"
    std::vector<std::string> skippedSlots; // manager slots with no class in this build
    size_t builtinResourceCount = 0;
    size_t sceneObjectCount = 0;
};

// Finds the script component built for the entry of that game object name;
// null when there is none.
using ScriptComponentLookup = std::function<MonoBehaviour*(const std::string& gameObject)>;

// A script component of the first scene: a game object of that name carrying
// a MonoBehaviour whose script names the managed class. With the managed
// runtime running, the component gets an instance of the class and fill, when
// given, sets its fields (references may name the other entries' components)
// before the scene is written.
struct ScriptComponentEntry
{
    std::string gameObject;
    std::string assembly;
    std::string nameSpace;
    std::string className;
    std::function<void(MonoBehaviour& component, const ScriptComponentLookup& find)> fill = nullptr;
    // Engine components (class names) the game object carries besides its
    // transform, added before the script when the builder makes the object.
    std::vector<std::string> components = {};
};

// A scene after the first, in build order: the build settings list it as
// "Assets/Scenes/<name>.scene" and the player reads scene k (from 1) from
// "level<k-1>". It holds the scene's own managers, its described objects with
// their scripts, and its flat script components, written as the first
// scene's are (fill references reach only this scene's entries).
struct SceneContent
{
    std::string name;
    std::vector<ScriptComponentEntry> scripts;
    SceneObjects objects = {};
};

struct DataBuildOptions
{
    std::vector<ScriptComponentEntry> scripts;
    // Described objects of the first scene, with their scripts.
    SceneObjects objects = {};
    // The first scene's short name in the build settings.
    std::string firstSceneName = "First";
    // The scenes after the first, each in its own level file.
    std::vector<SceneContent> scenes;
    // The first scene also holds the 2D physics sample (Physics2DScene.h);
    // script entries named after its game objects go onto them.
    bool physics2DScene = false;
    // The first scene also holds the sample scene (SampleScene.h) with its
    // launcher and target scripts; the program turns it on.
    bool sampleScene = false;
    // The first scene also holds the managed rendering sample (ManagedRenderContent.h).
    bool managedRenderScene = false;
    // The first scene also holds the camera sample (CameraContent.h).
    bool cameraScene = false;
    // The first scene also holds the canvas sample (CanvasContent.h) with its
    // quad scripts; their colours are written when the managed runtime runs.
    bool canvasScene = false;
    // The first scene also holds the UI menu sample (UIMenuContent.h), whose
    // components are written when the managed runtime runs.
    bool uiMenuScene = false;
    // The first scene also holds the tween sample (TweenContent.h) with its script.
    bool tweenScene = false;
    // The first scene also holds the standard controls sample
    // (UIControlsContent.h): a canvas on which a script makes every standard
    // control with the control factory.
    bool uiControlsScene = false;
    // The first scene also holds the particle sample (ParticleContent.h).
    bool particleScene = false;
    // The first scene also holds the particle world-collision sample
    // (ParticleContent.h): particles bouncing off a mesh collider.
    bool particleCollisionScene = false;
    // The first scene also holds the animation sample (AnimationContent.h).
    bool animationScene = false;
    // The first scene also holds the immediate-mode GUI sample
    // (IMGUIContent.h): a script that draws a debug window from OnGUI.
    bool imguiScene = false;
    // The first scene also holds the lighting sample (LightingContent.h),
    // its camera on this rendering path; below 0 none.
    int lightingScenePath = -1;
    // The game's screen flow (GameFlowContent.h): its services and splash as
    // the first scene, then its menu and game scenes.
    bool gameFlowScenes = false;
    // The game (GameContent.h): its boot services and splash as the first
    // scene, then its menu and play scenes, with every level prefab.
    bool gameContent = false;
};

// The object model must be running. Creates the folder when missing; false
// with a message in error when a file cannot be written.
bool BuildDataFolder(const std::string& folder, DataBuildReport* report, std::string* error);
bool BuildDataFolder(const std::string& folder, const DataBuildOptions& options, DataBuildReport* report,
                     std::string* error);

// Starts what the builder needs of the engine (start-up table, class registry,
// messages, manager slots); once per process. The program calls it; tests
// that started the object model themselves need not.
void StartEngineForDataBuild();

// A new temporary folder holding a built Data folder ("<tmp>/Data"); empty on
// failure. RemoveTemporaryDataFolder deletes what it made.
std::string BuildTemporaryDataFolder(DataBuildReport* report = nullptr);
std::string BuildTemporaryDataFolder(const DataBuildOptions& options, DataBuildReport* report = nullptr);
void RemoveTemporaryDataFolder(const std::string& dataFolder);
} // namespace databuild
