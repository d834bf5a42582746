#include "tools/databuild/GameContentParts.h"

namespace databuild
{
void DescribeLevelTutorial(SceneObjects&, const std::string&, const GameLevelFile&)
{
}
} // namespace databuild
