// Where a comment bubble sits: the world box of its shown holder, for the
// tests that check it keeps between the walls and off its target.
#pragma once

#include "Platform/ambrel/ClassLibrary.h"
#include "managed/engine-api/Objects.h"
#include "managed/game/level/LevelTable.h"

#include <algorithm>

namespace bubbletest
{
struct Extent
{
    float left, bottom, right, top;
};

// The shown holder's box in the world; `shown` counts the holders shown.
inline Extent ShownBubbleBox(Game::CommentBubble* bubble, int& shown)
{
    namespace VE = VeltoEngine;
    Extent box{};
    shown = 0;
    for (Game::BubbleText* holder : {bubble->holderRightLow.Get(), bubble->holderLeftLow.Get(),
                                     bubble->holderRightHigh.Get(), bubble->holderLeftHigh.Get()})
    {
        if (!holder->get_gameObject()->get_activeSelf())
            continue;
        ++shown;
        auto* corners = static_cast<ambrel::ArrayOf<VE::Vector3>*>(ambrel::NewArray(ambrel::ClassOf<VE::Vector3>(), 4));
        VE::CastTo<VE::RectTransform>(holder->get_transform())->GetWorldCorners(corners);
        box = {(*corners)[0].x, (*corners)[0].y, (*corners)[0].x, (*corners)[0].y};
        for (uintptr_t i = 1; i < 4; ++i)
            box = {std::min(box.left, (*corners)[i].x), std::min(box.bottom, (*corners)[i].y),
                   std::max(box.right, (*corners)[i].x), std::max(box.top, (*corners)[i].y)};
    }
    return box;
}
} // namespace bubbletest
