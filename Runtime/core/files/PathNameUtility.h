#pragma once
// Path strings: "/" is the separator; functions that say so accept "\" too.
// Every function returns a new string and leaves its input alone unless noted.
#include <string>
#include <vector>

std::string JoinPath(const std::string& a, const std::string& b);
std::string AddFileExtension(const std::string& path, const std::string& extension);
// "archive.tar.gz" -> "gz"; "dir.d/name" -> ""; ".profile" -> "profile".
std::string GetFileExtension(const std::string& path);
std::string StripFileExtension(const std::string& path);
std::string GetFileNameFromPath(const std::string& path);
// "/a" -> "/"; "a" -> ""; "a//b" -> "a"; "/a/b/" -> "/a".
std::string GetParentDirectory(const std::string& path);
// Any character of `separators` separates.
std::string DeleteLastPathComponent(const std::string& path, const char* separators);
std::vector<std::string> SplitPathComponents(const std::string& text, const char* separators);
std::string StripLeadingSlash(const std::string& path);
void ConvertBackslashes(std::string& path);
// Points into `path`: past the prefix (at the start only, or at its first
// occurrence anywhere), then past every "/" that follows.
const char* SkipPathPrefix(const char* path, const char* prefix, bool mustBeginWith);
// Whether `path` lies in `folder` (ASCII case ignored).
bool IsSubPathOf(const std::string& path, const std::string& folder);
// Drops UNC, device, drive and scheme prefixes ("\" counts as "/").
std::string StripDevicePrefix(const std::string& path);
// Resolves "." and ".." and doubled separators and drops every prefix up to
// the last ":". With makeRelative the result never starts with "/" and holds
// no "..", so joining it to a base folder stays inside that folder.
// Normalising a result again gives the same text.
std::string NormalizePath(const std::string& path, bool makeRelative);
