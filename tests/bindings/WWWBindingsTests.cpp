// VeltoEngine.WWW through its managed class over a scripted request: the
// start arguments, the bytes and error rules, disposal, and the progress of
// asynchronous operations.
#include "Runtime/ios/iPhoneWWW.h"
#include "Runtime/objects/AsyncOperation.h"
#include "Runtime/online/WWW.h"
#include "managed/engine-api/Downloads.h"
#include "tests/bindings/BindingTestSupport.h"

#include <gtest/gtest.h>

namespace
{
namespace VE = VeltoEngine;
using apitest::Text;

// A request whose state the test sets.
class ScriptedWWW : public WWW
{
public:
    // The base is built with zeros because the state the tests read comes from the members below,
    // not from constructor arguments.
    ScriptedWWW() : WWW(false, 0, 0, 0) {}
    std::vector<uint8_t> data;
    bool finished = false;
    bool cancelled = false;
    int type = kWWWTypePlain;
    // Counts destroyed requests across the whole test program and is not reset between tests, so a
    // test compares it with the value it read at its own start.
    static int destroyed;

    // An empty vector answers null here, so "nothing has arrived" is a null pointer with size 0
    // rather than whatever data() returns for an empty vector.
    const uint8_t* GetData() override { return data.empty() ? nullptr : data.data(); }
    size_t GetSize() override { return data.size(); }
    double GetETA() override { return 0; }
    void Cancel() override { cancelled = true; }
    float GetProgress() override { return finished ? 1.0f : 0.5f; }
    float GetUploadProgress() override { return 1.0f; }
    std::string GetUrl() override { return url; }
    std::string GetResponseHeaders() override { return ""; }
    bool IsDownloadFinished() override { return finished; }
    bool IsPlatformDownloadFinished() override { return finished; }
    uint64_t GetExpectedSize() override { return 0; }
    int32_t GetType() override { return type; }
    // Opens the base class's error setter to the tests. It leaves finished alone, so a request can
    // have an error while IsDownloadFinished still says false.
    void Fail(const char* text) { SetError(text); }

    std::string url;
    int64_t postLength = 0;
    WWWHeaders headers;

protected:
    // Protected, so test code cannot delete a request or put one on the stack. Its life ends
    // through Release, which is what the destroyed counter observes.
    ~ScriptedWWW() override { ++destroyed; }
};
int ScriptedWWW::destroyed = 0;

// The request made last, not owned here. It dangles once the last reference is released, so a test
// that looks at a request after Dispose must Retain it first.
ScriptedWWW* gLast = nullptr;
// Has the signature the transport table expects. The body of the post is ignored and just its
// length is recorded, which is enough to tell "no post" (-1) from "an empty post" (0).
WWW* MakeScripted(const char* url, const uint8_t*, int64_t postLength, const WWWHeaders& headers, bool, uint64_t,
                  uint64_t, uint32_t)
{
    gLast = new ScriptedWWW();
    gLast->url = url;
    gLast->postLength = postLength;
    gLast->headers = headers;
    return gLast;
}

// Never done and at a fixed progress. 0.25 has an exact float form and differs from both 0 and 1,
// so a default answer cannot pass for it.
class TestOperation : public AsyncOperation
{
public:
    bool IsDone() override { return false; }
    float GetProgress() override { return 0.25f; }
};

class WWWBindings : public bindingtest::ScriptBindingTest
{
protected:
    // The table is static because the service keeps its address beyond this call. The old pointer
    // has to be read before Set replaces it, or TearDown would have nothing to put back.
    void SetUp() override
    {
        static const WWWTransport kScripted{&MakeScripted};
        m_SavedTransport = Service<const WWWTransport>::Get();
        Service<const WWWTransport>::Set(&kScripted);
    }
    void TearDown() override { Service<const WWWTransport>::Set(m_SavedTransport); }
    const WWWTransport* m_SavedTransport = nullptr;

    // Allocates the managed object without starting a request. The tests call Ctor,
    // CtorWithPostData or InitWWW on it themselves, and gLast is worth reading after that.
    static VE::WWW* NewManaged() { return static_cast<VE::WWW*>(ambrel::NewObject(VE::ManagedClassOf<VE::WWW>())); }
    // Builds a managed string array. A null entry stays a null reference instead of becoming an
    // empty string, which the header test needs for its null name.
    static ambrel::ArrayOf<ambrel::String*>* Strings(std::initializer_list<const char*> texts)
    {
        auto* array = static_cast<ambrel::ArrayOf<ambrel::String*>*>(
            ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "String"), texts.size()));
        size_t i = 0;
        for (const char* text : texts)
            (*array)[i++] = text ? ambrel::NewString(text) : nullptr;
        return array;
    }
};
} // namespace

TEST_F(WWWBindings, StartArgumentsHeadersAndPostData)
{
    VE::WWW* get = NewManaged();
    get->Ctor(ambrel::NewString("http://host/file"));
    ASSERT_NE(get->m_Ptr, nullptr);
    EXPECT_EQ(gLast->url, "http://host/file");
    EXPECT_EQ(gLast->postLength, -1) << "no post data: a plain download";
    EXPECT_EQ(gLast->headers.at("X-Velto-Version"), "5.2.3p1");
    get->Dispose();

    auto* empty = static_cast<ambrel::ArrayOf<uint8_t>*>(
        ambrel::NewArray(ambrel::FindClass(ambrel::GetCorlib(), "System", "Byte"), 0));
    VE::WWW* post = NewManaged();
    // A zero-length array differs from null: null gave length -1 above, this gives 0. The file URL
    // checks in the same start that the version header is left out.
    post->CtorWithPostData(ambrel::NewString("file:///local"), empty);
    EXPECT_EQ(gLast->postLength, 0) << "an empty array posts nothing, but posts";
    EXPECT_EQ(gLast->headers.count("X-Velto-Version"), 0u) << "only for http URLs";
    post->Dispose();

    VE::WWW* headers = NewManaged();
    // Names and values alternate in the flat list. This one ends on the name "B" with no value
    // after it, and the request must still start.
    headers->InitWWW(ambrel::NewString("http://h/"), nullptr, Strings({"A", "1", "B"}));
    EXPECT_EQ(gLast->headers.size(), 2u);
    EXPECT_EQ(gLast->headers.at("A"), "1");
    headers->Dispose();
    // The same managed object starts a second request after its disposal. Of the two values given
    // for "A" the later one wins, so "2" replaces "1".
    headers->InitWWW(ambrel::NewString("http://h/"), nullptr, Strings({"A", "1", "A", "2", nullptr, "x"}));
    EXPECT_EQ(gLast->headers.at("A"), "2");
    EXPECT_EQ(gLast->headers.at(""), "x") << "a null name reads as empty";
    headers->Dispose();
}

TEST_F(WWWBindings, BytesAndErrorsFollowTheDownloadsState)
{
    VE::WWW* www = NewManaged();
    www->Ctor(ambrel::NewString("http://host/data"));
    ScriptedWWW* request = gLast;
    // The bytes are there before the request is finished, so the empty array below comes from the
    // state check and not from a lack of data.
    request->data = {1, 2, 3};
    ambrel::ArrayOf<uint8_t>* bytes = www->get_bytes();
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->length, 0u) << "still running without error: empty, not null";
    EXPECT_EQ(www->get_error(), nullptr);
    EXPECT_FALSE(www->get_isDone());
    // finished is still false here; the error alone makes the three bytes readable.
    request->Fail("404: not found");
    EXPECT_EQ(Text(www->get_error()), "404: not found");
    EXPECT_EQ(www->get_bytes()->length, 3u) << "a failed download gives what arrived";
    request->finished = true;
    EXPECT_TRUE(www->get_isDone());
    EXPECT_EQ((*www->get_bytes())[2], 3);
    // The bytes 1, 2, 3 are no image, yet a texture object comes back instead of null.
    VE::EngineObject* texture = www->GetTexture(false);
    ASSERT_NE(texture, nullptr) << "undecodable bytes give the placeholder image";
    EXPECT_NE(www->get_texture(), texture) << "each read makes a new texture";
    // Changing the type on a finished request shows that the type alone turns get_bytes from three
    // bytes into null with a logged message.
    request->type = kWWWTypeCached;
    bindingtest::LogRecorder log;
    EXPECT_EQ(www->get_bytes(), nullptr);
    EXPECT_TRUE(log.Contains("WWWCached data can only be accessed using the assetBundle property!"));
    www->Dispose();
}

TEST_F(WWWBindings, DisposalCancelsReleasesAndLaterReadsRaise)
{
    const int before = ScriptedWWW::destroyed;
    VE::WWW* www = NewManaged();
    www->Ctor(ambrel::NewString("http://host/x"));
    ScriptedWWW* request = gLast;
    request->Retain(); // the engine keeps it a little longer
    // Dispose cancels, gives up its own reference and clears m_Ptr. The reference retained above
    // keeps the request readable for the checks that follow.
    www->Dispose();
    EXPECT_TRUE(request->cancelled);
    EXPECT_EQ(www->m_Ptr, nullptr);
    EXPECT_EQ(ScriptedWWW::destroyed, before) << "someone else still holds it";
    // With m_Ptr null the reads raise with this message, while a further Dispose returns without
    // raising.
    EXPECT_EQ(bindingtest::ExceptionMessage([&] { www->get_isDone(); }),
              "NullReferenceException: WWW class has already been disposed.");
    EXPECT_EQ(bindingtest::ExceptionMessage([&] { www->get_bytes(); }),
              "NullReferenceException: WWW class has already been disposed.");
    EXPECT_EQ(bindingtest::ExceptionMessage([&] { www->Dispose(); }), "") << "a second dispose is silent";
    // This is the last reference, so the destructor runs now and the counter rises by exactly one.
    request->Release();
    EXPECT_EQ(ScriptedWWW::destroyed, before + 1);

    // The finalizer's release does not cancel.
    VE::WWW* dropped = NewManaged();
    dropped->Ctor(ambrel::NewString("http://host/y"));
    ScriptedWWW* kept = gLast;
    kept->Retain();
    // The extra reference is needed here too, since cancelled is read after the managed object has
    // let go.
    dropped->DestroyWWW(false);
    EXPECT_FALSE(kept->cancelled);
    kept->Release();
}

TEST_F(WWWBindings, OperationsReportTheirProgress)
{
    // Fetches the internal call by its full name, so the native entry and the managed property are
    // checked separately.
    auto progress = apitest::NativeCall<float (*)(ScriptingObjectPtr)>("VeltoEngine.AsyncOperation::get_progress");
    TestOperation* operation = new TestOperation();
    auto* handle = static_cast<VE::AsyncOperation*>(ambrel::NewObject(VE::ManagedClassOf<VE::AsyncOperation>()));
    handle->m_Ptr = operation;
    EXPECT_FLOAT_EQ(progress(reinterpret_cast<ScriptingObjectPtr>(handle)), 0.25f);
    EXPECT_FLOAT_EQ(handle->get_progress(), 0.25f) << "the managed property";
    // Cleared before the Release below, so the handle does not keep a pointer to a freed
    // operation; the null also provokes the GetRef error.
    handle->m_Ptr = nullptr;
    EXPECT_EQ(bindingtest::ExceptionMessage([&] { progress(reinterpret_cast<ScriptingObjectPtr>(handle)); }),
              "NullReferenceException: GetRef");
    operation->Release();
}
