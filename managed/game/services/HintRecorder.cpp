#include "managed/game/services/HintRecorder.h"

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Application.h"
#include "managed/game/common/GameAssembly.h"
#include "managed/game/play/ThrownBody.h"
#include "managed/game/services/GameSettings.h"

#include <string>

namespace Game
{
using namespace VeltoEngine;

void HintRecorder::Ctor()
{
    hintList = ambrel::NewList(ambrel::ClassOf<HintRecord>());
    replayTime = 1.0f;
}

HintRecord* HintRecorder::FindHint(int32_t group, int32_t level)
{
    for (int32_t i = 0; hintList != nullptr && i < hintList->size; ++i)
        if (auto* record = static_cast<HintRecord*>(ambrel::ListGet(hintList, i));
            record != nullptr && record->group == group && record->level == level)
            return record;
    return nullptr;
}

void HintRecorder::PlayHint()
{
    GameSettings* settings = GameSettings::Instance;
    if (!EngineObject::op_Implicit(settings))
        ambrel::RaiseNullReference();
    const int32_t group = settings->lastGroupNumber;
    const int32_t level = settings->lastLevelNumber;
    HintRecord* record = FindHint(group, level);
    if (record == nullptr)
    {
        std::string text = kNoHintText;
        text.replace(text.find("{0}"), 3, std::to_string(group));
        text.replace(text.find("{1}"), 3, std::to_string(level));
        Debug::LogError(ambrel::NewString(text.c_str()));
        return;
    }
    auto* clone = As<ThrownBody>(Instantiate(bodyPrefab, record->position, Quaternion::get_identity()));
    if (clone == nullptr)
        ambrel::RaiseNullReference();
    StartCoroutine_Auto(ReplayHint(clone, record).ToEnumerator());
}

ambrel::Iterator HintRecorder::ReplayHint(ThrownBody* body, HintRecord* record)
{
    body->aiming = true;
    co_yield nullptr;
    float elapsed = 0.0f;
    while (elapsed < replayTime)
    {
        elapsed += Time::get_deltaTime();
        co_yield New<WaitForEndOfFrame>();
        float t = replayTime > 0.0f ? elapsed / replayTime : 1.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        body->pull = record->pull * t;
    }
    body->pull = record->pull;
    co_yield New<WaitForSeconds>(kThrowDelay);
    body->aiming = false;
    body->Throw(body->pull);
}
} // namespace Game

AMBREL_CLASSES(GameHintRecorder)
{
    using namespace ambrel;
    using namespace Game;
    DefineClass<HintRecord>(kGameAssembly, kGameNamespace, "HintRecord")
        .Field("group", &HintRecord::group)
        .Field("level", &HintRecord::level)
        .Field("position", &HintRecord::position)
        .Field("pull", &HintRecord::pull)
        .Method<&HintRecord::Ctor>(".ctor");
    DefineClass<HintRecorder>(kGameAssembly, kGameNamespace, "HintRecorder")
        .Parent("VeltoEngine", "MonoBehaviour")
        .Field("bodyPrefab", &HintRecorder::bodyPrefab)
        .FieldOfGenericType("hintList", TypeRef{"System.Collections.Generic", "List`1"},
                            {TypeRef{kGameNamespace, "HintRecord"}}, detail::MemberOffset(&HintRecorder::hintList))
        .Field("replayTime", &HintRecorder::replayTime)
        .Method<&HintRecorder::Ctor>(".ctor")
        .Method<&HintRecorder::FindHint>("FindHint")
        .Method<&HintRecorder::PlayHint>("PlayHint")
        .Method<&HintRecorder::ReplayHint>("ReplayHint", kMethodPrivate);
}
