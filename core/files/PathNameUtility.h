#pragma once
// Path strings: "/" is the separator; functions that say so accept "\" too.
// Every function returns a new string and leaves its input alone unless noted.
#include "core/memory/EngineString.h"

#include <string_view>
#include <vector>

EngineString JoinPath(std::string_view a, std::string_view b);
EngineString AddFileExtension(std::string_view path, std::string_view extension);
// "archive.tar.gz" -> "gz"; "dir.d/name" -> ""; ".profile" -> "profile".
EngineString GetFileExtension(std::string_view path);
EngineString StripFileExtension(std::string_view path);
EngineString GetFileNameFromPath(std::string_view path);
// "/a" -> "/"; "a" -> ""; "a//b" -> "a"; "/a/b/" -> "/a".
EngineString GetParentDirectory(std::string_view path);
// Any character of `separators` separates.
EngineString DeleteLastPathComponent(std::string_view path, const char* separators);
std::vector<EngineString> SplitPathComponents(std::string_view text, const char* separators);
EngineString StripLeadingSlash(std::string_view path);
void ConvertBackslashes(EngineString& path);
// Points into `path`: past the prefix (at the start only, or at its first
// occurrence anywhere), then past every "/" that follows.
const char* SkipPathPrefix(const char* path, const char* prefix, bool mustBeginWith);
// Whether `path` lies in `folder` (ASCII case ignored).
bool IsSubPathOf(std::string_view path, std::string_view folder);
// Drops UNC, device, drive and scheme prefixes ("\" counts as "/").
EngineString StripDevicePrefix(std::string_view path);
// Resolves "." and ".." and doubled separators after StripDevicePrefix (so
// "a:b:c" keeps "b:c"). With makeRelative the result never starts with "/"
// and holds no ".." and no ":", so joining it to a base folder stays inside
// that folder, and normalising it again gives the same text.
EngineString NormalizePath(std::string_view path, bool makeRelative);
