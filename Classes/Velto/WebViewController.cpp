/*
 * Owns a web view and a close button, puts both over a given window to show a page, and takes them
 * off again to let the player run.
 */
#include "Classes/Velto/WebViewController.h"

#include "Runtime/player/PlayerStartup.h"

WebViewController::WebViewController()
{
    // The page covers heights 16 to 448 and the button 448 to 480, so they meet without
    // overlapping.
    m_WebView = std::make_unique<webview::WebView>(uikit::CGRectMake(0, 16, 320, 432));
    m_WebView->SetBackgroundWhite(true);
    m_WebView->SetScalesPageToFit(true);
    m_WebView->SetDelegate(this);
    m_CloseButton = std::make_unique<webview::Button>(uikit::CGRectMake(0, 448, 320, 32));
    m_CloseButton->SetTitle("Close");
    m_CloseButton->SetAction([this] { Close(); });
}

WebViewController::~WebViewController()
{
    // The window was given plain pointers, so both views leave it before their owners destroy
    // them.
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
}

void WebViewController::Load(const std::string& url, uikit::UIView& keyWindow)
{
    keyWindow.AddSubview(m_WebView.get());
    keyWindow.AddSubview(m_CloseButton.get());
    webview::SetStatusBarHidden(false);
    m_WebView->LoadRequest(url);
}

void WebViewController::Close()
{
    m_WebView->RemoveFromSuperview();
    m_CloseButton->RemoveFromSuperview();
    webview::SetStatusBarHidden(true);
    SetPlayerPause(kPlayerRunning);
}

void WebViewController::DidFailLoadWithError(webview::WebView& view, const std::string& description)
{
    view.LoadHTMLString("<html><center><font size=+5 color='red'>An error occurred:<br>" + description +
                        "</font></center></html>");
}
