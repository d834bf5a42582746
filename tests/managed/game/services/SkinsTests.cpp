// Character skins: the collection selects the stored skin when it wakes and
// announces it, stores the choice, and the body's model component puts the
// current skin's model (or a fallback without a collection) under the body.
#include "Runtime/ios/PlayerPrefs.h"
#include "managed/game/common/GameMessenger.h"
#include "managed/game/services/Skins.h"
#include "tests/managed/game/services/GameTestSupport.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
using namespace gametest;
using Game::GameMessenger;
using Game::SkinCollection;
using Game::SkinItem;
using Game::SkinModel;

// Each test builds a managed world holding three model objects and a listener that journals
// item-selected messages, then wakes a skin collection over three items, so skin i is paired with
// the object "Modeli". The collection publishes its choice through the static current, which the
// tests read back by pointer, through the message, or through the preferences. A body component
// created afterwards turns that choice into a child object, whose name and placement show which
// model was used. The order matters: the stored index must be written before a collection wakes,
// and the skin selected before the body appears.
class SkinsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        listener = world.NewGameObject("Listener");
        GameMessenger::AddListener(GameMessenger::ItemSelectedEvent, listener, RecorderCallback("selected"));
        for (int i = 0; i < 3; ++i)
        {
            const std::string name = "Model" + std::to_string(i);
            models[i] = world.NewGameObject(name.c_str());
        }
    }
    // Runs before the fixture's members are destroyed, so the listener object is still alive when
    // it is taken off the messenger.
    void TearDown() override { GameMessenger::RemoveListener(GameMessenger::ItemSelectedEvent, listener); }

    ambrel::ArrayOf<SkinItem*>* Items()
    {
        auto* items = static_cast<ambrel::ArrayOf<SkinItem*>*>(ambrel::NewArray(VE::ManagedClassOf<SkinItem>(), 3));
        for (int i = 0; i < 3; ++i)
        {
            auto* item = VE::New<SkinItem>();
            const std::string id = "skin" + std::to_string(i);
            item->id = Str(id.c_str());
            item->model = models[i];
            (*items)[size_t(i)] = item;
        }
        return items;
    }
    SkinCollection* NewCollection()
    {
        auto* items = Items();
        // The array goes in through the setup callback because the selection is made on waking;
        // callers read current straight after this returns, without running a frame.
        return world.AddScript<SkinCollection>("Skins", [&](SkinCollection* c) { c->skins = items; });
    }
    static std::string ChildName(VE::Transform* body)
    {
        // A wrong number of children comes back as text such as "<0 children>", so a failed
        // comparison shows the count and GetChild(0) is never reached on an empty body.
        if (body->get_childCount() != 1)
            return "<" + std::to_string(body->get_childCount()) + " children>";
        return Text(body->GetChild(0)->get_gameObject()->get_name());
    }

    GameWorld world;
    VE::GameObject* listener = nullptr;
    VE::GameObject* models[3] = {};
};

TEST_F(SkinsTest, AFirstStartSelectsTheFirstSkinAndAnnouncesItOnce)
{
    SkinCollection* c = NewCollection();
    EXPECT_EQ(SkinCollection::Instance, c);
    ASSERT_NE(SkinCollection::current, nullptr);
    EXPECT_EQ(SkinCollection::current, (*c->skins)[0]);
    // Comparing the whole journal, not just looking for an entry, is what catches a second
    // announcement.
    EXPECT_EQ(Journal(), std::vector<std::string>{"selected"});
    EXPECT_EQ(gLastArgument, (*c->skins)[0]);
}

// A stored index that names no skin (saved while the current skin was not
// in the list, or the list got shorter) falls back to the first skin.
TEST_F(SkinsTest, TheStoredIndexSelectsItsSkinAndOneOutOfRangeFallsBackToTheFirst)
{
    struct Case
    {
        int32_t stored, selected;
    };
    // Three skins make 0 to 2 the valid indices, so 3 is the first one past the end, and -1 is the
    // value saved for a skin outside the list.
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{-1, 0}, Case{3, 0}, Case{99, 0}})
    {
        SCOPED_TRACE(c.stored);
        PlayerPrefs::SetInt(SkinCollection::kSelectionKey, c.stored);
        SkinCollection* collection = nullptr;
        // An index that threw while the collection woke would show its exception text here; the
        // assertion below then stops the test before the null pointer is used.
        EXPECT_EQ(ExceptionOf([&] { collection = NewCollection(); }), "");
        ASSERT_NE(collection, nullptr);
        EXPECT_EQ(SkinCollection::current, (*collection->skins)[size_t(c.selected)]);
    }
}

TEST_F(SkinsTest, TheSelectionIsStoredAsItsPositionOrMinusOne)
{
    SkinCollection* c = NewCollection();
    SkinCollection::SelectSkin((*c->skins)[2]);
    c->OnApplicationPause(true);
    // The default of -7 can be neither a position nor the -1 for an unlisted skin, so a key that
    // was never written can't pass for a stored result.
    EXPECT_EQ(PlayerPrefs::GetInt(SkinCollection::kSelectionKey, -7), 2);
    // A new item that is not in the skins array, so it has no position to store.
    SkinCollection::SelectSkin(VE::New<SkinItem>());
    c->OnApplicationQuit();
    EXPECT_EQ(PlayerPrefs::GetInt(SkinCollection::kSelectionKey, -7), -1);
    // One announcement from waking and one from each of the two SelectSkin calls.
    EXPECT_EQ(Journal().size(), 3u) << "every selection is announced";
}

TEST_F(SkinsTest, TheBodyShowsTheCurrentSkinsModelOrAFallback)
{
    auto* fallbacks =
        static_cast<ambrel::ArrayOf<VE::GameObject*>*>(ambrel::NewArray(VE::ManagedClassOf<VE::GameObject>(), 2));
    (*fallbacks)[0] = models[0];
    (*fallbacks)[1] = models[1];

    // No collection: the fallback the menu chose.
    SkinModel::fallbackIndex = 1;
    // Must come before NewCollection: once a collection has a current skin, the body takes that
    // skin's model instead of fallbackModels[1].
    SkinModel* plain = world.AddScript<SkinModel>("Body", [&](SkinModel* m) { m->fallbackModels = fallbacks; });
    world.Frame();
    EXPECT_EQ(ChildName(plain->get_transform()), "Model1(Clone)");

    SkinCollection* c = NewCollection();
    SkinCollection::SelectSkin((*c->skins)[2]);
    SkinModel* skinned = world.AddScript<SkinModel>("Body",
                                                    [&](SkinModel* m)
                                                    {
                                                        // The fallbacks and fallbackIndex 1 stay in place,
                                                        // so a body that ignored the collection would show
                                                        // Model1 and not Model2.
                                                        m->fallbackModels = fallbacks;
                                                        m->modelOffset = 2.5f;
                                                    });
    world.Frame();
    VE::Transform* body = skinned->get_transform();
    EXPECT_EQ(ChildName(body), "Model2(Clone)");
    ASSERT_EQ(body->get_childCount(), 1);
    VE::Transform* model = body->GetChild(0);
    // The offset moves the model along z only.
    EXPECT_TRUE(model->get_localPosition() == (VE::Vector3{0.0f, 0.0f, 2.5f}));
    EXPECT_TRUE(model->get_localRotation() == VE::Quaternion::get_identity());
}
} // namespace
