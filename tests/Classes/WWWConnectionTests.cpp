// The shell's side of web requests: credentials taken out of URLs, and the
// web view controller, which on this platform can only show its error page.
#include "Classes/Velto/WWWConnection.h"
#include "Classes/Velto/WebViewController.h"
#include "Runtime/player/PlayerStartup.h"

#include <gtest/gtest.h>

TEST(WWWConnection, CredentialsLeaveTheUrlAndEverythingElseStays)
{
    struct Case
    {
        const char* url;
        const char* stripped;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"https://me:pw@host:8443/a/b?q=1&r=2#frag", "https://host:8443/a/b?q=1&r=2#frag", "me", "pw"},
        {"http://me@host/x", "http://host/x", "me", ""},
        {"http://host/a@b", "http://host/a@b", "", ""},
        {"http://host/?to=a@b", "http://host/?to=a@b", "", ""},
        {"http://a:b:c@host", "http://host", "a", "b:c"},
    };
    for (const Case& c : cases)
    {
        std::string user, password;
        EXPECT_EQ(VeltoWWWConnectionDelegate::ExtractUserPassFromUrl(c.url, user, password), c.stripped) << c.url;
        EXPECT_EQ(user, c.user) << c.url;
        EXPECT_EQ(password, c.password) << c.url;
    }
}

TEST(WebViewController, ShowsTheErrorPageAndClosesIntoARunningPlayer)
{
    uikit::UIView window(uikit::CGRectMake(0, 0, 320, 480));
    WebViewController controller;
    SetPlayerPause(kPlayerPaused);
    controller.Load("https://example.invalid/page", window);
    EXPECT_EQ(window.GetSubviews().size(), 2u);
    EXPECT_FALSE(webview::IsStatusBarHidden());
    EXPECT_EQ(controller.GetWebView().GetHTML(),
              "<html><center><font size=+5 color='red'>An error occurred:<br>No web view can be shown on this "
              "platform.</font></center></html>");
    EXPECT_EQ(controller.GetCloseButton().GetTitle(), "Close");
    controller.GetCloseButton().TouchUpInside();
    EXPECT_TRUE(window.GetSubviews().empty());
    EXPECT_TRUE(webview::IsStatusBarHidden());
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
}
