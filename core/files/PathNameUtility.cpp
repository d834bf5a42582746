/*
 * Joins, splits, trims and normalises path text without touching the file system. Most functions
 * take a view and build a new string, while ConvertBackslashes edits its argument in place and
 * SkipPathPrefix returns a pointer into its argument. NormalizePath takes the longest route:
 * StripDevicePrefix turns backslashes into slashes and cuts prefixes, then SplitPathComponents
 * supplies the parts that are resolved and joined again. Nothing is kept between calls.
 */
#include "core/files/PathNameUtility.h"

#include <cstring>

namespace
{
bool IsSeparator(char c, const char* separators)
{
    // strchr also matches the terminator of `separators`, so without the first test a NUL inside
    // the view would count as a separator.
    return c != '\0' && std::strchr(separators, c) != nullptr;
}

char ToLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Finds the first "/" at or after `start`, moves on to the next one up to
// n - 1 times and drops everything before the one it stopped at. Without any
// "/" there the whole text is a device or server name and goes.
void CutAt(EngineString& path, size_t start, int n)
{
    size_t at = path.find('/', start);
    if (at == EngineString::npos)
    {
        path.clear();
        return;
    }
    for (int i = 1; i < n; ++i)
    {
        // Running out of slashes keeps the last one found, so "//server/share" leaves "/share".
        const size_t next = path.find('/', at + 1);
        if (next == EngineString::npos)
            break;
        at = next;
    }
    path.erase(0, at);
}

bool StartsWith(std::string_view s, std::string_view prefix)
{
    // substr clamps the length, so an `s` shorter than the prefix simply compares unequal.
    return s.substr(0, prefix.size()) == prefix;
}
} // namespace

// Drops or adds at most one slash at the seam: "a/" and "/b" give "a/b", but "a/" and "//b" give
// "a//b". An empty side returns the other unchanged, leading slash included.
EngineString JoinPath(std::string_view a, std::string_view b)
{
    if (a.empty())
        return EngineString(b);
    if (b.empty())
        return EngineString(a);
    const bool aSlash = a.back() == '/';
    const bool bSlash = b.front() == '/';
    EngineString joined(a);
    if (aSlash && bSlash)
        joined += b.substr(1);
    else if (aSlash || bSlash)
        joined += b;
    else
    {
        joined += '/';
        joined += b;
    }
    return joined;
}

// The dot is added here, so pass "txt"; passing ".txt" gives "name..txt".
EngineString AddFileExtension(std::string_view path, std::string_view extension)
{
    if (extension.empty())
        return EngineString(path);
    EngineString result(path);
    result += '.';
    result += extension;
    return result;
}

EngineString GetFileExtension(std::string_view path)
{
    // The test runs before the decrement, so the unsigned index covers 0 and the loop ends without
    // using a wrapped value.
    for (size_t i = path.size(); i-- > 0;)
    {
        if (path[i] == '/')
            break;
        if (path[i] == '.')
            return EngineString(path.substr(i + 1));
    }
    return EngineString();
}

EngineString StripFileExtension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a folder name, so "dir.d/name" comes back whole.
    if (dot == EngineString::npos || (slash != EngineString::npos && dot < slash))
        return EngineString(path);
    return EngineString(path.substr(0, dot));
}

// A path ending in "/" gives an empty name.
EngineString GetFileNameFromPath(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return EngineString(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

EngineString GetParentDirectory(std::string_view path)
{
    return DeleteLastPathComponent(path, "/");
}

// Traced on "/a/b/" with "/": `end` drops to 4, `last` stops at 3, and `cut` starts at 2 and stays
// there, giving "/a".
EngineString DeleteLastPathComponent(std::string_view path, const char* separators)
{
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1], separators))
        --end;
    if (end == 0)
        return EngineString();
    size_t last = end;
    while (last > 0 && !IsSeparator(path[last - 1], separators))
        --last;
    if (last == 0)
        return EngineString();
    // path[last - 1] is the separator before the last component; drop its run.
    size_t cut = last - 1;
    while (cut > 0 && IsSeparator(path[cut - 1], separators))
        --cut;
    // Only separators precede the component, so the parent is the root, written "/" whichever
    // separators the input used.
    if (cut == 0)
        return "/";
    return EngineString(path.substr(0, cut));
}

std::vector<EngineString> SplitPathComponents(std::string_view text, const char* separators)
{
    std::vector<EngineString> parts;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && IsSeparator(text[i], separators))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsSeparator(text[i], separators))
            ++i;
        // Trailing separators leave an empty run that is not stored, so no returned part is ever
        // empty.
        if (i > start)
            parts.emplace_back(text, start, i - start);
    }
    return parts;
}

EngineString StripLeadingSlash(std::string_view path)
{
    // A lone "/" and a double slash such as "//server/x" stay as they are.
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return EngineString(path.substr(1));
    return EngineString(path);
}

void ConvertBackslashes(EngineString& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}

// A prefix that is not found is not reported: `p` stays at the start and only leading slashes are
// skipped. Matching is case-sensitive, and the result is valid only as long as `path` is.
const char* SkipPathPrefix(const char* path, const char* prefix, bool mustBeginWith)
{
    if (path == nullptr)
        return nullptr;
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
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

bool IsSubPathOf(std::string_view path, std::string_view folder)
{
    const size_t n = folder.size();
    if (path.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        if (ToLowerAscii(path[i]) != ToLowerAscii(folder[i]))
            return false;
    }
    // The match must end at a component boundary: "a/bc" is not inside "a/b", while "a/b" itself
    // and "a/b/c" are. The order matters, since the size test guards path[n] and the n == 0 test
    // guards folder.back().
    return path.size() == n || n == 0 || path[n] == '/' || folder.back() == '/';
}

EngineString StripDevicePrefix(std::string_view input)
{
    EngineString path(input);
    ConvertBackslashes(path);
    if (StartsWith(path, "//?/"))
    {
        // Offset 4 is in range because the prefix just matched. For "//?/UNC/server/share/x" the
        // search starts inside "server" and stops at the slash after "share", leaving "/x".
        if (path.compare(4, 4, "UNC/") == 0)
            CutAt(path, 9, 2);
        else if (path.find(':', 4) != EngineString::npos)
            CutAt(path, 5, 1);
        else
            CutAt(path, 5, 2);
    }
    if (StartsWith(path, "//./"))
        CutAt(path, 5, 1);
    if (StartsWith(path, "//") && path.size() > 2)
        CutAt(path, 3, 2);
    const size_t colon = path.find(':');
    if (colon != EngineString::npos)
        path.erase(0, colon + 1);
    return path;
}

EngineString NormalizePath(std::string_view input, bool makeRelative)
{
    EngineString path = StripDevicePrefix(input);
    // A relative result is joined below a base folder and comes from outside
    // (archive entry names): it must not carry a second drive or scheme
    // ("a:mem:/x") that would send it to another file system.
    if (makeRelative)
    {
        // Searching from the end removes all remaining colons at once: "a:mem:/x" arrives here as
        // "mem:/x" and leaves as "/x".
        const size_t colon = path.rfind(':');
        if (colon != EngineString::npos)
            path.erase(0, colon + 1);
    }

    EngineString collapsed;
    collapsed.reserve(path.size());
    for (char c : path)
    {
        if (c == '/' && !collapsed.empty() && collapsed.back() == '/')
            continue;
        collapsed.push_back(c);
    }
    if (collapsed.empty())
        return EngineString();
    // Splitting discards the outer slashes, so both ends are recorded first.
    const bool leadingSlash = collapsed.front() == '/';
    const bool trailingSlash = collapsed.back() == '/';

    std::vector<EngineString> kept;
    for (EngineString& part : SplitPathComponents(collapsed, "/"))
    {
        if (part == ".")
            continue;
        if (part == "..")
        {
            // A ".." with nothing to climb out of: a relative result drops it
            // (it must never leave its base); otherwise it is kept, and so is
            // a run of them.
            if (kept.empty() || kept.back() == "..")
            {
                // "/a/../../b" becomes "/../b" here, or "b" when makeRelative is set.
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
    // Parts can cancel out completely, as in "a/..". Returning here also guarantees that the
    // pop_back below has a slash to remove.
    if (kept.empty())
        return EngineString();

    EngineString result;
    if (leadingSlash && !makeRelative)
        result.push_back('/');
    for (const EngineString& part : kept)
    {
        result += part;
        result.push_back('/');
    }
    if (!trailingSlash)
        result.pop_back();
    return result;
}
