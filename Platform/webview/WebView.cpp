/*
 * Each request stores its URL first, so a delegate told of the failure inside LoadRequest already
 * reads the new one; without a delegate nothing is reported.
 */
#include "Platform/webview/WebView.h"

namespace webview
{
const char* const kNoWebViewError = "No web view can be shown on this platform.";

namespace
{
bool gStatusBarHidden = true;
}

void WebView::LoadRequest(const std::string& url)
{
    m_URL = url;
    if (m_Delegate != nullptr)
        m_Delegate->DidFailLoadWithError(*this, kNoWebViewError);
}

void SetStatusBarHidden(bool hidden)
{
    gStatusBarHidden = hidden;
}

bool IsStatusBarHidden()
{
    return gStatusBarHidden;
}
} // namespace webview
