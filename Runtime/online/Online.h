#pragma once
// Asset bundles, streamed web files and web requests: what the rest of the
// engine calls. The pieces have their own headers (AssetBundle.h,
// AssetBundleManager.h, CachingManager.h, GameCenter.h, WebStream.h, WWW.h)
// and the legacy networking (network/NetworkManager.h, NetworkView.h,
// MasterServerInterface.h).

// The asset bundle's and the networking managers' class rows, start-up entries (bundle manager, stream list
// and buffer pool), the coroutine wait on downloads. Called from
// RegisterEngineModules.
void RegisterOnline();
