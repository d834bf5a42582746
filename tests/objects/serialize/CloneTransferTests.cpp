// Instantiation copies component fields through the in-memory transfer.
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/ObjectCloning.h"
#include "Runtime/objects/Transform.h"
#include "tests/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace objects_test;

// Disables a behaviour on one object, instantiates that object and checks that the clone carries a
// separate component with the same disabled flag.
TEST(CloneTransfer, ComponentFieldsComeFromTheSource)
{
    EnsureObjectModel();
    Velto::GameObject& root = NewGameObject("Root");
    TestBehaviour& behaviour = AddTestComponent<TestBehaviour>(root);
    behaviour.SetEnabled(false);

    Velto::GameObject* clone = DynamicCastToGameObject(InstantiateObject(root));
    ASSERT_NE(clone, nullptr);
    TestBehaviour* copied = clone->QueryComponent<TestBehaviour>();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &behaviour);
    EXPECT_FALSE(copied->GetEnabled()) << "the disabled flag is a serialized field of the source";
    // The owner is the one reference that must not match the source: the copied component has to
    // lead to the clone, not to root.
    EXPECT_EQ(&copied->GetGameObject(), clone);
}
