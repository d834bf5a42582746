// Compiled by CTest, one case at a time (-DCASE_...): a script member named
// after a message with a signature the engine does not take must fail the
// build with the message's own text; CASE_ACCEPTED compiles the forms it
// does take.
#include "managed/engine-api/Behaviours.h"
#include "managed/engine-api/Physics2D.h"

struct Script : VeltoEngine::MonoBehaviour
{
#if defined(CASE_UPDATE_TAKES_AN_ARGUMENT)
    void Update(float deltaTime);
#elif defined(CASE_UPDATE_RETURNS_A_VALUE)
    int Update();
#elif defined(CASE_COLLISION_OF_THE_WRONG_TYPE)
    void OnCollisionEnter2D(VeltoEngine::Collider2D* other);
#elif defined(CASE_FIXED_UPDATE_AS_COROUTINE)
    ambrel::Iterator FixedUpdate();
#elif defined(CASE_STATIC_AWAKE)
    static void Awake();
#elif defined(CASE_OVERLOADED_START)
    void Start();
    void Start(int32_t delay);
#elif defined(CASE_PRIVATE_ON_ENABLE)
private:
    void OnEnable();
#elif defined(CASE_ACCEPTED)
    void Update() const;
    ambrel::Iterator Start();
    void OnCollisionEnter2D(VeltoEngine::Collision2D* collision);
    ambrel::Iterator OnCollisionExit2D();
    void OnTriggerEnter2D(ambrel::Object* other);
    void OnApplicationPause(bool paused);
#endif
};
AMBREL_MANAGED_NAME(Script, "Tests", "Script")

void RegisterScript()
{
    ambrel::DefineClass<Script>("Assembly - Tests.dll", "Tests", "Script").Parent("VeltoEngine", "MonoBehaviour");
}
