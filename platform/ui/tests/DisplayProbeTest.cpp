#include "platform/ui/window/DisplayProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The variables that choose Qt's platform and its display, set for one test and put back.
class DisplayProbeTest : public ::testing::Test {
protected:
    static constexpr const char* kNames[] = {"QT_QPA_PLATFORM", "DISPLAY", "XDG_SESSION_TYPE"};

    void SetUp() override
    {
        for (const char* name : kNames) {
            if (const char* value = std::getenv(name))
                m_saved[name] = value;
        }
    }
    void TearDown() override
    {
        for (const char* name : kNames) {
            if (const auto saved = m_saved.find(name); saved != m_saved.end())
                ::setenv(name, saved->second.c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

    // Sets the three variables (nullptr: unset).
    static void Set(const char* platform, const char* display, const char* session)
    {
        const char* values[] = {platform, display, session};
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (values[i])
                ::setenv(kNames[i], values[i], 1);
            else
                ::unsetenv(kNames[i]);
        }
    }

    // A display number no server holds here: neither its lock file nor its socket is there.
    static std::string UnusedDisplay()
    {
        for (int number = 40000 + ::getpid() % 10000;; ++number) {
            const std::string digits = std::to_string(number);
            if (!std::filesystem::exists("/tmp/.X" + digits + "-lock") &&
                !std::filesystem::exists("/tmp/.X11-unix/X" + digits))
                return ":" + digits;
        }
    }

private:
    std::map<std::string, std::string> m_saved;
};

// The display is looked at only where Qt would open it with its X platform and nothing else:
// never for another platform, a list with another one to fall back on, or a Wayland session
// that may choose Wayland. The "-display" and "-platform" arguments count as Qt counts them.
TEST_F(DisplayProbeTest, OnlyTheXPlatformAloneHasItsDisplayLookedAt)
{
    struct Case {
        const char* platform;
        const char* display;
        const char* session;
        std::vector<const char*> args;
        std::optional<std::string> opened;
    };
    const Case cases[] = {
        {nullptr, ":7", nullptr, {}, ":7"},
        {"", ":7", "x11", {"song.kvd"}, ":7"},
        {"xcb", ":7", nullptr, {}, ":7"},
        {"xcb:dpi=96", ":7", "wayland", {}, ":7"},
        {"xcb;xcb", ":7", nullptr, {}, ":7"},
        {"xcb", nullptr, nullptr, {}, ""},
        {nullptr, ":7", nullptr, {"-display", ":9"}, ":9"},
        {nullptr, ":7", nullptr, {"--display", ":9"}, ":9"},
        {nullptr, ":7", nullptr, {"-display"}, ":7"},
        {"offscreen", ":7", nullptr, {"-platform", "xcb"}, ":7"},
        {"offscreen", ":7", nullptr, {}, std::nullopt},
        {"wayland", ":7", nullptr, {}, std::nullopt},
        {"wayland;xcb", ":7", nullptr, {}, std::nullopt},
        {"xcb;offscreen", ":7", nullptr, {}, std::nullopt},
        {nullptr, ":7", "wayland", {}, std::nullopt},
        {nullptr, ":7", nullptr, {"--platform", "offscreen"}, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"Quavix"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Set(c.platform, c.display, c.session);
        EXPECT_EQ(plat::ui::DisplayProbe::xcbDisplay(static_cast<int>(argv.size()), argv.data()), c.opened)
            << (c.platform ? c.platform : "(unset)") << " " << (c.display ? c.display : "(unset)") << " "
            << (c.session ? c.session : "(unset)") << " with " << c.args.size() << " arguments";
    }
}

// A display no server answers on is said to be unreachable, by its name; another platform's
// start is left to the platform.
TEST_F(DisplayProbeTest, ADisplayNoServerAnswersOnIsUnreachable)
{
    const std::string display = UnusedDisplay();
    const char* argv[] = {"Quavix"};
    Set("xcb", display.c_str(), nullptr);
    {
        plat::ui::DisplayProbe probe(1, argv);
        EXPECT_TRUE(probe.unreachable());
        EXPECT_EQ(probe.display(), display);
        probe.release();
        EXPECT_TRUE(probe.unreachable()) << "what it found stays";
    }
    Set("offscreen", display.c_str(), nullptr);
    const plat::ui::DisplayProbe offscreen(1, argv);
    EXPECT_FALSE(offscreen.unreachable());
}

}  // namespace
