// Opening a web address through the default hook: it says whether a program took the address,
// asking the desktop for a browser first, since the desktop's opener starts (and so
// "succeeds") whether or not anything can show the page. The desktop is asked without holding
// the interface thread, and the answer reaches only a window that is still there. The desktop
// here is a folder of stand-in programs on the PATH; what would open the page is a handler of
// the test's.

#include "platform/ui/dialog/DesktopHandlerQuery.h"
#include "platform/ui/dialog/ModalHooks.h"
#include "platform/ui/tests/UiTestEnvironment.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QObject>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>
#include <string>

namespace {

namespace fs = std::filesystem;
using plat::ui::ModalHooks;

// An environment variable set for a scope, as it was afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// For a scope, the programs on the PATH are only the stand-ins of folder, and no browser is
// named.
struct OnlyStandIns {
    explicit OnlyStandIns(const fs::path& folder) : path("PATH", folder.string()) {}

    const ScopedVariable path;
    const ScopedVariable browser{"BROWSER", std::nullopt};
    const ScopedVariable defaultBrowser{"DEFAULT_BROWSER", std::nullopt};
};

struct DesktopCase {
    const char* name;
    // The BROWSER variable; unset when null.
    const char* browser;
    // What the desktop names as the handler of https addresses.
    const char* handler;
    bool opens;
};

// Takes the addresses the toolkit would hand to the desktop's opener.
class Opener : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url.toString().toStdString()); }
};

// A folder of stand-in programs on the PATH, with the addresses the opener was given.
class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/quavix-openurl-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        m_dir = folder;
        Script("webbrowser", "exit 0");
        QDesktopServices::setUrlHandler("https", &m_opener, "open");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("https");
        fs::remove_all(m_dir);
    }

    void Script(const std::string& name, const std::string& body)
    {
        const fs::path path = m_dir / name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(path, fs::perms::owner_all);
    }

    // Runs the interface thread's loop until done holds, for at most ms.
    static bool RunUntil(const std::function<bool()>& done, int ms)
    {
        const QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        plat::ui::test::deliverPosted();
        return done();
    }

    // Whether a process runs a program of folder.
    static bool RunningFrom(const fs::path& folder)
    {
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
            std::ifstream file(entry.path() / "cmdline");
            const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            if (line.find(folder.string()) != std::string::npos)
                return true;
        }
        return false;
    }

    fs::path m_dir;
    Opener m_opener;
    const std::string m_address = "https://example.org/quavix";
};

class OpenUrlTest : public Desktop, public ::testing::WithParamInterface<DesktopCase> {};

TEST_P(OpenUrlTest, SaysWhetherTheDesktopHasABrowserForTheAddress)
{
    const DesktopCase& desktop = GetParam();
    Script("xdg-mime", std::string("printf '%s' '") + desktop.handler + "'");
    const ScopedVariable path("PATH", m_dir.string());
    const ScopedVariable browser("BROWSER", desktop.browser ? std::optional<std::string>(desktop.browser) : std::nullopt);
    const ScopedVariable defaultBrowser("DEFAULT_BROWSER", std::nullopt);
    const ScopedVariable session("XDG_CURRENT_DESKTOP", std::nullopt);

    QObject window;
    std::optional<bool> opened;
    ModalHooks::openUrl(m_address, &window, [&opened](bool answer) { opened = answer; });
    ASSERT_TRUE(RunUntil([&opened] { return opened.has_value(); }, 10000));
    EXPECT_EQ(*opened, desktop.opens);
    EXPECT_EQ(m_opener.opened, desktop.opens ? std::vector<std::string>{m_address} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, OpenUrlTest,
    ::testing::Values(DesktopCase{"NoBrowserAnywhere", nullptr, "", false},
                      DesktopCase{"TheDesktopsDefaultHandler", nullptr, "webbrowser.desktop", true},
                      DesktopCase{"TheBrowserVariable", "webbrowser", "", true},
                      DesktopCase{"ABrowserVariableNamingNothingInstalled", "nosuchbrowser", "", false}),
    [](const ::testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.name); });

// A desktop slow to answer: its query waits until the test lets it go.
class SlowDesktopTest : public Desktop {
protected:
    void SetUp() override
    {
        Desktop::SetUp();
        m_go = m_dir / "go";
        Script("xdg-mime", "while [ ! -e '" + m_go.string() + "' ]; do /bin/sleep 0.02; done; printf webbrowser.desktop");
    }
    void LetItAnswer() { std::ofstream(m_go) << "go\n"; }

    fs::path m_go;
};

// The window is not held while the desktop thinks: the call returns at once, and the answer
// comes from the event loop once the desktop gives it.
TEST_F(SlowDesktopTest, TheInterfaceGoesOnWhileTheDesktopIsAsked)
{
    const OnlyStandIns standIns(m_dir);
    QObject window;
    std::optional<bool> opened;
    ModalHooks::openUrl(m_address, &window, [&opened](bool answer) { opened = answer; });
    EXPECT_FALSE(opened.has_value()) << "the call waited for the desktop";
    EXPECT_TRUE(m_opener.opened.empty());
    LetItAnswer();
    ASSERT_TRUE(RunUntil([&opened] { return opened.has_value(); }, 10000));
    EXPECT_TRUE(*opened);
    EXPECT_EQ(m_opener.opened, std::vector<std::string>{m_address});
}

// A window closed before the desktop answers hears nothing; the page the user asked for still
// opens.
TEST_F(SlowDesktopTest, AWindowClosedMeanwhileHearsNothing)
{
    const OnlyStandIns standIns(m_dir);
    auto window = std::make_unique<QObject>();
    int answers = 0;
    ModalHooks::openUrl(m_address, window.get(), [&answers](bool) { ++answers; });
    window.reset();
    LetItAnswer();
    ASSERT_TRUE(RunUntil([this] { return !m_opener.opened.empty(); }, 10000));
    plat::ui::test::deliverPosted();
    EXPECT_EQ(answers, 0);
}

// A desktop that never answers is left to the opener once the time is up, and its query ends.
TEST_F(Desktop, ADesktopThatNeverAnswersIsLeftToTheOpener)
{
    Script("xdg-mime", "exec /bin/sleep 60");
    const OnlyStandIns standIns(m_dir);
    QObject window;
    std::optional<bool> opened;
    ModalHooks::openUrl(m_address, &window, [&opened](bool answer) { opened = answer; });
    EXPECT_FALSE(opened.has_value());
    ASSERT_TRUE(RunUntil([&opened] { return opened.has_value(); }, plat::ui::DesktopHandlerQuery::kAnswerMs + 5000));
    EXPECT_TRUE(*opened);
    EXPECT_EQ(m_opener.opened, std::vector<std::string>{m_address});
    EXPECT_TRUE(RunUntil([this] { return !RunningFrom(m_dir); }, 5000)) << "the query that got no answer still runs";
}

}  // namespace

#include "OpenUrlTest.moc"
