#pragma once
// Between the engine's web requests and the shell's URL connection: the
// functions through which the engine starts, reads, aborts and destroys a
// request (the shell implements them, Classes/Velto/WWWConnection.cpp), and
// the callbacks through which the shell reports back (iPhoneWWW.cpp). All on
// the main thread.
#include <cstdint>
#include <map>
#include <string>

struct ShellWWWConnection;
typedef std::map<std::string, std::string> ShellWWWHeaders;

ShellWWWConnection* ShellWWWStartGet(void* udata, const ShellWWWHeaders& headers, const char* url);
ShellWWWConnection* ShellWWWStartPost(void* udata, const ShellWWWHeaders& headers, const char* url, const void* body,
                                      int64_t length);
void ShellWWWDestroy(ShellWWWConnection* connection);
const uint8_t* ShellWWWGetData(ShellWWWConnection* connection);
unsigned ShellWWWGetDataLength(ShellWWWConnection* connection);
// Without credentials.
const char* ShellWWWGetURL(ShellWWWConnection* connection);
void ShellWWWAbort(ShellWWWConnection* connection);
// Delivers the callbacks that arrived so far now; false once the last has.
bool ShellWWWDeliverPending(ShellWWWConnection* connection);

void WWWOnHTTPError(void* udata, int status, const char* statusText);
void WWWOnResponse(void* udata, int status, uint64_t expectedLength, const char* headerText);
void WWWOnDataReceived(void* udata, uint64_t received, uint64_t expectedLength);
void WWWOnConnectionError(void* udata, const char* error);
void WWWOnFinished(void* udata);
void WWWOnUploadProgress(void* udata, int64_t sent, int64_t total);
