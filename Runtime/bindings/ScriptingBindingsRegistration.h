/*
 * Keeps one list of binding names and lets the including code decide what each row becomes, by
 * passing in a macro of its own. In this header the list becomes function prototypes, and in
 * RegisterScriptingBindings the same list becomes calls to those functions. Because both
 * expansions read one list, a declaration and its call can't drift apart, and the order of the
 * rows is the order of the calls. The list macro stays defined for files that include this header,
 * while the helper macro that shapes a row is undefined after use. Binding files include the
 * header too, so their definitions are compiled next to the matching prototypes.
 */
#pragma once
// The internal calls of the engine's managed API: one table per binding file,
// added by RegisterScriptingBindings (called once by RegisterEngineModules)
// and registered with the scripting bridge when its runtime starts. A new
// subsystem's bindings add their file's row to VELTO_SCRIPTING_BINDINGS.
void RegisterScriptingBindings();

// Each binding file's table, by file name (XBindings.cpp defines
// RegisterXBindings), in the order they are added; only
// RegisterScriptingBindings calls them.
#define VELTO_SCRIPTING_BINDINGS(X)                                                                                    \
    X(Advertisement)                                                                                                   \
    X(Animation)                                                                                                       \
    X(AnimationCurve)                                                                                                  \
    X(Application)                                                                                                     \
    X(Audio)                                                                                                           \
    X(Camera)                                                                                                          \
    X(Canvas)                                                                                                          \
    X(CloudService)                                                                                                    \
    X(ComputeBuffer)                                                                                                   \
    X(Display)                                                                                                         \
    X(Event)                                                                                                           \
    X(GameCenter)                                                                                                      \
    X(Gizmos)                                                                                                          \
    X(GL)                                                                                                              \
    X(Gradient)                                                                                                        \
    X(IMGUI)                                                                                                           \
    X(Graphics)                                                                                                        \
    X(Input)                                                                                                           \
    X(IOSFeatures)                                                                                                     \
    X(LayerMask)                                                                                                       \
    X(Light)                                                                                                           \
    X(Material)                                                                                                        \
    X(ProceduralMaterial)                                                                                              \
    X(Math)                                                                                                            \
    X(Mesh)                                                                                                            \
    X(MonoBehaviour)                                                                                                   \
    X(Network)                                                                                                         \
    X(Object)                                                                                                          \
    X(ParticleSystem)                                                                                                  \
    X(Physics2D)                                                                                                       \
    X(Physics3D)                                                                                                       \
    X(RectTransformUtility)                                                                                            \
    X(Renderer)                                                                                                        \
    X(RenderSettings)                                                                                                  \
    X(RenderTexture)                                                                                                   \
    X(Resources)                                                                                                       \
    X(Screen)                                                                                                          \
    X(TextRendering)                                                                                                   \
    X(Texture)                                                                                                         \
    X(ScriptObject)                                                                                                    \
    X(Shader)                                                                                                          \
    X(SphericalHarmonics)                                                                                              \
    X(Sprite)                                                                                                          \
    X(Time)                                                                                                            \
    X(Transform)                                                                                                       \
    X(UIEvent)                                                                                                         \
    X(WWW)

// Joins the row's name to the fixed parts with ##, so X(GL) becomes "void RegisterGLBindings();"
// and X(Physics2D) becomes "void RegisterPhysics2DBindings();". The name goes in letter for
// letter, so a row's case must match the function's. An argument next to ## is not macro-expanded
// first, so a row keeps its spelling even where a macro of the same name happens to be defined.
// The semicolon belongs to this macro because the list puts nothing between its rows; without it
// the prototypes would run together and fail to compile.
#define VELTO_DECLARE_BINDINGS(Name) void Register##Name##Bindings();
// The prototypes land at global scope, so a binding file must define its function outside the
// unnamed namespace that holds its calls; inside it, the definition would be a different function
// with internal linkage. A row with no matching definition still compiles, since the prototype is
// enough for the call, and then fails at link time as an unresolved symbol. A binding function
// without a row gives no error at all, but RegisterScriptingBindings does not call it. A row
// entered twice also compiles, as prototypes may repeat, and its function would then be called
// twice.
VELTO_SCRIPTING_BINDINGS(VELTO_DECLARE_BINDINGS)
#undef VELTO_DECLARE_BINDINGS
