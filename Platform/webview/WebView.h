#pragma once
// The web view stand-in: a view that takes a page request or an HTML text.
// This platform has no browser, so every request fails at once with the
// error below, delivered to the delegate; HTML texts are kept as given.
#include "Platform/uikit/UIKit.h"

#include <functional>
#include <string>

namespace webview
{
extern const char* const kNoWebViewError; // "No web view can be shown on this platform."

class WebView;

class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    virtual void DidStartLoad(WebView&) {}
    virtual void DidFinishLoad(WebView&) {}
    virtual void DidFailLoadWithError(WebView&, const std::string& description) = 0;
};

class WebView : public uikit::UIView
{
public:
    explicit WebView(const uikit::CGRect& frame) : UIView(frame) {}
    void SetDelegate(WebViewDelegate* delegate) { m_Delegate = delegate; }
    void SetScalesPageToFit(bool on) { m_ScalesPageToFit = on; }
    bool GetScalesPageToFit() const { return m_ScalesPageToFit; }
    void SetBackgroundWhite(bool on) { m_White = on; }
    void LoadRequest(const std::string& url);
    void LoadHTMLString(const std::string& html) { m_HTML = html; }
    const std::string& GetHTML() const { return m_HTML; }
    const std::string& GetRequestedURL() const { return m_URL; }

private:
    WebViewDelegate* m_Delegate = nullptr;
    bool m_ScalesPageToFit = false;
    bool m_White = false;
    std::string m_HTML;
    std::string m_URL;
};

// A button with a title and a touch-up-inside action.
class Button : public uikit::UIView
{
public:
    explicit Button(const uikit::CGRect& frame) : UIView(frame) {}
    void SetTitle(const std::string& title) { m_Title = title; }
    const std::string& GetTitle() const { return m_Title; }
    void SetAction(std::function<void()> action) { m_Action = std::move(action); }
    void TouchUpInside()
    {
        if (m_Action)
            m_Action();
    }

private:
    std::string m_Title;
    std::function<void()> m_Action;
};

// The status bar's visibility.
void SetStatusBarHidden(bool hidden);
bool IsStatusBarHidden();
} // namespace webview
