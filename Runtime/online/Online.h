#pragma once
// Asset bundles, streamed web files and web requests: what the rest of the
// engine calls. The pieces have their own headers (AssetBundle.h,
// AssetBundleManager.h, CachingManager.h, GameCenter.h, WebStream.h, WWW.h).

// The asset bundle's class row, start-up entries (bundle manager, stream list
// and buffer pool), the coroutine wait on downloads. Called from
// RegisterEngineModules.
void RegisterOnline();
