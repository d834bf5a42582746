/*
 * Builds a small 2D physics setup out of live game objects and hands back pointers to its roots,
 * without writing or destroying them. One helper creates an object with a Transform and the named
 * components, the other fetches a component by type so that it can be configured in place. The
 * bodies start above the floor line at y = 0, spread along x so that each falls in its own column.
 */
#include "tools/databuild/Physics2DScene.h"

#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/physics/Collider2D.h"
#include "Runtime/physics/Effector2D.h"
#include "Runtime/physics/Rigidbody2D.h"

namespace databuild
{
namespace
{
Velto::GameObject& Make(const char* name, float x, float y, std::initializer_list<const char*> components)
{
    Velto::GameObject& go = CreateGameObject(name, "Transform", nullptr);
    go.GetTransform().SetPosition(Vector3f(x, y, 0.0f));
    for (const char* component : components)
        AddComponentByName(go, component, nullptr);
    return go;
}

template <class T> T& Get(Velto::GameObject& go)
{
    // Dereferenced without a check, so T must be among the components the object was made with.
    return *static_cast<T*>(go.FindComponentDerivedFrom(T::kClassID));
}
} // namespace

std::vector<Velto::GameObject*> AddPhysics2DScene()
{
    using L = Physics2DSceneLayout;
    Velto::GameObject& floor = Make("Floor", 0.0f, 0.0f, {"EdgeCollider2D"});
    const Vector2f line[] = {{-10.0f, 0.0f}, {10.0f, 0.0f}};
    Get<EdgeCollider2D>(floor).SetPoints(line, 2);

    Velto::GameObject& wall = Make("Wall", L::kWallX, 5.0f, {"BoxCollider2D"});
    Get<BoxCollider2D>(wall).SetSize(Vector2f(1.0f, 10.0f));

    Velto::GameObject& ball = Make("Ball", L::kBallX, L::kBallY, {"Rigidbody2D", "CircleCollider2D"});
    Get<CircleCollider2D>(ball).SetRadius(L::kBallRadius);

    Velto::GameObject& crate = Make("Crate", L::kCrateX, L::kCrateY, {"Rigidbody2D", "BoxCollider2D"});
    Get<BoxCollider2D>(crate).SetSize(Vector2f(L::kCrateSize, L::kCrateSize));

    Velto::GameObject& rock = Make("Rock", L::kRockX, L::kRockY, {"Rigidbody2D", "PolygonCollider2D"});
    Get<PolygonCollider2D>(rock).CreateRegularPolygon(6, true, L::kRockRadius, L::kRockRadius, 0.0f, 0.0f);

    Velto::GameObject& wind = Make("Wind", L::kWindX, L::kWindY, {"BoxCollider2D", "AreaEffector2D"});
    BoxCollider2D& area = Get<BoxCollider2D>(wind);
    // Covers x from -4 to -2 and y from 1 to 2, right under the rock that starts at (-3, 4).
    area.SetSize(Vector2f(2.0f, 1.0f));
    // A trigger lets the rock pass through while the box still marks where the effector pushes.
    area.m_IsTrigger = true;
    area.m_UsedByEffector = true;
    AreaEffector2D& effector = Get<AreaEffector2D>(wind);
    effector.SetForceMagnitude(L::kWindForce);
    effector.m_UseGlobalAngle = true;
    return {&floor, &wall, &ball, &crate, &rock, &wind};
}
} // namespace databuild
