#pragma once
// Between the engine's web requests and the shell's URL connection: the
// functions through which the engine starts, reads, aborts and destroys a
// request (the shell implements them, Classes/Velto/WWWConnection.cpp), and
// the callbacks through which the shell reports back (iPhoneWWW.cpp). All on
// the main thread.
#include <cstdint>

#include "Runtime/ios/ShellFunctions.h"

void WWWOnHTTPError(void* udata, int status, const char* statusText);
void WWWOnResponse(void* udata, int status, uint64_t expectedLength, const char* headerText);
void WWWOnDataReceived(void* udata, uint64_t received, uint64_t expectedLength);
void WWWOnConnectionError(void* udata, const char* error);
void WWWOnFinished(void* udata);
void WWWOnUploadProgress(void* udata, int64_t sent, int64_t total);
