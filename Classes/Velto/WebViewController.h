#pragma once
// Shows a web page over the game: a web view above a "Close" button, with
// the status bar on screen; closing removes both, hides the status bar and
// sets the player running. Load errors replace the page with the error text.
#include "Platform/webview/WebView.h"

#include <memory>
#include <string>

class WebViewController : public webview::WebViewDelegate
{
public:
    WebViewController();
    ~WebViewController() override;

    void Load(const std::string& url, uikit::UIView& keyWindow);
    void Close();

    void DidFailLoadWithError(webview::WebView& view, const std::string& description) override;

    webview::WebView& GetWebView() { return *m_WebView; }
    webview::Button& GetCloseButton() { return *m_CloseButton; }

private:
    std::unique_ptr<webview::WebView> m_WebView;
    std::unique_ptr<webview::Button> m_CloseButton;
};
