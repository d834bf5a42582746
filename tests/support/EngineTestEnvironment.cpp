#include "tests/support/EngineTestEnvironment.h"

namespace velto::test
{
void InitializeEngineForTests()
{
}

void ShutdownEngineForTests()
{
}
}
