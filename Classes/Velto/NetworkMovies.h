#pragma once
// Network movies are read the way web requests are (the URL-loading
// stand-in: http and https, peers verified), into memory, at most a limit
// of bytes; the download runs on the main run loop while the asset's loading
// thread waits for it.
#include "Platform/avfoundation/AVFoundation.h"

#include <cstddef>

constexpr size_t kMaxNetworkMovieBytes = size_t(256) << 20;
avf::NetworkMediaLoader MakeNetworkMovieLoader(size_t maxBytes, double timeoutSeconds);
