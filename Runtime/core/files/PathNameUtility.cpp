/*
 * Joins, splits and cleans path strings without touching the file system or keeping any state.
 * NormalizePath builds on the others: StripDevicePrefix unifies the slashes and cuts prefixes with
 * the help of CutAt, then SplitPathComponents yields the parts over which "." and ".." are
 * resolved. The remaining functions are independent helpers that look for the last dot, the last
 * slash or a prefix.
 */
#include "Runtime/core/files/PathNameUtility.h"

#include <cstring>

namespace
{
bool IsSeparator(char c, const char* separators)
{
    // strchr also finds the terminating zero of `separators`, so a zero character in the text
    // would pass as a separator without the first test.
    return c != '\0' && std::strchr(separators, c) != nullptr;
}

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Finds the first "/" at or after `start`, moves on to the next one up to
// n - 1 times and drops everything before the one it stopped at. Without any
// "/" there the whole text is a device or server name and goes.
void CutAt(std::string& path, size_t start, int n)
{
    size_t at = path.find('/', start);
    if (at == std::string::npos)
    {
        path.clear();
        return;
    }
    for (int i = 1; i < n; ++i)
    {
        const size_t next = path.find('/', at + 1);
        if (next == std::string::npos)
            break;
        at = next;
    }
    path.erase(0, at);
}

bool StartsWith(const std::string& s, const char* prefix)
{
    // compare clamps the length to the string, so a text shorter than the prefix is simply
    // unequal.
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}
}

std::string JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        return a + b.substr(1);
    if (aSlash || bSlash)
        return a + b;
    return a + "/" + b;
}

std::string AddFileExtension(const std::string& path, const std::string& extension)
{
    if (extension.empty())
        return path;
    return path + "." + extension;
}

std::string GetFileExtension(const std::string& path)
{
    for (size_t i = path.size(); i-- > 0;)
    {
        if (path[i] == '/')
            break;
        if (path[i] == '.')
            return path.substr(i + 1);
    }
    return std::string();
}

std::string StripFileExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder, so "dir.d/name" stays whole.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path;
    return path.substr(0, dot);
}

std::string GetFileNameFromPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // A path that ends in "/" has an empty file name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetParentDirectory(const std::string& path)
{
    return DeleteLastPathComponent(path, "/");
}

std::string DeleteLastPathComponent(const std::string& path, const char* separators)
{
    size_t end = path.size();
    // Trailing separators go first, so that they do not count as an empty last component. For
    // "/a/b/" end becomes 4, last 3 and cut 2, which leaves "/a".
    while (end > 0 && IsSeparator(path[end - 1], separators))
        --end;
    if (end == 0)
        return std::string();
    size_t last = end;
    while (last > 0 && !IsSeparator(path[last - 1], separators))
        --last;
    if (last == 0)
        return std::string();
    // path[last - 1] is the separator before the last component; drop its run.
    size_t cut = last - 1;
    while (cut > 0 && IsSeparator(path[cut - 1], separators))
        --cut;
    // Only separators stand before the last component, as in "//a": the parent is the root,
    // written "/" whatever the separators are.
    if (cut == 0)
        return "/";
    return path.substr(0, cut);
}

std::vector<std::string> SplitPathComponents(const std::string& text, const char* separators)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && IsSeparator(text[i], separators))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsSeparator(text[i], separators))
            ++i;
        // False after trailing separators, so no empty part is added: "a//b/" gives "a" and "b".
        if (i > start)
            parts.emplace_back(text, start, i - start);
    }
    return parts;
}

std::string StripLeadingSlash(const std::string& path)
{
    // Only a single leading slash goes: "/a" becomes "a", while "/" and "//server" stay as they
    // are.
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return path.substr(1);
    return path;
}

void ConvertBackslashes(std::string& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}

const char* SkipPathPrefix(const char* path, const char* prefix, bool mustBeginWith)
{
    if (path == nullptr)
        return nullptr;
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    // A prefix that is not found is no error: p stays at the start, and leading slashes are still
    // skipped.
    const char* p = path;
    if (prefixLength > 0)
    {
        if (mustBeginWith)
        {
            if (std::strncmp(path, prefix, prefixLength) == 0)
                p = path + prefixLength;
        }
        else if (const char* found = std::strstr(path, prefix))
        {
            p = found + prefixLength;
        }
    }
    while (*p == '/')
        ++p;
    return p;
}

bool IsSubPathOf(const std::string& path, const std::string& folder)
{
    const size_t n = folder.size();
    if (path.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        if (ToLowerAscii(path[i]) != ToLowerAscii(folder[i]))
            return false;
    }
    // The match must end at a component boundary: "/data2" is not in "/data", since path[5] is
    // '2'. An empty folder contains every path, and testing n == 0 earlier keeps back() off an
    // empty string.
    return path.size() == n || n == 0 || path[n] == '/' || folder.back() == '/';
}

std::string StripDevicePrefix(const std::string& input)
{
    std::string path = input;
    ConvertBackslashes(path);
    if (StartsWith(path, "//?/"))
    {
        // The search starts one character into the server name. In "//?/UNC/server/share/dir" it
        // finds the slash at 14, moves on to the one at 20 and leaves "/dir".
        if (path.compare(4, 4, "UNC/") == 0)
            CutAt(path, 9, 2);
        else if (path.find(':', 4) != std::string::npos)
            CutAt(path, 5, 1);
        else
            CutAt(path, 5, 2);
    }
    if (StartsWith(path, "//./"))
        CutAt(path, 5, 1);
    // "//server/share/dir" is cut at the slash at 14 and becomes "/dir"; a bare "//" is left
    // alone.
    if (StartsWith(path, "//") && path.size() > 2)
        CutAt(path, 3, 2);
    const size_t colon = path.find(':');
    if (colon != std::string::npos)
        path.erase(0, colon + 1);
    return path;
}

std::string NormalizePath(const std::string& input, bool makeRelative)
{
    std::string path = StripDevicePrefix(input);
    // A second scheme or drive ("a:b:c") would otherwise survive one strip and
    // be cut by the next normalisation.
    const size_t colon = path.rfind(':');
    if (colon != std::string::npos)
        path.erase(0, colon + 1);

    std::string collapsed;
    collapsed.reserve(path.size());
    for (char c : path)
    {
        if (c == '/' && !collapsed.empty() && collapsed.back() == '/')
            continue;
        collapsed.push_back(c);
    }
    if (collapsed.empty())
        return std::string();
    const bool leadingSlash = collapsed.front() == '/';
    const bool trailingSlash = collapsed.back() == '/';

    std::vector<std::string> kept;
    for (std::string& part : SplitPathComponents(collapsed, "/"))
    {
        if (part == ".")
            continue;
        // With makeRelative "a/../../b" gives "b": the first ".." removes "a", the second is
        // dropped. Without it the second is kept and the result is "../b".
        if (part == "..")
        {
            // A ".." with nothing to climb out of: a relative result drops it
            // (it must never leave its base); otherwise it is kept, and so is
            // a run of them.
            if (kept.empty() || kept.back() == "..")
            {
                if (!makeRelative)
                    kept.push_back(std::move(part));
            }
            else
            {
                kept.pop_back();
            }
            continue;
        }
        kept.push_back(std::move(part));
    }
    // Nothing is left of "/" or "a/..", and both give an empty string. Past this point result is
    // not empty, so pop_back has a slash to remove.
    if (kept.empty())
        return std::string();

    std::string result;
    if (leadingSlash && !makeRelative)
        result.push_back('/');
    for (const std::string& part : kept)
    {
        result += part;
        result.push_back('/');
    }
    if (!trailingSlash)
        result.pop_back();
    return result;
}
