/*
 * Checks at compile time which engine messages a script class defines and registers them with its
 * class builder. VELTO_SCRIPT_MESSAGES is a table that takes five macros, one per kind of
 * signature; AmbrelImplicitMembers expands it with the VELTO_FIND_ macros, so each entry becomes
 * an if constexpr block. That block takes the pointer type M of the member, tests it with the
 * matching predicate in messages, and calls builder.Method unless a managed base class already
 * registers the member. The macros rely on the names T and builder being in scope where they
 * expand, and on messages being found from there.
 */
#pragma once
// The messages the engine sends to a script component, by name and by the
// signatures its invocation accepts: a script class registers the ones it
// defines by itself (AmbrelImplicitMembers, found for every class derived
// from MonoBehaviour or ScriptableObject), and a member of a message's name with another
// signature fails the build. The names follow the engine's tables: the
// script cache's named slots, the engine messages sent to scripts, and the
// pointer's messages SendMouseEvents sends by name (last here); the test
// ScriptMessageRegistration.TheTableNamesExactlyTheEnginesMessages keeps
// them equal.
#include "Platform/ambrel/ClassBuilder.h"

#include <type_traits>

namespace VeltoEngine
{
// Declarations are enough for these types. The table uses the parameter types as pointers that are
// compared with std::is_same, and MonoBehaviour and ScriptableObject serve as the base in
// std::is_base_of, which needs just the derived class to be complete.
struct MonoBehaviour;
struct ScriptableObject;
struct GameObject;
struct Collision;
struct Collision2D;
struct Collider;
struct Collider2D;
struct RenderTexture;

// One line per message: PLAIN void Name(); START void or IEnumerator Name();
// ARG void or IEnumerator Name() or Name(Type) or Name(System.Object);
// ANY the same with any managed object; FIXED void Name(Types...), exactly.
#define VELTO_SCRIPT_MESSAGES(PLAIN, START, ARG, ANY, FIXED)                                                           \
    PLAIN(Update)                                                                                                      \
    PLAIN(LateUpdate)                                                                                                  \
    PLAIN(FixedUpdate)                                                                                                 \
    PLAIN(Awake)                                                                                                       \
    START(Start)                                                                                                       \
    START(Main)                                                                                                        \
    PLAIN(OnRenderObject)                                                                                              \
    PLAIN(OnEnable)                                                                                                    \
    PLAIN(OnDisable)                                                                                                   \
    PLAIN(OnDisableINTERNAL)                                                                                           \
    FIXED(OnRenderImage, "(VeltoEngine::RenderTexture*, VeltoEngine::RenderTexture*)", VeltoEngine::RenderTexture*,    \
          VeltoEngine::RenderTexture*)                                                                                 \
    PLAIN(OnDrawGizmos)                                                                                                \
    PLAIN(OnGUI)                                                                                                       \
    PLAIN(OnValidate)                                                                                                  \
    PLAIN(OnDestroy)                                                                                                   \
    FIXED(OnAudioFilterRead, "(ambrel::ArrayOf<float>*, int32_t)", ambrel::ArrayOf<float>*, int32_t)                   \
    PLAIN(OnDidApplyAnimationProperties)                                                                               \
    ARG(OnAnimatorIK, int32_t)                                                                                         \
    PLAIN(OnAnimatorMove)                                                                                              \
    ARG(OnApplicationFocus, bool)                                                                                      \
    ARG(OnApplicationPause, bool)                                                                                      \
    PLAIN(OnApplicationQuit)                                                                                           \
    PLAIN(OnBecameInvisible)                                                                                           \
    PLAIN(OnBecameVisible)                                                                                             \
    PLAIN(OnBeforeTransformParentChanged)                                                                              \
    PLAIN(OnCanvasGroupChanged)                                                                                        \
    PLAIN(OnCanvasHierarchyChanged)                                                                                    \
    ARG(OnCollisionEnter, VeltoEngine::Collision*)                                                                     \
    ARG(OnCollisionExit, VeltoEngine::Collision*)                                                                      \
    ARG(OnCollisionStay, VeltoEngine::Collision*)                                                                      \
    ARG(OnCollisionEnter2D, VeltoEngine::Collision2D*)                                                                 \
    ARG(OnCollisionExit2D, VeltoEngine::Collision2D*)                                                                  \
    ARG(OnCollisionStay2D, VeltoEngine::Collision2D*)                                                                  \
    PLAIN(OnConnectedToServer)                                                                                         \
    ANY(OnControllerColliderHit)                                                                                       \
    ARG(OnDisconnectedFromMasterServer, int32_t)                                                                       \
    ARG(OnDisconnectedFromServer, int32_t)                                                                             \
    ARG(OnFailedToConnect, int32_t)                                                                                    \
    ARG(OnFailedToConnectToMasterServer, int32_t)                                                                      \
    ARG(OnJointBreak, float)                                                                                           \
    ARG(OnLevelWasLoaded, int32_t)                                                                                     \
    ARG(OnMasterServerEvent, int32_t)                                                                                  \
    ARG(OnMovieEvent, int32_t)                                                                                         \
    ARG(OnParticleCollision, VeltoEngine::GameObject*)                                                                 \
    ARG(OnPlayerConnected, int32_t)                                                                                    \
    ARG(OnPlayerDisconnected, int32_t)                                                                                 \
    PLAIN(OnPostRender)                                                                                                \
    PLAIN(OnPreCull)                                                                                                   \
    PLAIN(OnPreRender)                                                                                                 \
    PLAIN(OnRectTransformDimensionsChange)                                                                             \
    PLAIN(OnRectTransformRemoved)                                                                                      \
    ARG(OnServerInitialized, int32_t)                                                                                  \
    ARG(OnTerrainChanged, int32_t)                                                                                     \
    PLAIN(OnTransformChildrenChanged)                                                                                  \
    PLAIN(OnTransformParentChanged)                                                                                    \
    ARG(OnTriggerEnter, VeltoEngine::Collider*)                                                                        \
    ARG(OnTriggerExit, VeltoEngine::Collider*)                                                                         \
    ARG(OnTriggerStay, VeltoEngine::Collider*)                                                                         \
    ARG(OnTriggerEnter2D, VeltoEngine::Collider2D*)                                                                    \
    ARG(OnTriggerExit2D, VeltoEngine::Collider2D*)                                                                     \
    ARG(OnTriggerStay2D, VeltoEngine::Collider2D*)                                                                     \
    PLAIN(OnWillRenderObject)                                                                                          \
    PLAIN(OnMouseDown)                                                                                                 \
    PLAIN(OnMouseDrag)                                                                                                 \
    PLAIN(OnMouseUp)                                                                                                   \
    PLAIN(OnClicked)                                                                                                   \
    PLAIN(OnMouseEnter)                                                                                                \
    PLAIN(OnMouseOver)                                                                                                 \
    PLAIN(OnMouseExit)

namespace messages
{
// An empty type that carries a parameter list, so that two lists can be compared with
// std::is_same. The match is exact: Params<int32_t> is a different type from Params<> and from
// Params<const int32_t&>.
template <typename... A>
struct Params
{
};

// A member function pointer taken apart; anything else is no message.
template <typename M>
struct Member
{
    // The answer for data members, for static functions, whose address is an ordinary function
    // pointer, and for forms the two specialisations below do not match, such as a noexcept member
    // function. Class, Return and Parameters do not exist here, so a predicate has to test
    // kFunction before it names them.
    static constexpr bool kFunction = false;
};
// Class is the class that declares the member, not the one it was looked up in. If B derives from
// A and only A defines Update, &B::Update has the type void (A::*)() and Class is A.
// RegisteredByBase depends on this.
template <typename R, typename C, typename... A>
struct Member<R (C::*)(A...)>
{
    static constexpr bool kFunction = true;
    using Class = C;
    using Return = R;
    using Parameters = Params<A...>;
};
// A const member function has a pointer type of its own. Inheriting from the non-const form gives
// it the same Class, Return and Parameters, so void Update() const passes as a plain message too.
template <typename R, typename C, typename... A>
struct Member<R (C::*)(A...) const> : Member<R (C::*)(A...)>
{
};

// May be used only where Member<M>::kFunction is true, since the primary Member has no Return.
template <typename M>
constexpr bool ReturnsVoidOrIterator()
{
    using R = typename Member<M>::Return;
    // The return type has to match exactly: a script method that returns bool, or a pointer to
    // some other type, is turned down.
    return std::is_void_v<R> || std::is_same_v<R, ambrel::Iterator>;
}

// The strictest kind without parameters: an ambrel::Iterator Update() is refused at build time,
// while an ambrel::Iterator Start() is accepted by IsStart.
template <typename M>
constexpr bool IsPlain()
{
    // With a plain && the compiler would still have to look up Member<M>::Return for a data
    // member, and the build would break here with an obscure error. The branch not taken by if
    // constexpr is not instantiated, so the result is false and the static_assert in
    // VELTO_FIND_MESSAGE_ can give its own text. The other predicates are built the same way for
    // the same reason.
    if constexpr (Member<M>::kFunction)
        return std::is_void_v<typename Member<M>::Return> && std::is_same_v<typename Member<M>::Parameters, Params<>>;
    else
        return false;
}

// Differs from IsPlain in the return type alone; a parameter is refused here as well.
template <typename M>
constexpr bool IsStart()
{
    if constexpr (Member<M>::kFunction)
        return ReturnsVoidOrIterator<M>() && std::is_same_v<typename Member<M>::Parameters, Params<>>;
    else
        return false;
}

// The engine passes one argument of the message's type, and any parameter of
// type System.Object takes it too.
template <typename M, typename Arg>
constexpr bool IsArg()
{
    if constexpr (Member<M>::kFunction)
    {
        using P = typename Member<M>::Parameters;
        // No conversions are considered. For OnApplicationPause, where Arg is bool, the lists (),
        // (bool) and (ambrel::Object*) pass, while (int32_t) and (const bool&) do not. The empty
        // list lets a script ignore the argument.
        return ReturnsVoidOrIterator<M>() && (std::is_same_v<P, Params<>> || std::is_same_v<P, Params<Arg>> ||
                                              std::is_same_v<P, Params<ambrel::Object*>>);
    }
    else
        return false;
}

// False for an empty list, for two or more parameters and for a single one that is not a pointer.
// IsAny accepts the empty list by a test of its own.
template <typename P>
struct IsOneObject : std::false_type
{
};
// True when A is ambrel::Object or derives from it, so Params<ambrel::Object*> passes and
// Params<int32_t*> does not. std::is_base_of needs a complete A, so a script that takes a class
// pointer in such a message has to include the definition of that class; a forward declaration is
// not enough.
template <typename A>
struct IsOneObject<Params<A*>> : std::is_base_of<ambrel::Object, A>
{
};

// Serves the ANY entry of the table, OnControllerColliderHit, for which no parameter type is
// listed. Compared with IsArg it trades the exact type for a test on the base class.
template <typename M>
constexpr bool IsAny()
{
    if constexpr (Member<M>::kFunction)
    {
        using P = typename Member<M>::Parameters;
        return ReturnsVoidOrIterator<M>() && (std::is_same_v<P, Params<>> || IsOneObject<P>::value);
    }
    else
        return false;
}

// Parameters cannot be left out or replaced by ambrel::Object* as they can with IsArg:
// OnAudioFilterRead has to take the float array and the int32_t, in that order, and return void.
template <typename M, typename... A>
constexpr bool IsFixed()
{
    if constexpr (Member<M>::kFunction)
        return std::is_void_v<typename Member<M>::Return> &&
               std::is_same_v<typename Member<M>::Parameters, Params<A...>>;
    else
        return false;
}

// A member inherited from a managed base class is registered by the base's
// own block (the engine looks a message up along the parents); one inherited
// from a plain C++ base is registered for the class that has it.
template <typename T, typename M>
constexpr bool RegisteredByBase()
{
    using C = typename Member<M>::Class;
    // A member T declares itself, overrides included, has T as its Class and is registered for T.
    // For an inherited one the requires expression asks whether ambrel::ManagedName has a name for
    // the declaring class. If it has, T adds nothing; if it is a plain C++ helper base, the result
    // is false and T registers the member.
    if constexpr (std::is_same_v<C, T>)
        return false;
    else
        return requires { ambrel::ManagedName<C>::name; };
}
} // namespace messages

// One message: a member of its name must have one of its signatures, and is
// registered by that name. A name taken by something `&T::Name` cannot
// point at (overloads, a private member) is refused as well, since it would
// otherwise be skipped in silence.
#define VELTO_FIND_MESSAGE_(Name, ok, expected)                                                                        \
    if constexpr (requires { &T::Name; })                                                                              \
    {                                                                                                                  \
        using M = decltype(&T::Name);                                                                                  \
        static_assert(ok, #Name " must be " expected " to receive the message");                                       \
        if constexpr (ok)                                                                                              \
            if constexpr (!messages::RegisteredByBase<T, M>())                                                         \
                builder.template Method<&T::Name>(#Name);                                                              \
    }                                                                                                                  \
    else if constexpr (!std::is_final_v<T>)                                                                            \
    {                                                                                                                  \
        struct NameProbe                                                                                               \
        {                                                                                                              \
            int Name;                                                                                                  \
        };                                                                                                             \
        struct Both : T, NameProbe                                                                                     \
        {                                                                                                              \
        };                                                                                                             \
        static_assert(                                                                                                 \
            requires { &Both::Name; },                                                                                 \
            #Name " must be one public member function, not overloaded, to receive the message");                      \
    }
// The else branch of VELTO_FIND_MESSAGE_ tells an absent name from an unusable one. If T has no
// member called Name, Both::Name finds just the int in NameProbe and the check passes. If T has
// one that is overloaded or private, both bases supply the name, the lookup is ambiguous and the
// build stops. A final T cannot be a base class, so this check is left out for it.
#define VELTO_FIND_PLAIN_(Name) VELTO_FIND_MESSAGE_(Name, messages::IsPlain<M>(), "void " #Name "()")
// The literals join into one sentence, here "Start must be void Start() or ambrel::Iterator
// Start() to receive the message". The ok argument may name M because it is pasted inside the
// block where VELTO_FIND_MESSAGE_ declares that alias.
#define VELTO_FIND_START_(Name)                                                                                        \
    VELTO_FIND_MESSAGE_(Name, messages::IsStart<M>(), "void " #Name "() or ambrel::Iterator " #Name "()")
// The round brackets around messages::IsArg<M, Arg>() are needed: the preprocessor does not treat
// angle brackets as grouping, so the comma would otherwise end the ok argument after IsArg<M. #Arg
// prints the type as the table spells it, for example VeltoEngine::Collision*.
#define VELTO_FIND_ARG_(Name, Arg)                                                                                     \
    VELTO_FIND_MESSAGE_(Name, (messages::IsArg<M, Arg>()),                                                             \
                        "void " #Name "() or void " #Name "(" #Arg ") (or ambrel::Object*, or returning "              \
                        "ambrel::Iterator)")
// The table gives no type for this kind, so the text can speak just of a managed object;
// IsOneObject decides which pointers count as one.
#define VELTO_FIND_ANY_(Name)                                                                                          \
    VELTO_FIND_MESSAGE_(Name, messages::IsAny<M>(),                                                                    \
                        "void " #Name "() or void " #Name "(a managed object*) (or returning ambrel::Iterator)")
// The table supplies text and the parameter types separately. The types are what is checked and
// text is what the error shows, so a change to one has to be made in the other. __VA_ARGS__ takes
// all types after text, two RenderTexture pointers in the case of OnRenderImage.
#define VELTO_FIND_FIXED_(Name, text, ...)                                                                             \
    VELTO_FIND_MESSAGE_(Name, (messages::IsFixed<M, __VA_ARGS__>()), "void " #Name text)

// Registers the engine messages a script class (a MonoBehaviour or a
// ScriptableObject) defines, found by ADL from DefineClass<T>.
template <typename T, typename Builder>
    requires(std::is_base_of_v<MonoBehaviour, T> || std::is_base_of_v<ScriptableObject, T>)
void AmbrelImplicitMembers(Builder& builder, T*)
{
    // Each entry expands to braces of its own, so M, NameProbe and Both can be declared again by
    // the next one. The value of the T* parameter is unused; its type makes argument-dependent
    // lookup search the namespaces of T's base classes too, so a script class in another namespace
    // still reaches this function through MonoBehaviour or ScriptableObject.
    VELTO_SCRIPT_MESSAGES(VELTO_FIND_PLAIN_, VELTO_FIND_START_, VELTO_FIND_ARG_, VELTO_FIND_ANY_, VELTO_FIND_FIXED_)
}
} // namespace VeltoEngine
