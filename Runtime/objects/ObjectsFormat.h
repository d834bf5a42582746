#pragma once
// printf-style formatting of the object model's messages.
#include <string>

std::string FormatObjectMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
