// The whole program in a virtual display, started as a user starts it: the windows that follow
// the document in front (the time bar, the inspector and the mixer) show that document after
// closing one of two documents, after a quit the user cancels, and after the documents a lost
// display left behind are recovered at the next start. The program runs in this process, from
// a folder of its own that holds what lies beside the installed program and the test view
// plug-in; message boxes are answered by a click on their buttons. Skipped where Xvfb is
// missing.

#include "app/frame/CTimeBar.h"
#include "app/frame/CTimeDisplay.h"
#include "app/program/CQuavixApplication.h"
#include "app/tests/program/InProcessProgramTest.h"
#include "inspector/views/CPropertiesWnd.h"
#include "interface/document/MCOpusWnd.h"
#include "mixer/views/CMixerWnd.h"
#include "notabase/actions/ACFindEvents.h"
#include "notabase/model/EventTypes.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/states/SCSelection.h"
#include "platform/core/Paths.h"
#include "platform/ui/command/CommandRouter.h"
#include "platform/ui/dialog/ModalHooks.h"
#include "sequencer/transport/CSequence.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// In a sanitizer build: the desktop bus library that the display connection brings keeps a
// buffer to the end, which is not the program's to free.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kFileClose = 57602;

class ActiveDocumentProgramTest : public InProcessProgramTest {
protected:
    void SetUp() override
    {
        UseFoldersAndStartDisplay("/tmp/quavix-active-XXXXXX");
        if (IsSkipped() || HasFatalFailure())
            return;
        const fs::path templates = fs::path(plat::paths::programFolder()) / "Templates";
        fs::copy(templates / "Piano.kvt", m_dir / "files" / "first.kvd");
        fs::copy(templates / "String Quartet.kvt", m_dir / "files" / "second.kvd");
    }

    fs::path File(const char* name) const { return m_dir / "files" / name; }

    // Answers a message box by a click on its button which, and records its text.
    int Click(QDialog& dialog, QMessageBox::StandardButton which)
    {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (!box)
            return int(QDialog::Rejected);
        m_asked.push_back(box->text().toStdString());
        QAbstractButton* button = box->button(which);
        EXPECT_NE(button, nullptr) << box->text().toStdString();
        if (button)
            button->click();
        return box->result();
    }

    // Selects every staff of doc, as a click on them in a view does.
    static void SelectStaves(MCOpusDoc* doc)
    {
        ACFindEvents staves;
        staves.AddEvtType(EventId::Staff);
        staves.SetDepth(2);
        staves.Apply(doc->GetBaseEvent());
        auto* select = new SCSelection(SCSelection::kReplace);
        for (ECBase* staff : staves.GetEvents())
            select->AddToSelection(staff);
        select->Apply(doc->GetBaseEvent());
    }

    // The time bar, the inspector and the mixer show doc, in front, whose position reads time;
    // the inspector shows doc's selection.
    static void ExpectToolsShow(CMainApp& app, MCOpusDoc* doc, const std::string& time)
    {
        Run(500);
        CMainFrame* frame = app.Frame();
        ASSERT_NE(frame->ActiveChildFrame(), nullptr);
        EXPECT_EQ(frame->ActiveChildFrame()->GetDocument(), doc);
        EXPECT_EQ(MCOpusDoc::GetActiveDoc(), doc) << "Play plays the document in front";
        EXPECT_EQ(frame->TimeBar()->Display()->TimeText().toStdString(), time);
        auto* inspector = dynamic_cast<CPropertiesWnd*>(frame->ToolWindow(CMainFrame::kInspector));
        ASSERT_NE(inspector, nullptr);
        EXPECT_EQ(inspector->GetShownState(), CPropertiesWnd::kShowingPages) << inspector->MessageText().toStdString();
        const MCEventList& selected = doc->GetSelection();
        if (!selected.IsEmpty()) {
            EXPECT_EQ(inspector->Selection().GetCount(), selected.GetCount());
            EXPECT_EQ(inspector->Selection().GetHead(), selected.GetHead());
        }
        auto* mixer = dynamic_cast<CMixerWnd*>(frame->ToolWindow(CMainFrame::kMixer));
        ASSERT_NE(mixer, nullptr);
        EXPECT_EQ(mixer->GetDocument(), doc);
    }

    std::vector<std::string> m_asked;
};

TEST_F(ActiveDocumentProgramTest, ClosingOneOfTwoDocumentsLeavesTheToolsOnTheOther)
{
    CQuavixApplication application(s_argc, s_argv);
    CMainApp app({File("first.kvd").string(), File("second.kvd").string()});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(RunUntil([&] { return app.Template()->GetDocuments().size() == 2; })) << "the files did not open";
    MCOpusDoc* first = app.Template()->GetDocuments()[0];
    MCOpusDoc* second = app.Template()->GetDocuments()[1];
    app.Template()->GetFrames(first).front()->ActivateFrame();
    SelectStaves(first);
    first->GetSequence()->SetLocation(MCTime(2.0f));
    ExpectToolsShow(app, first, "001:03:000");
    app.Template()->GetFrames(second).front()->ActivateFrame();
    ExpectToolsShow(app, second, "001:01:000");

    ASSERT_TRUE(app.Router().execute(kFileClose));
    ASSERT_EQ(app.Template()->GetDocuments(), std::vector<MCOpusDoc*>{first});
    ExpectToolsShow(app, first, "001:03:000");

    // The last one closed, the tools show that nothing is open.
    ASSERT_TRUE(app.Router().execute(kFileClose));
    Run(500);
    EXPECT_TRUE(app.Template()->GetDocuments().empty());
    EXPECT_EQ(app.Frame()->TimeBar()->Display()->TimeText().toStdString(), "---:--:---");
    auto* inspector = dynamic_cast<CPropertiesWnd*>(app.Frame()->ToolWindow(CMainFrame::kInspector));
    ASSERT_NE(inspector, nullptr);
    EXPECT_EQ(inspector->GetShownState(), CPropertiesWnd::kNothingSelected);
    Quit(app);
}

TEST_F(ActiveDocumentProgramTest, ACancelledQuitKeepsEveryDocumentAndTheToolsOnTheOneInFront)
{
    CQuavixApplication application(s_argc, s_argv);
    CMainApp app({File("first.kvd").string(), File("second.kvd").string()});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(RunUntil([&] { return app.Template()->GetDocuments().size() == 2; })) << "the files did not open";
    MCOpusDoc* first = app.Template()->GetDocuments()[0];
    MCOpusDoc* second = app.Template()->GetDocuments()[1];
    // The unchanged first document is in front; the second one was changed.
    second->SetModifiedFlag(1);
    app.Template()->GetFrames(first).front()->ActivateFrame();
    SelectStaves(first);
    first->GetSequence()->SetLocation(MCTime(2.0f));

    {
        plat::ui::ModalHooks::Hooks hooks;
        hooks.runDialog = [this](QDialog& dialog) { return Click(dialog, QMessageBox::Cancel); };
        plat::ui::ModalHooks::Scoped scope(hooks);
        EXPECT_FALSE(app.Frame()->close());
    }

    ASSERT_EQ(m_asked, std::vector<std::string>{"Save changes to second.kvd?"});
    EXPECT_TRUE(app.Frame()->isVisible());
    ASSERT_EQ(app.Template()->GetDocuments(), (std::vector<MCOpusDoc*>{first, second}));
    EXPECT_TRUE(second->IsModified());
    ExpectToolsShow(app, first, "001:03:000");
    Quit(app);
}

TEST_F(ActiveDocumentProgramTest, DocumentsRecoveredAfterALostDisplayShowInTheTools)
{
    // A first run of the program, as installed beside the test view, changes its document and
    // loses its display.
    m_installed.Install(QUAVIX_BIN, fs::path(plat::paths::programFolder()) / "PlugIns");
    QProcess lost;
    QProcessEnvironment env;
    env.insert("QUAVIX_TEST_VIEW_EDITS", "first.kvd");
    ASSERT_TRUE(m_installed.Start(lost, m_display, {QString::fromStdString(File("first.kvd").string())}, env));
    std::string said;
    InstalledProgram::WaitForOutput(lost, "TestView -- changed first.kvd", said, kPatienceMs);
    ASSERT_NE(said.find("TestView -- changed first.kvd"), std::string::npos) << said;
    ASSERT_TRUE(m_display.Kill());
    ASSERT_TRUE(lost.waitForFinished(kPatienceMs));
    ASSERT_TRUE(fs::exists(File("~first.kvd"))) << "the lost run kept no copy";

    // The next start, on a new display, offers the copy; Yes opens it.
    VirtualDisplay display;
    ASSERT_TRUE(display.Start()) << "Xvfb did not come up";
    InstalledProgram::UseDisplay(display);
    CQuavixApplication application(s_argc, s_argv);
    plat::ui::ModalHooks::Hooks hooks;
    hooks.runDialog = [this](QDialog& dialog) { return Click(dialog, QMessageBox::Yes); };
    plat::ui::ModalHooks::Scoped scope(hooks);
    CMainApp app({});
    ASSERT_TRUE(app.InitInstance());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_NE(m_asked[0].find("first.kvd"), std::string::npos) << m_asked[0];
    ASSERT_TRUE(RunUntil([&] { return app.Template()->GetDocuments().size() == 1; })) << "nothing was recovered";
    MCOpusDoc* recovered = app.Template()->GetDocuments().front();
    EXPECT_EQ(recovered->GetTitle(), "first.kvd");
    EXPECT_TRUE(recovered->IsModified());
    ExpectToolsShow(app, recovered, "001:01:000");
    Quit(app);
}

}  // namespace
