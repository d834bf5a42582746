#include "managed/game/screens/LanguageSelector.h"

#include "Platform/ambrel/ClassBuilder.h"
#include "managed/game/common/GameAssembly.h"

namespace Game
{
void LanguageSelector::Toggle()
{
    const bool open = listPanel->get_activeSelf();
    listPanel->SetActive(!open);
    closedView->SetActive(open);
}

void LanguageSelector::Close()
{
    listPanel->SetActive(false);
    closedView->SetActive(true);
}
} // namespace Game

AMBREL_CLASSES(GameLanguageSelector)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<LanguageSelector>(kGameAssembly, kGameNamespace, "LanguageSelector")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("currentLanguageText", &LanguageSelector::currentLanguageText)
        .Field("listPanel", &LanguageSelector::listPanel)
        .Field("closedView", &LanguageSelector::closedView)
        .Method<&LanguageSelector::Toggle>("Toggle")
        .Method<&LanguageSelector::Close>("Close");
}
