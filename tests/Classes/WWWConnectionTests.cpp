// The shell's side of web requests: credentials taken out of URLs, and the
// web view controller, which on this platform can only show its error page.
#include "Classes/Velto/WWWConnection.h"
#include "Classes/Velto/WebViewController.h"
#include "Runtime/player/PlayerStartup.h"
#include "tests/support/ScopedLogCapture.h"

#include <gtest/gtest.h>
#include <vector>

// Calls the web request delegate's callbacks by hand, playing the part of a transfer, then loads
// and closes the web view controller in a plain view. The delegate remembers what it has been
// through, such as an earlier challenge, the body so far or a failure, so each case builds a new
// one. Table rows stream their URL or length into the failure message to show which row broke.
TEST(WWWConnection, CredentialsLeaveTheUrlAndEverythingElseStays)
{
    struct Case
    {
        const char* url;
        const char* stripped;
        const char* user;
        const char* password;
    };
    // An at sign counts as the end of credentials only before the path or query starts, so the
    // third and fourth rows come back unchanged. The user ends at the first colon: "a:b:c" gives
    // "a" and "b:c".
    const Case cases[] = {
        {"https://me:pw@host:8443/a/b?q=1&r=2#frag", "https://host:8443/a/b?q=1&r=2#frag", "me", "pw"},
        {"http://me@host/x", "http://host/x", "me", ""},
        {"http://host/a@b", "http://host/a@b", "", ""},
        {"http://host/?to=a@b", "http://host/?to=a@b", "", ""},
        {"http://a:b:c@host", "http://host", "a", "b:c"},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop so that a row expecting empty strings can't see values left by
        // the row before.
        std::string user, password;
        EXPECT_EQ(VeltoWWWConnectionDelegate::ExtractUserPassFromUrl(c.url, user, password), c.stripped) << c.url;
        EXPECT_EQ(user, c.user) << c.url;
        EXPECT_EQ(password, c.password) << c.url;
    }
}

// A URL's user and password answer the server's first challenge only over
// https; over http the challenge is cancelled, with the warning about http.
TEST(WWWConnection, UrlCredentialsAnswerOnlyOverHttps)
{
    struct Case
    {
        const char* url;
        curlnet::ChallengeAnswer::Kind first;
        bool warns;
    };
    // The capital-letter rows pin down that the scheme is matched whatever its case.
    const Case cases[] = {
        {"https://me:pw@host/file", curlnet::ChallengeAnswer::kUseCredential, false},
        {"HTTPS://me:pw@host/file", curlnet::ChallengeAnswer::kUseCredential, false},
        {"http://me:pw@host/file", curlnet::ChallengeAnswer::kCancel, true},
        {"HTTP://me:pw@host/file", curlnet::ChallengeAnswer::kCancel, true},
    };
    curlnet::AuthenticationChallenge basic;
    basic.authenticationMethod = "NSURLAuthenticationMethodHTTPBasic";
    for (const Case& c : cases)
    {
        // Must exist before the delegate, whose constructor may already log.
        velto::test::ScopedLogCapture log(velto::test::ScopedLogCapture::Source::kConsoleOnly);
        VeltoWWWConnectionDelegate delegate(c.url, nullptr);
        // Without this, the constructor's warning could satisfy the check below even if the
        // challenge logged nothing.
        log.TakeConsole(); // the warning a delegate for http gives when it is made
        const curlnet::ChallengeAnswer first = delegate.WillSendRequestForAuthenticationChallenge(basic);
        EXPECT_EQ(first.kind, c.first) << c.url;
        if (c.first == curlnet::ChallengeAnswer::kUseCredential)
        {
            EXPECT_EQ(first.user, "me") << c.url;
            EXPECT_EQ(first.password, "pw") << c.url;
        }
        EXPECT_EQ(log.ConsoleContains("You are using download over http."), c.warns) << c.url;
        // A second challenge means the credentials were refused: never again.
        EXPECT_EQ(delegate.WillSendRequestForAuthenticationChallenge(basic).kind, curlnet::ChallengeAnswer::kCancel)
            << c.url;
    }
}

namespace
{
// Keeps the failure the delegate reports; no engine request is behind it.
class FailureRecordingDelegate : public VeltoWWWConnectionDelegate
{
public:
    FailureRecordingDelegate() : VeltoWWWConnectionDelegate("https://host/file", nullptr) {}
    void DidFail(const std::string& description) override
    {
        // The text is copied before the base class runs; the base is still called so that its own
        // handling of a failure takes place.
        failures.push_back(description);
        VeltoWWWConnectionDelegate::DidFail(description);
    }
    std::vector<std::string> failures;
};

curlnet::URLResponse ResponseClaiming(int64_t length)
{
    curlnet::URLResponse response;
    response.isHTTP = true;
    response.status = 200;
    response.statusText = "OK";
    response.expectedContentLength = length;
    return response;
}
} // namespace

TEST(WWWConnection, AContentLengthIsOnlyAHintForTheFirstReservation)
{
    // A server may claim any length: the body arrives whole whatever it said.
    const std::vector<uint8_t> body(3000, 0x5A);
    // Two claims far above the 3000 bytes sent, one below them and one negative.
    for (const int64_t claimed : {int64_t(1000000000000), int64_t(0x7FFFFFFFFFFFFFFF), int64_t(10), int64_t(-1)})
    {
        FailureRecordingDelegate delegate;
        delegate.DidReceiveResponse(ResponseClaiming(claimed));
        delegate.DidReceiveData(body.data(), 1000);
        // Capacity, not size, shows how much was reserved.
        EXPECT_LE(delegate.GetData().capacity(), VeltoWWWConnectionDelegate::kMaxReserveHint) << claimed;
        delegate.DidReceiveData(body.data() + 1000, 2000);
        delegate.DidFinishLoading();
        EXPECT_EQ(delegate.GetData(), body) << claimed;
        EXPECT_TRUE(delegate.failures.empty()) << claimed;
    }
}

TEST(WWWConnection, ABodyPastTheLimitFailsTheDownloadWithItsMessage)
{
    const std::vector<uint8_t> block(600, 1);
    FailureRecordingDelegate delegate;
    delegate.SetMaxDataBytes(1000);
    // With no usable length claimed, the limit can only be noticed by counting bytes as they
    // arrive: 600 fits in 1000, 1200 does not.
    delegate.DidReceiveResponse(ResponseClaiming(-1));
    delegate.DidReceiveData(block.data(), block.size());
    EXPECT_TRUE(delegate.failures.empty()) << "600 of 1000 bytes";
    delegate.DidReceiveData(block.data(), block.size());
    // An assertion that stops the test, because the next line reads element 0.
    ASSERT_EQ(delegate.failures.size(), 1u);
    EXPECT_EQ(delegate.failures[0], "The download is larger than the 1000 bytes a download may hold");
    EXPECT_TRUE(delegate.GetData().empty()) << "what arrived is dropped, not kept";
    // The buffer is empty again, so these 600 bytes would fit the limit; only the remembered
    // failure keeps them out.
    delegate.DidReceiveData(block.data(), block.size());
    EXPECT_EQ(delegate.failures.size(), 1u) << "a failed download takes no more data";
    EXPECT_TRUE(delegate.GetData().empty());
}

TEST(WebViewController, ShowsTheErrorPageAndClosesIntoARunningPlayer)
{
    // Declared before the controller and so destroyed after it.
    uikit::UIView window(uikit::CGRectMake(0, 0, 320, 480));
    WebViewController controller;
    // Starts paused so that the running state at the end must come from closing.
    SetPlayerPause(kPlayerPaused);
    controller.Load("https://example.invalid/page", window);
    EXPECT_EQ(window.GetSubviews().size(), 2u);
    EXPECT_FALSE(webview::IsStatusBarHidden());
    EXPECT_EQ(controller.GetWebView().GetHTML(),
              "<html><center><font size=+5 color='red'>An error occurred:<br>No web view can be shown on this "
              "platform.</font></center></html>");
    EXPECT_EQ(controller.GetCloseButton().GetTitle(), "Close");
    // The handler does its work within this call, as the checks follow at once.
    controller.GetCloseButton().TouchUpInside();
    EXPECT_TRUE(window.GetSubviews().empty());
    EXPECT_TRUE(webview::IsStatusBarHidden());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
}
