// A model of the contact messages checked against random sequences of
// touches, separations, disabling, deactivation, destruction and rebuilds,
// some of them made from inside the callbacks, with the stop rule on and off.
#include "Runtime/objects/GameObjectUtility.h"
#include "tests/physics/Physics2DTestSupport.h"

#include <box2d/box2d.h>
#include <map>
#include <random>
#include <set>

using namespace physics_test;

namespace
{
// What a receiver has been told about one other collider.
struct ContactModel
{
    std::set<std::pair<InstanceID, InstanceID>> entered; // (receiver game object, other collider)
    std::set<InstanceID> destroyed;                      // game objects and colliders gone
    std::vector<std::string> faults;

    std::vector<std::string> history;
    void Observe(const ProbeEvent& e)
    {
        history.push_back(e.message + " " + std::to_string(e.receiver) + " " + std::to_string(e.otherCollider));
        if (destroyed.count(e.receiver) || destroyed.count(e.otherCollider))
            faults.push_back("delivered to or about a destroyed object: " + e.message);
        const auto key = std::make_pair(e.receiver, e.otherCollider);
        const bool isEnter = e.message.find("Enter") != std::string::npos;
        const bool isExit = e.message.find("Exit") != std::string::npos;
        if (isEnter)
        {
            if (!entered.insert(key).second)
                faults.push_back("second enter without exit: " + e.message);
        }
        else if (!entered.count(key))
        {
            std::string h;
            for (size_t i = history.size() > 12 ? history.size() - 12 : 0; i < history.size(); ++i)
                h += "\n  " + history[i];
            faults.push_back("stay or exit without enter: " + e.message + h);
        }
        else if (isExit)
            entered.erase(key);
    }
    // A collider that stops touching without messages (disabled, deactivated, destroyed).
    void Forget(InstanceID gameObject, InstanceID collider)
    {
        history.push_back("forget " + std::to_string(gameObject) + " " + std::to_string(collider));
        for (auto it = entered.begin(); it != entered.end();)
            it = (it->first == gameObject || it->second == collider) ? entered.erase(it) : std::next(it);
    }
};

ContactModel* gModel = nullptr;
std::mt19937* gRandom = nullptr;
std::vector<std::pair<InstanceID, InstanceID>> gForgetAfterStep;

int Roll(int n)
{
    return static_cast<int>((*gRandom)() % static_cast<unsigned>(n));
}

void OnProbeMessage(ContactProbe2D&, const ProbeEvent& event)
{
    gModel->Observe(event);
    // Now and then a callback switches the other collider off or takes its object out.
    const int roll = Roll(20);
    Collider2D* other = dynamic_instanceid_cast<Collider2D>(Object::IDToPointer(event.otherCollider));
    if (other == nullptr || roll > 1)
        return;
    Velto::GameObject& go = other->GetGameObject();
    gForgetAfterStep.emplace_back(go.GetInstanceID(), other->GetInstanceID());
    if (roll == 0)
        other->SetEnabled(false);
    else
        go.SetActive(false);
}
} // namespace

class ContactModelTest : public Physics2DTest
{
protected:
    Velto::GameObject& Spawn(int index)
    {
        Velto::GameObject& go = Make(("B" + std::to_string(index)).c_str(), Vector3f(20.0f + 3.0f * index, 0, 0),
                                     {kClassRigidbody2D, kClassBoxCollider2D, kClassContactProbe2D});
        Get<Rigidbody2D>(go).SetGravityScale(0.0f);
        if (index % 3 == 0)
            Get<BoxCollider2D>(go).SetIsTrigger(true);
        return go;
    }
    void ForgetObject(Velto::GameObject& go, ContactModel& model)
    {
        model.Forget(go.GetInstanceID(), Get<BoxCollider2D>(go).GetInstanceID());
    }
};

TEST_F(ContactModelTest, EveryEnterHasItsExitAndNothingReachesTheDestroyed)
{
    const float cells[] = {0.0f, 0.7f, 1.4f, 4.0f};
    for (const bool stops : {false, true})
        for (unsigned seed = 1; seed <= 12; ++seed)
        {
            SCOPED_TRACE(testing::Message() << "stops " << stops << " seed " << seed);
            settings().m_ChangeStopsCallbacks = stops;
            std::mt19937 random(seed);
            ContactModel model;
            gModel = &model;
            gRandom = &random;
            std::vector<Velto::GameObject*> bodies;
            for (int i = 0; i < 6; ++i)
                bodies.push_back(&Spawn(i));
            ContactProbe2D::onMessage = &OnProbeMessage;
            for (int step = 0; step < 150; ++step)
            {
                const int i = Roll(6);
                Velto::GameObject& go = *bodies[i];
                BoxCollider2D& box = Get<BoxCollider2D>(go);
                switch (Roll(8))
                {
                    case 0:
                        ForgetObject(go, model);
                        box.SetEnabled(!box.GetEnabled());
                        break;
                    case 1:
                        ForgetObject(go, model);
                        go.SetActive(!go.IsSelfActive());
                        break;
                    case 2:
                        // Destroyed between steps, as a deferred destruction lands.
                        model.destroyed.insert(go.GetInstanceID());
                        model.destroyed.insert(box.GetInstanceID());
                        ForgetObject(go, model);
                        Destroy(go);
                        bodies[i] = &Spawn(i);
                        break;
                    case 3:
                        box.SetSize(Vector2f(0.8f + 0.1f * Roll(4), 1.0f)); // a rebuild that keeps contacts
                        break;
                    default:
                        if (Rigidbody2D* rb = &Get<Rigidbody2D>(go); rb->GetBody() != nullptr)
                            rb->GetBody()->SetTransform(b2Vec2(cells[Roll(4)], cells[Roll(3)]), 0.0f);
                        break;
                }
                Step();
                for (const auto& [gameObject, collider] : gForgetAfterStep)
                    model.Forget(gameObject, collider);
                gForgetAfterStep.clear();
            }
            // Everything back on and far apart: every open touch must end with an exit.
            ContactProbe2D::onMessage = [](ContactProbe2D&, const ProbeEvent& e) { gModel->Observe(e); };
            for (size_t i = 0; i < bodies.size(); ++i)
            {
                bodies[i]->SetActive(true);
                Get<BoxCollider2D>(*bodies[i]).SetEnabled(true);
            }
            Step(2);
            // Box2D updates no contact between two sleeping bodies, and a
            // teleport does not wake a body: wake them, or a pair that fell
            // asleep touching would keep its contact however far apart.
            for (size_t i = 0; i < bodies.size(); ++i)
            {
                b2Body* body = Get<Rigidbody2D>(*bodies[i]).GetBody();
                body->SetTransform(b2Vec2(50.0f * (i + 1), 0.0f), 0.0f);
                body->SetAwake(true);
            }
            Step(2);
            EXPECT_TRUE(model.faults.empty()) << model.faults.front();
            EXPECT_TRUE(model.entered.empty()) << model.entered.size() << " touches never ended";
            ContactProbe2D::onMessage = nullptr;
            for (Velto::GameObject* go : bodies)
                Destroy(*go);
            ProbeEvents().clear();
        }
    gModel = nullptr;
    gRandom = nullptr;
}
