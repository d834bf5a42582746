/*
 * Keeps the scene list and the level file list derived from it in step, and answers lookups
 * between scene indices, names and files. Both PostLoad and SetLevels rebuild the level files, so
 * index i means the same scene in both lists. Code that writes the public scenes vector directly
 * gets no rebuild.
 */
#include "Runtime/player/BuildSettings.h"

#include "core/files/PathNameUtility.h"
#include "core/utility/StringUtility.h"
#include "core/utility/VersionString.h"
#include "Runtime/objects/serialize/Transfer.h"
#include "Runtime/player/PlayerTransferTraits.h"

VELTO_IMPLEMENT_OBJECT_CLASS(BuildSettings)
VELTO_IMPLEMENT_OBJECT_TRANSFERS(BuildSettings)

namespace
{
// Folds only A to Z; other bytes, such as those of accented letters in UTF-8, must match exactly.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

EngineString ShortSceneName(const EngineString& path)
{
    return StripFileExtension(GetFileNameFromPath(path));
}
} // namespace

BuildSettings::BuildSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Version("1.6.0")
{
    m_IntVersion = ParseVersionString(std::string_view(m_Version));
}

BuildSettings::~BuildSettings() {}

void BuildSettings::PostLoad(int mode)
{
    Super::PostLoad(mode);
    RebuildLevelFiles();
    // Loading may have replaced m_Version since the constructor parsed its default, so the number
    // is derived again.
    m_IntVersion = ParseVersionString(std::string_view(m_Version));
}

void BuildSettings::RebuildLevelFiles()
{
    // Scene 0 lives in "mainData", scene k in "level<k-1>".
    m_LevelFiles.assign(scenes.size(), EngineString());
    // With no scenes, one unnamed scene is added along with "mainData", so both lists have length
    // 1 and index 0 stays valid.
    if (m_LevelFiles.empty())
    {
        m_LevelFiles.push_back("mainData");
        scenes.push_back(EngineString());
        return;
    }
    m_LevelFiles[0] = "mainData";
    // Three scenes give "mainData", "level0" and "level1".
    for (size_t i = 1; i < m_LevelFiles.size(); ++i)
        m_LevelFiles[i] = FormatString("level%d", static_cast<int>(i - 1));
}

void BuildSettings::SetLevels(const std::vector<EngineString>& levels)
{
    scenes = levels;
    RebuildLevelFiles();
}

EngineString BuildSettings::GetLevelFileName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_LevelFiles.size())
        return EngineString();
    return m_LevelFiles[index];
}

int BuildSettings::GetSceneIndex(const std::string& name) const
{
    for (size_t i = 0; i < scenes.size(); ++i)
    {
        // Only the stored path is shortened; the name asked for must already lack folder and
        // extension.
        if (EqualsAsciiNoCase(ShortSceneName(scenes[i]), name))
            return static_cast<int>(i);
    }
    return -1;
}

EngineString BuildSettings::GetSceneName(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= scenes.size())
        return EngineString();
    return ShortSceneName(scenes[index]);
}

EngineString BuildSettings::GetScenePath(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= scenes.size())
        return EngineString();
    return scenes[index];
}

BuildSettings* GetBuildSettingsPtr()
{
    return dynamic_instanceid_cast<BuildSettings>(GetGlobalManagerPointer(kBuildSettingsSlot));
}

BuildSettings& GetBuildSettings()
{
    // Needs the manager to exist; callers that may run without it use GetBuildSettingsPtr and test
    // for null.
    return *GetBuildSettingsPtr();
}
