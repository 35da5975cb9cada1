// The whole program in a virtual display with a window manager, its recovery questions answered
// by a key press on the box as a user answers them. A copy in the folder of copies whose
// description names another document of the user's opens, on Y at the start's offer, as an
// untitled copy: its first save asks for a name, and the named document stays as it is. A
// document whose "~" copy another instance saved over since closes on N to "Save changes?"
// and leaves what the other saved. Skipped where Xvfb or the window manager is not installed.

#include "app/tests/DesktopProgramTest.h"
#include "app/tests/LeftCopy.h"
#include "interface/document/MCCopyDescription.h"
#include "platform/core/FileIdentity.h"
#include "platform/storage/Storage.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RecoveryTrustProgramTest : public DesktopProgramTest {
protected:
    void SetUp() override { InstallAndStartDesktop("/tmp/quavix-recovery-trust-XXXXXX"); }

    fs::path File(const std::string& name) const { return m_dir / "files" / name; }
    fs::path CopiesFolder() const { return m_dir / "config" / "Tarnwick" / "Autosave"; }

    // The contents of the installed template name.
    std::vector<uint8_t> TemplateContents(const std::string& name) const
    {
        return plat::Storage::open((m_dir / "prog" / "Templates" / name).string())->readStream("Contents");
    }

    // Waits until the program is up, hears a request to end and has its main window in front.
    void WaitUntilUp()
    {
        ASSERT_TRUE(Wrote(kListening)) << Said();
        ASSERT_TRUE(m_manager.WaitForNoDialog()) << Said();
    }

    // Asks the program to end, as the desktop does, and waits until it has.
    void EndProgram()
    {
        m_program.terminate();
        EXPECT_TRUE(m_program.waitForFinished(60000)) << "the program answers no more" << Said();
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << Said();
    }
};

// A copy left in the folder of copies by a program that ended, whose description names the
// user's notes without saying what they were: Y at the start's offer opens it, and Ctrl+S
// asks for a name (put off with Escape) in place of writing over the notes.
TEST_F(RecoveryTrustProgramTest, YesToTheOfferOfACopyNamingAnotherDocumentAsksForAName)
{
    const std::string notes = "Rehearsal on Thursday\n";
    std::ofstream(File("notes.txt"), std::ios::binary) << notes;
    fs::create_directories(CopiesFolder());
    const fs::path copy = CopiesFolder() / "~song.kvd";
    MCCopyDescription description = MCCopyDescription::Now("notes.txt", File("notes.txt").string(), std::nullopt);
    description.pid = EndedProcess();
    WriteCopy(copy.string(), TemplateContents("String Quartet.kvt"), description.Text());
    const std::string work = InstalledProgram::ReadFile(copy);

    ASSERT_TRUE(m_installed.Start(m_program, m_display, {}));
    ASSERT_TRUE(Wrote("MCRecovery::Offer -- ")) << Said();
    ASSERT_TRUE(m_manager.WaitForDialog(CMainApp::kApplication)) << "no offer in front" << Said();
    ASSERT_TRUE(m_manager.Press("y"));
    ASSERT_NO_FATAL_FAILURE(WaitUntilUp());

    ASSERT_TRUE(m_manager.Press("ctrl+s"));
    const bool asked = m_manager.WaitForDialog("Save As");
    EXPECT_TRUE(asked) << "the save asked for no name" << Said();
    if (asked) {
        ASSERT_TRUE(m_manager.Press("Escape"));
        ASSERT_TRUE(m_manager.WaitForNoDialog()) << Said();
    }
    EXPECT_EQ(InstalledProgram::ReadFile(File("notes.txt")), notes);
    EXPECT_EQ(InstalledProgram::ReadFile(copy), work) << "put off, the save wrote nothing";

    // Still changed, the recovered work is kept when the program is asked to end (which then
    // asks whether to save it).
    m_program.terminate();
    EXPECT_TRUE(Wrote("CMainApp::SaveChangedCopies -- 1 kept")) << Said();
    End(m_program);
    EXPECT_EQ(InstalledProgram::ReadFile(File("notes.txt")), notes);
    EXPECT_FALSE(fs::exists(File("~notes.txt")));
}

// song.kvd is open and changed (a staff added by Music > Add Staff), its "~" copy beside it.
// Another instance saves a document of its own under the copy's name; Ctrl+W and N to "Save
// changes?" close the document and leave what the other saved, and song.kvd as it was.
TEST_F(RecoveryTrustProgramTest, NoToSaveChangesLeavesWhatAnotherInstanceSavedOverTheCopy)
{
    CopyTemplate("Piano.kvt", "song.kvd");
    const std::string song = InstalledProgram::ReadFile(File("song.kvd"));
    ASSERT_TRUE(m_installed.Start(m_program, m_display, {"song.kvd"}));
    ASSERT_TRUE(Wrote("CMainApp::OpenFile -- opened " + File("song.kvd").string())) << Said();
    ASSERT_NO_FATAL_FAILURE(WaitUntilUp());
    ASSERT_TRUE(fs::exists(File("~song.kvd"))) << "the document keeps no copy beside its file";

    ASSERT_TRUE(m_manager.Press("alt+m"));
    ASSERT_TRUE(m_manager.Press("s"));
    ASSERT_TRUE(m_manager.WaitForDialog("Add Staff")) << Said();
    ASSERT_TRUE(m_manager.Press("Return"));
    ASSERT_TRUE(m_manager.WaitForNoDialog()) << Said();

    // The other instance's save replaces the file, as a document's save does.
    plat::Storage::write(File("~song.kvd").string(), {{"Contents", TemplateContents("String Quartet.kvt")}});
    const std::string theirs = InstalledProgram::ReadFile(File("~song.kvd"));

    ASSERT_TRUE(m_manager.Press("ctrl+w"));
    ASSERT_TRUE(m_manager.WaitForDialog(CMainApp::kApplication)) << "no \"Save changes?\" in front" << Said();
    ASSERT_TRUE(m_manager.Press("n"));
    ASSERT_TRUE(m_manager.WaitForNoDialog()) << Said();
    ASSERT_TRUE(Wrote(kListening)) << Said();
    EndProgram();
    EXPECT_EQ(InstalledProgram::ReadFile(File("~song.kvd")), theirs);
    EXPECT_EQ(InstalledProgram::ReadFile(File("song.kvd")), song) << "No saved nothing";
}

}  // namespace
