// A file the user may not read, opened from each place a user opens files (the command line,
// File > Open, a second start that hands its command line to the running copy, the recent-file
// list), says why and opens nothing, as a damaged file does: no empty new document is left in
// its place. The program runs in this process on a virtual display, its messages answered by a
// key press on the box; a second start is the installed program. Skipped where Xvfb is not
// installed.

#include "app/core/AppCommandIds.h"
#include "app/program/CQuavixApplication.h"
#include "app/tests/program/InProcessProgramTest.h"
#include "interface/document/DocumentStrings.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Paths.h"
#include "platform/core/Strings.h"
#include "platform/ui/command/CommandActions.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Root reads a file whatever its permissions say: while this lives, the thread (the one the
// program opens files on) reads only what the permissions let it, as a user's program does.
class PermissionsBind {
public:
    PermissionsBind()
    {
        if (::geteuid() != 0)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        m_held = ::syscall(SYS_capget, &header, m_saved) == 0;
        if (!m_held)
            return;
        __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_held = ::syscall(SYS_capset, &header, reduced) == 0;
    }
    ~PermissionsBind()
    {
        if (!m_held)
            return;
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        ::syscall(SYS_capset, &header, m_saved);
    }
    PermissionsBind(const PermissionsBind&) = delete;
    PermissionsBind& operator=(const PermissionsBind&) = delete;

    // Whether a file without read permission cannot be read now.
    bool Binds() const { return ::geteuid() != 0 || m_held; }

private:
    __user_cap_data_struct m_saved[2]{};
    bool m_held = false;
};

// Answers every message box the program shows by Return on the box, as a user does, and keeps
// its text.
class BoxAnswerer {
public:
    BoxAnswerer()
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_texts.push_back(box->text().toStdString());
            QTest::keyClick(box, Qt::Key_Return);
        });
        m_timer.start();
    }
    const std::vector<std::string>& Texts() const { return m_texts; }

private:
    QTimer m_timer;
    std::vector<std::string> m_texts;
};

class UnreadableFileProgramTest : public InProcessProgramTest {
protected:
    void SetUp() override
    {
        UseFoldersAndStartDisplay("/tmp/quavix-unreadable-XXXXXX");
        if (IsSkipped() || HasFatalFailure())
            return;
        m_installed.UseRuntimeHere();
        ASSERT_TRUE(m_binding.Binds()) << "this thread cannot give up reading every file";
        // A file the user may not read, and one whose bytes are no document.
        const fs::path templates = fs::path(plat::paths::programFolder()) / "Templates";
        fs::copy(templates / "Piano.kvt", Unreadable());
        fs::permissions(Unreadable(), fs::perms::none);
        std::mt19937 random(20240611);
        std::ofstream damaged(Damaged(), std::ios::binary);
        for (int i = 0; i < 3000; ++i)
            damaged.put(static_cast<char>(random() & 0xFF));
    }

    std::string Unreadable() const { return (m_dir / "files" / "locked.kvd").string(); }
    std::string Damaged() const { return (m_dir / "files" / "damaged.kvd").string(); }

    // What the user is told of each file: why the unreadable one cannot be opened, and that the
    // damaged one is no document the program can open.
    void ExpectTold(const std::vector<std::string>& told) const
    {
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0], plat::format(DocumentStrings::text(DocumentStrings::fileAccessDenied).c_str(),
                                        Unreadable().c_str()));
        EXPECT_NE(told[1].find(Damaged()), std::string::npos) << told[1];
        EXPECT_NE(told[1].find("cannot"), std::string::npos) << told[1];
    }

    // Starts the program without files, as a user does: the automatic new document comes.
    static std::vector<MCOpusDoc*> StartWithoutFiles(CMainApp& app)
    {
        EXPECT_TRUE(app.InitInstance());
        EXPECT_TRUE(RunUntil([&] { return app.Template()->GetDocuments().size() == 1; }))
            << "no automatic new document";
        return app.Template()->GetDocuments();
    }

    // Lets whatever a failed open may have left come: a timer that was due, posted work.
    static void Settle() { Run(500); }

    static std::vector<std::string> Titles(const CMainApp& app)
    {
        std::vector<std::string> titles;
        for (const MCOpusDoc* doc : app.Template()->GetDocuments())
            titles.push_back(doc->GetTitle());
        return titles;
    }

    PermissionsBind m_binding;
};

TEST_F(UnreadableFileProgramTest, FromTheCommandLineNothingOpens)
{
    CQuavixApplication application(s_argc, s_argv);
    BoxAnswerer answerer;
    CMainApp app({Unreadable(), Damaged()});
    ASSERT_TRUE(app.InitInstance());
    Settle();
    ExpectTold(answerer.Texts());
    EXPECT_TRUE(app.Frame()->isVisible());
    EXPECT_EQ(Titles(app), std::vector<std::string>{}) << "no new document in place of the files";
    Quit(app);
}

TEST_F(UnreadableFileProgramTest, FromTheOpenDialogNothingOpens)
{
    CQuavixApplication application(s_argc, s_argv);
    BoxAnswerer answerer;
    CMainApp app({});
    const std::vector<MCOpusDoc*> before = StartWithoutFiles(app);
    for (const std::string& chosen : {Unreadable(), Damaged()}) {
        plat::ui::ModalHooks::Hooks hooks;
        hooks.chooseFile = [chosen](const plat::ui::ModalHooks::FileRequest&) { return std::optional(chosen); };
        const plat::ui::ModalHooks::Scoped scope(hooks);
        ASSERT_TRUE(app.Router().execute(AppCommandIds::FileOpen));
        Settle();
    }
    ExpectTold(answerer.Texts());
    EXPECT_EQ(app.Template()->GetDocuments(), before) << "the open leaves the documents as they were";
    Quit(app);
}

TEST_F(UnreadableFileProgramTest, FromASecondStartNothingOpens)
{
    m_installed.Install(QUAVIX_BIN, fs::path(plat::paths::programFolder()) / "PlugIns");
    CQuavixApplication application(s_argc, s_argv);
    BoxAnswerer answerer;
    CMainApp app({});
    const std::vector<MCOpusDoc*> before = StartWithoutFiles(app);
    for (const std::string& named : {Unreadable(), Damaged()}) {
        const size_t told = answerer.Texts().size();
        QProcess second;
        ASSERT_TRUE(m_installed.Start(second, m_display, {QString::fromStdString(named)}));
        // The running copy answers the second one from its event loop.
        ASSERT_TRUE(RunUntil([&] { return second.state() == QProcess::NotRunning; }))
            << second.readAll().toStdString();
        EXPECT_NE(second.readAll().toStdString().find("CMainApp::ActivatePrevInstance -- handed over: 1"),
                  std::string::npos);
        ASSERT_TRUE(RunUntil([&] { return answerer.Texts().size() > told; })) << "no message for " << named;
        Settle();
    }
    ExpectTold(answerer.Texts());
    EXPECT_EQ(app.Template()->GetDocuments(), before) << "the open leaves the documents as they were";
    Quit(app);
}

TEST_F(UnreadableFileProgramTest, FromTheRecentFileListNothingOpens)
{
    // Both were opened lately; the damaged one is the last.
    SaveStringPreference("Recent File List", "File1", Damaged().c_str());
    SaveStringPreference("Recent File List", "File2", Unreadable().c_str());
    CQuavixApplication application(s_argc, s_argv);
    BoxAnswerer answerer;
    CMainApp app({});
    const std::vector<MCOpusDoc*> before = StartWithoutFiles(app);
    ASSERT_EQ(app.RecentFiles().Items(), (std::vector<std::string>{Damaged(), Unreadable()}));
    // The second entry of the File menu, then the first: each list entry as the menu shows it.
    for (const uint32_t entry : {AppCommandIds::FirstRecentFile + 1, AppCommandIds::FirstRecentFile}) {
        QAction* action = app.Actions()->find(entry);
        ASSERT_NE(action, nullptr);
        action->trigger();
        Settle();
    }
    ExpectTold(answerer.Texts());
    EXPECT_EQ(app.Template()->GetDocuments(), before) << "the open leaves the documents as they were";
    Quit(app);
}

}  // namespace
