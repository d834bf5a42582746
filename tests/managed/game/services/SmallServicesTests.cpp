// The game's small services: screenshots on the key and at the first frame's
// end, the portrait window's size, counter records in the preferences, the
// URL poster's refusals, the log console's bounded lines in development
// builds only, and the sprite loader's URL and file-name guard.
#include "Platform/ambrel/ClassLibrary.h"
#include "Runtime/camera/Screenshot.h"
#include "core/base/Service.h"
#include "Runtime/gfx/TextureFormatIDs.h"
#include "Runtime/ios/iPhoneWWW.h"
#include "Runtime/online/WWW.h"
#include "Runtime/textures/ImageDecoders.h"
#include "Runtime/textures/ImageOperations.h"
#include "core/files/LocalFileSystem.h"
#include "Runtime/ios/PlayerPrefs.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/player/ApplicationState.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "managed/engine-api/Application.h"
#include "managed/engine-api/Sprites.h"
#include "managed/engine-api/Textures.h"
#include "managed/game/services/LogConsole.h"
#include "managed/game/services/Screenshots.h"
#include "managed/game/services/SmallServices.h"
#include "managed/game/services/SpriteImageLoader.h"
#include "tests/managed/game/services/GameTestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>

#include <unistd.h>

namespace
{
using namespace gametest;
namespace fs = std::filesystem;

// Two fixtures run the services against substitutes for the network, the screen and the documents
// folder. The base one installs a transport whose requests are finished as soon as they are made:
// MakeScripted notes each in gSent and answers with gReplyError if that is set, otherwise with
// gReply. The screenshot fixture adds a tiny fake screen and a temporary folder, then reads the
// written files back. These globals are shared by the tests, so each SetUp clears the request
// state, and a reply has to be set before the request that should get it.
std::string gDocuments;
// Looks the folder up in gDocuments at the time of the call, which is how the fixture's own path
// reaches a function that takes no arguments.
EngineString TestDocuments()
{
    return EngineString(gDocuments.c_str());
}

// A finished request: the bytes or the error the test gives it.
class ScriptedWWW : public WWW
{
public:
    ScriptedWWW() : WWW(false, 0, 0, 0) {}
    // An empty body is reported as null with size 0.
    const uint8_t* GetData() override { return data.empty() ? nullptr : data.data(); }
    size_t GetSize() override { return data.size(); }
    double GetETA() override { return 0; }
    void Cancel() override {}
    float GetProgress() override { return 1.0f; }
    float GetUploadProgress() override { return 1.0f; }
    std::string GetUrl() override { return url; }
    std::string GetResponseHeaders() override { return ""; }
    // True from construction on, so the error or the bytes must already be in place when
    // MakeScripted returns the request.
    bool IsDownloadFinished() override { return true; }
    bool IsPlatformDownloadFinished() override { return true; }
    uint64_t GetExpectedSize() override { return data.size(); }

    std::string url;
    std::vector<uint8_t> data;
};

// What a service handed to the transport, copied so that it can be checked after the request is
// gone.
struct Sent
{
    std::string url;
    std::string body;
    bool posted = false;
};
std::vector<Sent> gSent;
std::vector<uint8_t> gReply; // the bytes every request gets
std::string gReplyError;     // or this error
WWW* MakeScripted(const char* url, const uint8_t* postData, int64_t postLength, const WWWHeaders&, bool, uint64_t,
                  uint64_t, uint32_t)
{
    auto* request = new ScriptedWWW();
    request->url = url;
    // The sign of the length tells the kinds apart: -1 gives an empty body with posted false, 0 an
    // empty body with posted true, and 5 the first five bytes with posted true. The bytes are
    // taken by length, so they need no terminator.
    gSent.push_back({url, postLength > 0 ? std::string(reinterpret_cast<const char*>(postData), size_t(postLength)) : "",
                     postLength >= 0});
    // The error wins over the bytes, so a test can leave an image in gReply and still make the
    // next request fail.
    if (!gReplyError.empty())
        request->SetError(gReplyError);
    else
        request->data = gReply;
    return request;
}

class SmallServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input = gameworld::ResetInputManager();
        build = gameworld::ResetBuildSettings();
        gSent.clear();
        gReply.clear();
        gReplyError.clear();
        // Static because the service slot is given its address, which has to stay valid after
        // SetUp returns.
        static const WWWTransport kScripted{&MakeScripted};
        savedTransport = Service<const WWWTransport>::Get();
        Service<const WWWTransport>::Set(&kScripted);
        // The world comes last, so scripts created in it meet the reset input, the reset build
        // settings and the scripted transport.
        w = std::make_unique<GameWorld>();
    }
    void TearDown() override
    {
        // The world goes first, while the scripted transport is still installed, so nothing its
        // scripts do on the way out reaches the saved one.
        w.reset();
        Service<const WWWTransport>::Set(savedTransport);
        build->isDebugBuild = false;
        input->ResetInput();
    }
    const WWWTransport* savedTransport = nullptr;
    // Holds the key for one frame and releases it for another; without the released frame a second
    // call would look like one long press.
    void PressKey(int code)
    {
        input->SetKeyState(code, true);
        w->Frame();
        input->SetKeyState(code, false);
        w->Frame();
    }

    InputManager* input = nullptr;
    BuildSettings* build = nullptr;
    // Held by pointer so that SetUp and TearDown decide when the world starts and ends relative to
    // the services around it.
    std::unique_ptr<GameWorld> w;
};

// The frame's read-back as the engine's capture sees it, into a folder of
// the test's own as the documents folder.
class ScreenshotTakerTest : public SmallServicesTest
{
protected:
    void SetUp() override
    {
        SmallServicesTest::SetUp();
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("velto_game_shots_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        gDocuments = dir.string();
        savedRoots = Service<const FileSystemRoots>::Get();
        // Starts from a copy of the current roots so that the other paths keep working and only
        // the documents folder changes.
        roots = CurrentFileSystemRoots();
        roots.documentsPath = &TestDocuments;
        Service<const FileSystemRoots>::Set(&roots);
        ScreenshotHooks& h = hooks;
        h = ScreenshotHooks();
        h.getScreenSize = [](int& width, int& height) {
            width = 4;
            height = 6;
            return true;
        };
        // Fills the pixels with a running byte count; a full read of the 4 by 6 screen is 96
        // bytes, valued 0 to 95.
        h.readBack = [](int, int, int width, int height, uint8_t* rgba) {
            for (int i = 0; i < width * height * 4; ++i)
                rgba[i] = uint8_t(i);
            return true;
        };
        // Nothing has to be drawn, as the pixels come from readBack.
        h.renderAllCameras = [] {};
        Service<const ScreenshotHooks>::Set(&hooks);
    }
    void TearDown() override
    {
        // Files are written in the background, so the writer must finish before the hooks and
        // roots are taken away and the folder is deleted.
        WaitForScreenshotWriter();
        // Drops a request that no frame has served, which would otherwise carry over into the next
        // test.
        ClearScreenshotRequest();
        Service<const ScreenshotHooks>::Set(nullptr);
        Service<const FileSystemRoots>::Set(savedRoots);
        SmallServicesTest::TearDown();
        fs::remove_all(dir);
    }
    // Waits for the writer before listing, so a shot already handed over is counted. Files are
    // recognised by content, not by extension.
    std::set<std::string> Pngs() const
    {
        WaitForScreenshotWriter();
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
        {
            std::ifstream in(entry.path(), std::ios::binary);
            // Zeroed first, so a file shorter than four bytes fails the comparison below. Bytes 1
            // to 3 of a PNG spell its name; byte 0 is not compared.
            char sig[4] = {};
            in.read(sig, 4);
            if (sig[1] == 'P' && sig[2] == 'N' && sig[3] == 'G')
                names.insert(entry.path().filename().string());
        }
        return names;
    }
    fs::path dir;
    const FileSystemRoots* savedRoots = nullptr;
    // A member because the service slot points at it until TearDown.
    FileSystemRoots roots; // the engine's, with the test's documents folder
    ScreenshotHooks hooks; // the slot holds it for the test
};

TEST_F(ScreenshotTakerTest, TheKeyWritesAPngIntoTheDocumentsFolderAndEachShotHasItsOwnName)
{
    // The flag is cleared in the setup callback, before the script can act on it; the test after
    // this one shows that it is on by default.
    auto* taker = w->AddScript<Game::ScreenshotTaker>("Shots", [](Game::ScreenshotTaker* t) { t->captureAtStart = false; });
    // The same two frames are enough for the start capture in the next test, so an empty folder
    // here means that none was asked for.
    w->Frame();
    w->Frame();
    EXPECT_TRUE(Pngs().empty()) << "not asked to capture at start";
    EXPECT_EQ(taker->superSize, 1);

    PressKey(Game::ScreenshotTaker::kCaptureKey);
    std::set<std::string> shots = Pngs();
    ASSERT_EQ(shots.size(), 1u);
    const std::string name = *shots.begin();
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(name.rfind(Game::ScreenshotTaker::kFilePrefix, 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".png");
    // A PNG signature alone is 8 bytes, so the file must hold something beyond it.
    EXPECT_EQ(fs::file_size(dir / name) > 8, true);

    PressKey(Game::ScreenshotTaker::kCaptureKey);
    // A repeated name would overwrite the first file and leave the count at 1.
    EXPECT_EQ(Pngs().size(), 2u) << "a second shot in a later frame gets a new name";
}

TEST_F(ScreenshotTakerTest, AShotIsTakenAtTheEndOfTheFirstFrameWhenAsked)
{
    w->AddScript<Game::ScreenshotTaker>("Shots");
    w->Frame();
    w->Frame();
    EXPECT_EQ(Pngs().size(), 1u);
}

TEST_F(SmallServicesTest, ThePortraitWindowIsNineBySixteenOfTheScreenHeight)
{
    struct Case
    {
        // The width is height * 9 / 16 rounded down: 1000 gives 562.5 and so 562, while 1920 and
        // 16 divide evenly. A height of 0 gives 0.
        int32_t height, width;
    } cases[] = {{1920, 1080}, {1000, 562}, {16, 9}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Game::PortraitWindow::PortraitWidth(c.height), c.width) << c.height;
    EXPECT_TRUE(VE::Application::get_isMobilePlatform()) << "this player is the mobile one: the window stays";
}

TEST_F(SmallServicesTest, CounterRecordsLoadFromThePreferencesAndTheFirstStoreKeepsThem)
{
    // Stored before the component exists, because the records are read as it wakes; the keys are
    // the prefix, an underscore and the field's part.
    PlayerPrefs::SetInt("lvl_second", 4);
    PlayerPrefs::SetInt("lvl_first", 9);
    PlayerPrefs::SetInt("lvl_flag", 5);
    auto* record = VE::New<Game::CounterRecord>();
    record->keyPrefix = Str("lvl");
    auto* records = static_cast<ambrel::ArrayOf<Game::CounterRecord*>*>(
        ambrel::NewArray(ambrel::ClassOf<Game::CounterRecord>(), 1));
    (*records)[0] = record;
    auto* first = w->AddScript<Game::CounterStore>("Counters", [&](Game::CounterStore* s) { s->records = records; });
    // No store was set in the scene, so the first one to wake names itself.
    EXPECT_EQ(first->store, first);
    EXPECT_EQ(record->secondValue, 4);
    EXPECT_EQ(record->firstValue, 9);
    EXPECT_TRUE(record->flag) << "a stored 5 is true";
    first->SaveAll();
    // Only the truth of the flag survives a round trip: the stored 5 loads as true, and true is
    // written as 1.
    EXPECT_EQ(PlayerPrefs::GetInt("lvl_flag", 0), 1) << "and is saved back as 1";
    EXPECT_EQ(PlayerPrefs::GetInt("lvl_first", 0), 9);

    auto* second = w->AddScript<Game::CounterStore>("Later", [&](Game::CounterStore* s) { s->store = first; });
    // Fetched before the frame, since the script is destroyed along with its object during it.
    VE::GameObject* secondObject = second->get_gameObject();
    w->Frame();
    // The pointer itself is not null after the destruction; the engine's conversion to bool is
    // what tells a destroyed object from a live one.
    EXPECT_FALSE(VE::EngineObject::op_Implicit(secondObject)) << "a store naming another one goes";
    EXPECT_TRUE(VE::EngineObject::op_Implicit(first));
}

TEST_F(SmallServicesTest, ThePosterSendsNothingWithoutAnAddressAndOnlyEverOverHttps)
{
    auto* poster = w->AddScript<Game::UrlPoster>("Poster");
    EXPECT_EQ(poster->address, nullptr) << "no address unless the scene sets one";
    EXPECT_FALSE(poster->Post(Str("text")));
    LogRecorder log;
    poster->address = Str("http://example.org/collect");
    EXPECT_FALSE(poster->Post(Str("text")));
    EXPECT_TRUE(log.Contains(Game::UrlPoster::kNotHttpsText));
    struct Case
    {
        const char* address;
        bool https;
    } cases[] = {{"https://example.org/a", true}, {"HTTPS://EXAMPLE.ORG/", true}, {"https://", false},
                 {"http://example.org/", false}, {"file:///etc/passwd", false}, {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(Game::UrlPoster::IsHttpsAddress(Str(c.address)), c.https) << c.address;
    EXPECT_TRUE(gSent.empty()) << "nothing went out";

    // A post that fails is logged once it is done.
    gReplyError = "Couldn't connect to server";
    poster->address = Str("https://example.org/collect");
    // True means only that the post was started. The scripted request fails, and that shows up in
    // the log alone.
    EXPECT_TRUE(poster->Post(Str("caf\xc3\xa9")));
    // The request is made inside Post, as no frame has run since.
    ASSERT_EQ(gSent.size(), 1u);
    EXPECT_EQ(gSent[0].url, "https://example.org/collect");
    EXPECT_TRUE(gSent[0].posted);
    // The accented letter takes two bytes in UTF-8, so four characters are sent as five bytes.
    EXPECT_EQ(gSent[0].body, "caf\xc3\xa9") << "the text's UTF-8 bytes";
    for (int i = 0; i < 3; ++i)
        w->Frame();
    EXPECT_TRUE(log.Contains(std::string(Game::UrlPoster::kFailedText) + "Couldn't connect to server"));
}

TEST_F(SmallServicesTest, TheConsoleCollectsTypedLinesInDevelopmentBuildsAndKeepsTheNewest)
{
    {
        // Added while isDebugBuild is still false, which is the shipped case.
        auto* shipped = w->AddScript<Game::LogConsole>("Console");
        w->Frame();
        VE::Debug::LogWarning(Str("unseen"));
        EXPECT_EQ(shipped->lines->size, 0) << "a shipped build collects nothing";
        EXPECT_FALSE(shipped->get_enabled()) << "and draws nothing";
        DestroyNow(shipped->get_gameObject());
    }
    // Has to be set before the second console is added, as the console checks the kind of build
    // when it starts.
    build->isDebugBuild = true;
    auto* console = w->AddScript<Game::LogConsole>("DebugConsole");
    w->Frame();
    // Through the engine's log (a capture would take the log's hook).
    VE::Debug::LogWarning(Str("low fuel"));
    ASSERT_EQ(console->lines->size, 1);
    EXPECT_EQ(Text(static_cast<ambrel::String*>(ambrel::ListGet(console->lines, 0))), "Warning: low fuel");
    for (int i = 0; i < Game::LogConsole::kMaxLines + 5; ++i)
        console->HandleLog(Str(("line " + std::to_string(i)).c_str()), nullptr, VE::LogType::Log);
    ASSERT_EQ(console->lines->size, Game::LogConsole::kMaxLines) << "bounded";
    EXPECT_EQ(Text(static_cast<ambrel::String*>(ambrel::ListGet(console->lines, 0))), "Log: line 5")
        << "the oldest lines go first";
    DestroyNow(console->get_gameObject());
    // Logged with the console already destroyed; no result is checked, the call just has to return
    // without reaching the dead object.
    VE::Debug::LogWarning(Str("after"));
}

TEST_F(SmallServicesTest, TheSpriteLoaderAsksForItsImageInTheImageFolderByABareName)
{
    auto* texture = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
    EXPECT_EQ(ExceptionOf([&] { texture->Ctor(4, 4, VE::TextureFormat::RGBA32, false); }), "");
    struct Case
    {
        const char* name;
        // A name is refused for containing a slash. ".." has none, so it counts as a bare name and
        // only leads to a file called "...png" inside the image folder.
        bool accepted;
    } cases[] = {{"Backdrop", true}, {"../../etc/passwd", false}, {"sub/dir", false}, {"..", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The loader takes its file name from the texture of the placeholder sprite, so the name
        // must be set before the object wakes.
        texture->set_name(Str(c.name));
        VE::GameObject* go = w->NewGameObject("Holder");
        // Kept inactive while it is put together; on an active object the loader would wake as
        // soon as it was added.
        go->SetActive(false);
        auto* renderer = go->AddComponent<VE::SpriteRenderer>();
        renderer->set_sprite(VE::Sprite::Create(texture, VE::Rect{0, 0, 4, 4}, VE::Vector2{0.5f, 0.5f}));
        auto* image = go->AddComponent<Game::SpriteImageLoader>();
        LogRecorder log;
        go->SetActive(true); // wakes it
        // Checked ahead of the branch because the placeholder goes for refused names too.
        EXPECT_EQ(renderer->get_sprite(), nullptr) << "the placeholder is cleared";
        if (!c.accepted)
        {
            EXPECT_EQ(image->fileName, nullptr);
            EXPECT_TRUE(log.Contains(Game::SpriteImageLoader::kBadNameText));
            continue;
        }
        ASSERT_NE(image->fileName, nullptr);
        const std::string url = Text(image->BuildUrl());
        const std::string data = Text(VE::Application::get_dataPath());
        EXPECT_EQ(url, std::string("file://") + data + "/Raw/" + c.name + ".png");
    }
    w->Frame(); // the refused names ask for nothing
    // One request each for "Backdrop" and ".."; the two names with slashes add none.
    ASSERT_EQ(gSent.size(), 2u);
    for (const Sent& sent : gSent)
        EXPECT_TRUE(sent.url.ends_with("/Raw/Backdrop.png") || sent.url.ends_with("/Raw/...png")) << sent.url;
}

TEST_F(SmallServicesTest, TheLoadedImageBecomesTheWholeSpriteAndAFailedLoadLeavesTheRendererEmpty)
{
    std::vector<uint8_t> pixels(6 * 4 * 4, 200);
    // A 6 by 4 image with rows of 6 * 4 = 24 bytes. The encoded file goes straight into gReply and
    // so answers every request that follows.
    ASSERT_TRUE(EncodeImageToPNG(ImageReference(6, 4, 6 * 4, kTexFormatRGBA32, pixels.data()), gReply));
    auto* placeholder = static_cast<VE::Texture2D*>(ambrel::NewObject(VE::ManagedClassOf<VE::Texture2D>()));
    // Sized 2 by 2 so that a width of 6 and a height of 4 can only come from the loaded image.
    placeholder->Ctor(2, 2, VE::TextureFormat::RGBA32, false);
    placeholder->set_name(Str("Backdrop"));
    // Builds the object inactive, then activates it, so the loader finds the renderer and its
    // placeholder sprite when it wakes.
    auto picture = [&](const char* name) {
        VE::GameObject* go = w->NewGameObject(name);
        go->SetActive(false);
        auto* renderer = go->AddComponent<VE::SpriteRenderer>();
        renderer->set_sprite(VE::Sprite::Create(placeholder, VE::Rect{0, 0, 2, 2}, VE::Vector2{0.5f, 0.5f}));
        go->AddComponent<Game::SpriteImageLoader>();
        go->SetActive(true);
        return renderer;
    };
    VE::SpriteRenderer* shown = picture("Shown");
    LogRecorder log;
    for (int i = 0; i < 3; ++i)
        w->Frame();
    VE::Sprite* sprite = shown->get_sprite();
    ASSERT_TRUE(VE::EngineObject::op_Implicit(sprite));
    EXPECT_EQ(sprite->get_texture()->get_width(), 6);
    EXPECT_EQ(sprite->get_texture()->get_height(), 4);
    // The sprite must cover the full loaded texture and not keep the placeholder's 2 by 2
    // rectangle.
    const VE::Rect rect = sprite->get_textureRect();
    EXPECT_EQ(rect.width, 6.0f);
    EXPECT_EQ(rect.height, 4.0f);

    // Set only after the first picture has loaded, since the reply is chosen when a request is
    // made; from here on the image in gReply is not used.
    gReplyError = "Cannot open file";
    VE::SpriteRenderer* failed = picture("Failed");
    for (int i = 0; i < 3; ++i)
        w->Frame();
    EXPECT_FALSE(VE::EngineObject::op_Implicit(failed->get_sprite()));
    EXPECT_TRUE(log.Contains("Cannot open file"));
}
} // namespace
