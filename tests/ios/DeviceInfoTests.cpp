/*
 * Checks the facts the player reports about its device, from fixed tables and from the machine the
 * tests run on. The conversions from model, locale and language name take plain arguments and are
 * tested row by row. The host queries keep their answers between calls, which shapes the order of
 * several tests. Language detection reads the environment and caches the result, so those cases
 * run in child processes.
 */
#include "Runtime/ios/DeviceInfo.h"
#include "Runtime/ios/PlatformPaths.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
TEST(DeviceInfoTest, GenerationAndDpiByModel)
{
    const struct
    {
        const char* model;
        int generation;
        float dpi;
    } cases[] = {
        {"iPhone2,1", 3, 163},     {"iPhone3,1", 8, 326},   {"iPhone5,2", 13, 326}, {"iPhone5,3", 17, 326},
        {"iPhone7,1", 22, 401},    {"iPhone7,2", 21, 326},  {"iPhone8,2", 26, 401}, {"iPod4,1", 9, 326},
        {"iPod5,1", 14, 326},      {"iPad2,4", 10, 132},    {"iPad2,5", 15, 163},   {"iPad3,3", 12, 264},
        {"iPad4,4", 20, 326},      {"iPad4,7", 23, 326},    {"iPad4,1", 19, 264},   {"iPad5,1", 10002, 264},
        {"iPad5,3", 24, 264},      {"iPad6,7", 27, 264},    {"iPad6,3", 28, 326},   {"iPad6,11", 10002, 264},
        {"iPhone9,1", 10001, 326}, {"iPod9,1", 10003, 326}, {"AppleTV5,3", 0, -1},  {"x86_64", 0, -1},
    };
    // The density is looked up from the generation, not from the model. iPad5,1 and iPad6,11 both
    // give 10002 and therefore share 264, while models outside the known families give 0 and a
    // density of -1.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        const int generation = DeviceGenerationFromModel(c.model);
        EXPECT_EQ(generation, c.generation);
        EXPECT_EQ(ScreenDPIForGeneration(generation), c.dpi);
    }
    EXPECT_EQ(DeviceGenerationFromModel(nullptr), 0);
}

TEST(DeviceInfoTest, DefaultResolution)
{
    // Targets 3 and 4 scale the screen, and the result is truncated: target 3 on generation 18
    // takes 0.75 of 750 by 1334, so 562.5 by 1000.5 becomes 562 by 1000. Targets 5 to 7 give fixed
    // sizes, which the 1 by 1 screen makes plain. A result of 0 by 0 means no default size.
    const struct
    {
        int target, generation;
        float w, h;
        int outW, outH;
    } cases[] = {
        {3, 8, 640, 960, 384, 576}, {3, 18, 750, 1334, 562, 1000}, {4, 18, 750, 1334, 0, 0},
        {4, 8, 640, 960, 512, 768}, {5, 0, 1, 1, 320, 480},        {6, 0, 1, 1, 640, 960},
        {7, 0, 1, 1, 768, 1024},    {0, 8, 640, 960, 0, 0},        {9, 8, 640, 960, 0, 0},
    };
    for (const auto& c : cases)
    {
        // Starting from -1 separates a written 0 from an output that was never touched.
        int w = -1, h = -1;
        DefaultResolutionFor(c.target, c.generation, c.w, c.h, &w, &h);
        EXPECT_EQ(w, c.outW) << c.target << " on " << c.generation;
        EXPECT_EQ(h, c.outH) << c.target << " on " << c.generation;
    }
}

TEST(DeviceInfoTest, HostFactsAreCachedAndSane)
{
    EXPECT_GT(ShellGetProcessorCount(), 0);
    EXPECT_GT(GetPhysicalMemoryMB(), 0);
    ASSERT_NE(ShellGetSystemName(), nullptr);
    // Both sides are C strings, so this compares addresses and not text.
    EXPECT_EQ(ShellGetSystemName(), ShellGetSystemName()); // one copy, kept
    EXPECT_EQ(std::string(GetOperatingSystemString().c_str()),
              std::string(ShellGetSystemName()) + " " + ShellGetSystemVersion());
    EXPECT_STRNE(ShellGetDeviceModel(), "");
    // This machine's model is no known device: the unknown defaults.
    EXPECT_EQ(ShellGetDeviceGeneration(), 0);
    EXPECT_EQ(ShellGetScreenDPI(), -1.0f);
    EXPECT_EQ(std::string(ProcessorTypeFromArchitecture(nullptr).c_str()), "UNKNOWN");
    EXPECT_FALSE(GetProcessorTypeString().empty());
    // The host may have no vendor identifier. When there is one it is UUID text: 32 digits and 4
    // hyphens, 36 characters.
    if (const char* vendor = ShellGetVendorIdentifier())
    {
        EXPECT_EQ(std::strlen(vendor), 36u);
        EXPECT_EQ(ShellGetDeviceIdentifier(), vendor);
    }
    int w = -1, h = -1;
    ShellGetDefaultResolution(&w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(ShellAdsCanShowAds("zone"));
}

// The text that AdSource hands out. The test repoints it to act out an identifier that changes and
// then goes away.
const char* g_Identifier = nullptr;
// Reports tracking as enabled even when the identifier is null, so the two answers can be checked
// apart.
const char* AdSource(bool* tracking)
{
    *tracking = true;
    return g_Identifier;
}

TEST(DeviceInfoTest, ChangedAdvertisingIdentifierKeepsEarlierCopiesValid)
{
    // This has to come before a source is registered: once an identifier has been seen, the last
    // copy is returned instead of null.
    EXPECT_EQ(ShellGetAdvertisingIdentifier(), nullptr); // no identifier manager here
    EXPECT_FALSE(ShellIsAdvertisingTrackingEnabled());
    static const AdvertisingIdentifierSource kAdSource{&AdSource};
    Service<const AdvertisingIdentifierSource>::Set(&kAdSource);
    std::string first = "11111111-2222-3333-4444-555555555555";
    g_Identifier = first.c_str();
    const char* held = ShellGetAdvertisingIdentifier();
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, g_Identifier); // a copy
    // Unchanged text returns the same copy, so repeated calls don't allocate a new one each time.
    EXPECT_EQ(ShellGetAdvertisingIdentifier(), held);
    std::string second = "99999999-8888-7777-6666-555555555555";
    g_Identifier = second.c_str();
    const char* now = ShellGetAdvertisingIdentifier();
    EXPECT_STREQ(now, second.c_str());
    EXPECT_STREQ(held, first.c_str()); // the earlier caller's copy still reads
    g_Identifier = nullptr;
    EXPECT_EQ(ShellGetAdvertisingIdentifier(), now); // no answer keeps the last one
    EXPECT_TRUE(ShellIsAdvertisingTrackingEnabled());
    Service<const AdvertisingIdentifierSource>::Set(nullptr);
}

TEST(DeviceInfoTest, FeatureFlagsStartCleared)
{
    // The flags are reset first so the result doesn't depend on what ran earlier in the process.
    ShellResetFeatureFlags();
    EXPECT_FALSE(ShellIsGyroscopeFeatureEnabled());
    EXPECT_FALSE(ShellIsStylusFeatureEnabled());
}

TEST(DeviceInfoTest, LanguageCodesAndSystemLanguage)
{
    // The text is cut at the first '.', ':' or '@' and the underscore becomes a hyphen. "C",
    // "POSIX" and null name no language and give an empty string.
    EXPECT_EQ(LanguageCodeFromLocale("en_GB.UTF-8"), "en-GB");
    EXPECT_EQ(LanguageCodeFromLocale("pt_BR:en_US"), "pt-BR");
    EXPECT_EQ(LanguageCodeFromLocale("sr_RS@latin"), "sr-RS");
    EXPECT_EQ(LanguageCodeFromLocale("C.UTF-8"), "");
    EXPECT_EQ(LanguageCodeFromLocale("POSIX"), "");
    EXPECT_EQ(LanguageCodeFromLocale(nullptr), "");
    // Chinese is told apart by script or region, so its three rows give three values. Unknown
    // names, a single letter and null all end at 42.
    const struct
    {
        const char* name;
        int language;
    } cases[] = {{"en-GB", 10}, {"zh-Hans", 40}, {"zh-TW", 6}, {"zh-HK", 41}, {"pt-BR", 28},
                 {"nb", 26},    {"iw", 17},      {"xx", 42},   {"z", 42},     {nullptr, 42}};
    for (const auto& c : cases)
        EXPECT_EQ(SystemLanguageFromName(c.name), c.language) << (c.name ? c.name : "(none)");
    // The body runs in a child process, which keeps its environment changes and the cached
    // language away from the other tests. The three unset variables could otherwise override LANG.
    EXPECT_EXIT(
        {
            unsetenv("LANGUAGE");
            unsetenv("LC_ALL");
            unsetenv("LC_MESSAGES");
            setenv("LANG", "fr_CA.UTF-8", 1);
            const bool ok = std::string(ShellGetPreferredLanguage()) == "fr-CA" && GetSystemLanguage() == 14;
            setenv("LANG", "de_DE", 1); // kept from the first query
            std::_Exit(ok && GetSystemLanguage() == 14 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // A separate child is needed because the first language answer is kept for the life of a
    // process.
    EXPECT_EXIT(
        {
            unsetenv("LANGUAGE");
            unsetenv("LC_ALL");
            unsetenv("LC_MESSAGES");
            setenv("LANG", "C", 1);
            std::_Exit(ShellGetPreferredLanguage() == nullptr && GetSystemLanguage() == 42 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
} // namespace
