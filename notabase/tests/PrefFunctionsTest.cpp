/*
 * Tests the preference functions against a fresh profile folder for each test. Ints, strings and
 * floats round-trip under a section and key, with a default when nothing is stored. Floats are
 * written with six decimals whatever the process locale and are read leniently. Fonts are kept as
 * one comma-separated string. Window placements are read back held to a work area. The fixture
 * installs a screen metrics provider that reports a 1600 x 1000 work area, so placement results do
 * not depend on the machine, and the window tests write rectangles through StoreMainWindow and
 * read them with LoadWindowPrefs.
 */
#include "notabase/prefs/Preferences.h"

#include "platform/core/Profile.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Points the profile at a fresh temporary folder for each test.
class PrefFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the array must be writable and the
        // folder name is read back from it afterwards.
        char pattern[] = "/tmp/quavix-prefs-XXXXXX";
        // A fatal assertion in SetUp ends SetUp, and the test body is then not run.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_folder = pattern;
        plat::Profile::setFolder(m_folder);
        // The earlier provider is kept so TearDown can put it back. The lambda gives the 1600 x
        // 1000 work area the placement tests expect, and its last two fields come back negated as
        // maxPosition (-4, -5) when nothing is stored.
        m_previousProvider = plat::setScreenMetricsProvider([] {
            return plat::ScreenMetrics{1600, 1000, 4, 5};
        });
    }
    void TearDown() override
    {
        // The provider is restored before the folder is removed, so a throw from this remove_all
        // overload (the one without an error_code) still leaves the provider restored.
        plat::setScreenMetricsProvider(m_previousProvider);
        std::filesystem::remove_all(m_folder);
    }

    // Stores the main window's rectangle as the settings keep it.
    static void StoreMainWindow(int x, int y, int width, int height)
    {
        // LoadWindowPrefs reads these four keys from the section it is given, and each call here
        // overwrites the previous case's values.
        SaveIntPreference("Main", "x", x);
        SaveIntPreference("Main", "y", y);
        SaveIntPreference("Main", "Width", width);
        SaveIntPreference("Main", "Height", height);
    }

    std::string m_folder;
    plat::ScreenMetricsProvider m_previousProvider;
};

TEST_F(PrefFunctionsTest, IntAndStringRoundTripAndDefaults)
{
    // Nothing is stored yet in the fresh profile, so each load returns its default argument.
    EXPECT_EQ(LoadIntPreference("Settings", "UndoLevels", 10), 10);
    EXPECT_EQ(LoadStringPreference("Settings", "Name", "none"), "none");

    // Saves report success as a nonzero result.
    EXPECT_NE(SaveIntPreference("Settings", "UndoLevels", -42), 0);
    // The section name with a backslash is used as given, and the value containing spaces comes
    // back whole.
    EXPECT_NE(SaveStringPreference("Settings\\Tempo", "Word", "Allegro ma non troppo"), 0);
    EXPECT_EQ(LoadIntPreference("Settings", "UndoLevels", 10), -42);
    EXPECT_EQ(LoadStringPreference("Settings\\Tempo", "Word", ""), "Allegro ma non troppo");
    // A stored empty string is a value, not a missing one.
    EXPECT_NE(SaveStringPreference("Settings", "Empty", ""), 0);
    EXPECT_EQ(LoadStringPreference("Settings", "Empty", "default"), "");
}

TEST_F(PrefFunctionsTest, FloatsAreStoredWithSixDecimalsAndReadLeniently)
{
    EXPECT_FLOAT_EQ(LoadFloatPreference("Settings", "Ratio", 1.5f), 1.5f);
    ASSERT_NE(SaveFloatPreference("Settings", "Ratio", 0.75f), 0);
    // Reading the float's key as a string shows its stored form: 0.75 is written with six decimals
    // as "0.750000".
    EXPECT_EQ(LoadStringPreference("Settings", "Ratio", ""), "0.750000");
    EXPECT_FLOAT_EQ(LoadFloatPreference("Settings", "Ratio", 1.5f), 0.75f);

    struct Case {
        const char* stored;
        float expected;
    };
    const Case cases[] = {
        {"", 1.5f},          // empty: the default
        {"abc", 0.0f},       // no leading number: 0
        {"  2.25xyz", 2.25f},
        {"-3.5", -3.5f},
        {"+7", 7.0f},
        {"12", 12.0f},
        // No finite number: the default, so nothing downstream meets NaN or infinity.
        {"nan", 1.5f},
        {"-inf", 1.5f},
        {"infinity", 1.5f},
    };
    // Each case writes raw text under the float key, so the loader's parsing is tested rather than
    // the saver's formatting. For example, "  2.25xyz" skips the leading blanks, reads 2.25 and
    // drops the rest, while "abc" parses no number and gives 0 rather than the default.
    for (const Case& c : cases) {
        SaveStringPreference("Settings", "Text", c.stored);
        EXPECT_FLOAT_EQ(LoadFloatPreference("Settings", "Text", 1.5f), c.expected) << c.stored;
    }
}

// Makes a locale whose decimal mark is a comma the process locale while it lives; when the
// system has none, one is built into a temporary folder with localedef (glibc looks for it
// in LOCPATH).
class CommaLocale {
public:
    // setlocale with a null name only queries the current locale. Its result is copied into a
    // std::string because the returned pointer may be overwritten by the later setlocale calls.
    CommaLocale() : m_previous(std::setlocale(LC_ALL, nullptr))
    {
        // If the system already has the locale, nothing is built and no folder is made.
        if (std::setlocale(LC_ALL, kName))
            return;
        char folder[] = "/tmp/quavix-locale-XXXXXX";
        if (!::mkdtemp(folder))
            return;
        m_folder = folder;
        // The output path is quoted for the shell. Any failure of localedef leaves the previous
        // locale in force, which inEffect then reports.
        const std::string command = "localedef -i de_DE -f UTF-8 '" + m_folder + "/" + kName + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return;
        ::setenv("LOCPATH", m_folder.c_str(), 1);
        std::setlocale(LC_ALL, kName);
    }
    ~CommaLocale()
    {
        // The captured locale is restored before the folder is deleted, and the error_code
        // overload of remove_all keeps the destructor from throwing.
        std::setlocale(LC_ALL, m_previous.c_str());
        if (!m_folder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_folder, ignored);
        }
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // Whether printf now writes a decimal comma.
    static bool inEffect()
    {
        char probe[16];
        // 1.5 printed with one decimal gives "1,5" only if the decimal mark really is a comma,
        // whatever setlocale reported.
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        return std::string(probe) == "1,5";
    }

private:
    static constexpr const char* kName = "de_DE.UTF-8";
    std::string m_previous;
    std::string m_folder;
};

TEST_F(PrefFunctionsTest, FloatsIgnoreTheProcessLocale)
{
    std::string stored;
    float loaded = 0.0f;
    {
        // The inner block ends the comma locale before the expectations run. GTEST_SKIP returns
        // from the test body, and the destructor still restores the locale on that path.
        const CommaLocale comma;
        if (!CommaLocale::inEffect())
            GTEST_SKIP() << "no locale with a decimal comma can be had here";
        // The save and both loads run under the comma locale, yet the stored text must still use a
        // period and read back as 2.5.
        SaveFloatPreference("Settings", "Ratio", 2.5f);
        stored = LoadStringPreference("Settings", "Ratio", "");
        loaded = LoadFloatPreference("Settings", "Ratio", 0.0f);
    }
    EXPECT_EQ(stored, "2.500000");
    EXPECT_FLOAT_EQ(loaded, 2.5f);
}

TEST_F(PrefFunctionsTest, FontStringsRoundTripAndFillMissingFields)
{
    plat::FontDescription font;
    font.faceName = "Times New Roman";
    font.height = -13;
    font.weight = plat::FontDescription::kBoldWeight;
    font.italic = true;
    font.underline = false;
    font.charSet = 2;
    ASSERT_NE(SaveFontPreference("Settings\\Fonts", "Score", font), 0);
    // A font is stored as face, height, then bold, italic and underline as 0 or 1, then charSet.
    // The load arguments after the face follow the same order: height, bold, italic, underline and
    // charSet.
    EXPECT_EQ(LoadStringPreference("Settings\\Fonts", "Score", ""), "Times New Roman, -13, 1, 1, 0, 2");
    EXPECT_EQ(LoadFontPreference("Settings\\Fonts", "Score", "Arial", 10, 0, 0, 1, 0), font);

    // Nothing stored: the arguments.
    const plat::FontDescription defaults = LoadFontPreference("Settings\\Fonts", "Missing", "Arial", 10, 1, 0, 1, 3);
    EXPECT_EQ(defaults.faceName, "Arial");
    EXPECT_EQ(defaults.height, 10);
    EXPECT_TRUE(defaults.isBold());
    EXPECT_FALSE(defaults.italic);
    EXPECT_TRUE(defaults.underline);
    EXPECT_EQ(defaults.charSet, 3);

    // Only the face name: height 0, the other fields from the arguments.
    SaveStringPreference("Settings\\Fonts", "FaceOnly", "Courier");
    // With only a face stored, height becomes 0 rather than the 10 given, while bold, italic,
    // underline and charSet take the arguments 1, 1, 0 and 7.
    const plat::FontDescription faceOnly = LoadFontPreference("Settings\\Fonts", "FaceOnly", "Arial", 10, 1, 1, 0, 7);
    EXPECT_EQ(faceOnly.faceName, "Courier");
    EXPECT_EQ(faceOnly.height, 0);
    EXPECT_TRUE(faceOnly.isBold());
    EXPECT_TRUE(faceOnly.italic);
    EXPECT_FALSE(faceOnly.underline);
    EXPECT_EQ(faceOnly.charSet, 7);
}

TEST_F(PrefFunctionsTest, StoredFontFlagsWinOverTheDefaultsBothWays)
{
    plat::FontDescription bold;
    bold.faceName = "Arial";
    bold.weight = plat::FontDescription::kBoldWeight;
    SaveFontPreference("Settings\\Fonts", "Bold", bold);
    // The defaults are all 0, yet the stored bold flag wins.
    EXPECT_TRUE(LoadFontPreference("Settings\\Fonts", "Bold", "Arial", 0, 0, 0, 0, 0).isBold());

    // A font saved plain, italic off and underline off stays so under defaults that are on.
    plat::FontDescription plain;
    plain.faceName = "Arial";
    SaveFontPreference("Settings\\Fonts", "Plain", plain);
    // These defaults turn bold, italic and underline on, and the stored zeros still win, so stored
    // flags are not combined with the defaults.
    const plat::FontDescription loaded = LoadFontPreference("Settings\\Fonts", "Plain", "Arial", 0, 1, 1, 1, 0);
    EXPECT_FALSE(loaded.isBold());
    EXPECT_FALSE(loaded.italic);
    EXPECT_FALSE(loaded.underline);
}

TEST_F(PrefFunctionsTest, WindowPlacementWithoutValuesUsesTheWorkArea)
{
    plat::WindowPlacement placement;
    placement.show = plat::WindowPlacement::Show::maximized;
    // When nothing is stored the call returns 0 but still fills the placement: show goes from
    // maximized to normal, and the normal rectangle is the whole work area.
    EXPECT_EQ(LoadWindowPrefs("Main\\Window", placement), 0);
    EXPECT_EQ(placement.show, plat::WindowPlacement::Show::normal);
    EXPECT_EQ(placement.normalPosition, (plat::WindowPlacement::Rect{0, 0, 1600, 1000}));
    EXPECT_EQ(placement.minPosition, (plat::WindowPlacement::Point{0, 0}));
    EXPECT_EQ(placement.maxPosition, (plat::WindowPlacement::Point{-4, -5}));
}

// With several screens a window is held to the work area it overlaps most (the first, the
// primary screen's, when it overlaps none), whose origin need not be the screen's corner.
TEST_F(PrefFunctionsTest, AWindowIsHeldToTheWorkAreaOfItsScreen)
{
    using Rect = plat::WindowPlacement::Rect;
    // Rects are left, top, right, bottom. A window at x 3000 with width 800 would end at 3800,
    // past 3200, so it moves left to 2400..3200. At x 1800 with width 600 it overlaps the first
    // area by 120 and the second by 480, so it goes to the second and starts at 1920. At y 0 in
    // the first area it moves down to that area's top, 27. With INT_MAX everywhere it overlaps
    // neither area and fills the first.
    const Rect areas[] = {{0, 27, 1920, 1080}, {1920, 0, 3200, 1024}};
    struct Case {
        int x, y, width, height;
        Rect expected;
    };
    const Case cases[] = {
        {100, 100, 800, 600, {100, 100, 900, 700}},
        {2000, 100, 800, 600, {2000, 100, 2800, 700}},
        {3000, 100, 800, 600, {2400, 100, 3200, 700}},
        {1800, 0, 600, 400, {1920, 0, 2520, 400}},
        {0, 0, 800, 600, {0, 27, 800, 627}},
        {2147483647, 2147483647, 2147483647, 2147483647, {0, 27, 1920, 1080}},
        {-2147483647 - 1, 5, 300, 300, {0, 27, 300, 327}},
        {2100, -50, 5000, 5000, {1920, 0, 3200, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        StoreMainWindow(c.x, c.y, c.width, c.height);
        plat::WindowPlacement placement;
        // A stored rectangle makes the call return 1, and the areas argument replaces the
        // provider's work area.
        EXPECT_EQ(LoadWindowPrefs("Main", placement, areas), 1);
        EXPECT_EQ(placement.normalPosition, c.expected);
    }
    // With the section gone, LoadWindowPrefs returns 0 and fills the first area.
    plat::Profile::instance().removeSection("Main");
    plat::WindowPlacement none;
    EXPECT_EQ(LoadWindowPrefs("Main", none, areas), 0);
    EXPECT_EQ(none.normalPosition, areas[0]) << "nothing stored: the primary work area";
}

TEST_F(PrefFunctionsTest, WindowPlacementsRoundTrip)
{
    using Show = plat::WindowPlacement::Show;
    struct Case {
        Show show;
        unsigned flags;
        int iconic;
        int maximized;
    };
    // Show and flags are stored as the ints Iconic and Maximized. A minimized window sets Iconic,
    // and Maximized is set either by showing maximized or by the restore-to-maximized flag, so a
    // minimized window that restores maximized stores both as 1.
    const Case cases[] = {
        {Show::normal, 0, 0, 0},
        {Show::maximized, 0, 0, 1},
        {Show::minimized, 0, 1, 0},
        {Show::minimized, plat::WindowPlacement::kRestoreToMaximized, 1, 1},
    };
    for (const Case& c : cases) {
        plat::WindowPlacement saved;
        saved.show = c.show;
        saved.flags = c.flags;
        saved.normalPosition = {20, 30, 820, 630};
        SaveWindowPrefs("Main\\Window", saved);
        EXPECT_EQ(LoadIntPreference("Main\\Window", "Iconic", -1), c.iconic);
        EXPECT_EQ(LoadIntPreference("Main\\Window", "Maximized", -1), c.maximized);
        // Width is stored as right minus left: 820 - 20 = 800.
        EXPECT_EQ(LoadIntPreference("Main\\Window", "Width", -1), 800);

        plat::WindowPlacement loaded;
        EXPECT_EQ(LoadWindowPrefs("Main\\Window", loaded), 1);
        EXPECT_EQ(loaded.show, c.show);
        EXPECT_EQ(loaded.flags, c.flags);
        EXPECT_EQ(loaded.normalPosition, saved.normalPosition);
    }
}

TEST_F(PrefFunctionsTest, HostileStoredValuesAreHeldToTheirRange)
{
    constexpr int limit = kScreenCoordinateLimit;
    // Ints held to a range; the default stands only for nothing stored.
    struct IntCase {
        int stored;
        int expected;
    };
    // The last two arguments bound the result to -5..5, so INT_MIN and -6 give -5, and INT_MAX and
    // 6 give 5. The default 99 lies outside that range and comes back unchanged only for a missing
    // key.
    const IntCase ints[] = {{INT_MIN, -5}, {INT_MAX, 5}, {-6, -5}, {6, 5}, {0, 0}, {-5, -5}};
    for (const IntCase& c : ints) {
        SaveIntPreference("Settings", "Held", c.stored);
        EXPECT_EQ(LoadIntPreference("Settings", "Held", 99, -5, 5), c.expected) << c.stored;
    }
    EXPECT_EQ(LoadIntPreference("Settings", "Missing", 99, -5, 5), 99);

    // Window placements are held to the work area (1600 x 1000): no larger than it, and inside
    // it; a size that is not positive counts as none stored.
    struct WindowCase {
        int x, y, width, height;
        int stored;
        plat::WindowPlacement::Rect expected;
    };
    // Against the 1600 x 1000 area: x 2147483000 with width 1000 keeps its width and moves so its
    // right edge is 1600, giving 600..1600. x = limit with width 300 gives 1300..1600, and y =
    // -limit rises to 0. A width of INT_MIN or a negative size makes the call return 0 and use the
    // whole area.
    const WindowCase windows[] = {
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX, 1, {0, 0, 1600, 1000}},
        {INT_MIN, INT_MIN, 800, 600, 1, {0, 0, 800, 600}},
        {2147483000, 10, 1000, 700, 1, {600, 10, 1600, 710}},
        {limit, -limit, 300, 200, 1, {1300, 0, 1600, 200}},
        {10, 20, INT_MIN, 600, 0, {0, 0, 1600, 1000}},
        {10, 20, -800, -600, 0, {0, 0, 1600, 1000}},
        {100, 50, 640, 480, 1, {100, 50, 740, 530}},
    };
    for (const WindowCase& c : windows) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.width));
        StoreMainWindow(c.x, c.y, c.width, c.height);
        plat::WindowPlacement placement;
        EXPECT_EQ(LoadWindowPrefs("Main", placement), c.stored);
        EXPECT_EQ(placement.normalPosition, c.expected);
    }

    // Font heights: the stored sign is kept, the size held.
    struct FontCase {
        const char* stored;
        int height;
    };
    // The third string's number does not fit in an int. Like INT_MIN, it is held to
    // -kFontHeightLimit and keeps its minus sign.
    const FontCase fonts[] = {
        {"Arial, -2147483648", -kFontHeightLimit},
        {"Arial, 2147483647", kFontHeightLimit},
        {"Arial, -99999999999999", -kFontHeightLimit},
        {"Arial, -21", -21},
    };
    for (const FontCase& c : fonts) {
        SaveStringPreference("Settings\\Time", "Time Font", c.stored);
        EXPECT_EQ(LoadFontPreference("Settings\\Time", "Time Font", "Arial", -21, 0, 0, 0, 0).height, c.height)
            << c.stored;
    }
}

}  // namespace
