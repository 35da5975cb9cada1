// The whole program in a virtual display with a window manager, answering its recovery offer by
// a key press on the real box as a user does. Thousands of copies left behind are offered in a
// box that fits the screen, the newest first, and Escape keeps them all; a recovered copy that
// has no file of its own saves, on Return in its Save As dialog, beside the file it is a copy of
// or among the user's documents, under its whole title. Skipped where Xvfb or the window
// manager is not installed.

#include "app/tests/DesktopProgramTest.h"
#include "app/tests/LeftCopy.h"
#include "interface/document/MCCopyDescription.h"
#include "platform/storage/Storage.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class RecoveryOfferProgramTest : public DesktopProgramTest {
protected:
    void SetUp() override { InstallAndStartDesktop("/tmp/quavix-recovery-offer-XXXXXX"); }

    fs::path CopiesFolder() const { return m_dir / "config" / "Tarnwick" / "Autosave"; }

    std::vector<uint8_t> TemplateContents(const std::string& name) const
    {
        return plat::Storage::open((m_dir / "prog" / "Templates" / name).string())->readStream("Contents");
    }

    // Leaves in the folder of copies, under name, a copy of contents that a program which
    // ended wrote at written, of the document title whose file is original (empty: none).
    void LeaveCopy(const std::string& name, const std::vector<uint8_t>& contents, const std::string& title,
                   const std::string& original, int64_t written, long writer) const
    {
        MCCopyDescription description = MCCopyDescription::Now(title, original, std::nullopt);
        description.pid = writer;
        description.written = written;
        WriteCopy((CopiesFolder() / name).string(), contents, description.Text());
    }

    size_t CopiesLeft() const
    {
        return static_cast<size_t>(std::count_if(fs::directory_iterator(CopiesFolder()), fs::directory_iterator(),
                                                 [](const fs::directory_entry& entry) { return entry.is_regular_file(); }));
    }
};

// 4,000 copies, their names in another order than their times, one of them of a document whose
// title and path are as long as a name may be: the box lies within the screen, the list begins
// with the newest, and Escape keeps every copy for the next start.
TEST_F(RecoveryOfferProgramTest, TheOfferOfThousandsOfCopiesFitsTheScreenNewestFirst)
{
    constexpr int kCopies = 4000;
    constexpr int64_t kFirst = 1700000000;
    fs::create_directories(CopiesFolder());
    const std::vector<uint8_t> contents = TemplateContents("Piano.kvt");
    const long writer = EndedProcess();
    const std::string longTitle = std::string(240, 'L') + ".kvd";
    for (int i = 0; i < kCopies; ++i) {
        // The names run against the times: the folder lists the oldest last.
        const int age = (i * 7919) % kCopies;
        const std::string title = i == 17 ? longTitle : "Piece " + std::to_string(kCopies - age);
        const std::string original = i == 17 ? "/" + std::string(200, 'p') + "/" + longTitle : std::string();
        LeaveCopy("~copy " + std::to_string(i) + ".kvd", contents, title, original, kFirst + 60 * (kCopies - age), writer);
    }
    ASSERT_EQ(CopiesLeft(), static_cast<size_t>(kCopies));

    ASSERT_TRUE(m_installed.Start(m_program, m_display, {}));
    // The trace of the offer lists every copy, the oldest last; read whole, it does not hold the
    // program up on a full pipe.
    ASSERT_TRUE(Wrote("MCRecovery::Offer -- ")) << Said();
    ASSERT_TRUE(Wrote("  Piece 1 (")) << Said();
    ASSERT_TRUE(m_manager.WaitForDialog(CMainApp::kApplication)) << "no offer in front" << Said();
    const std::optional<WindowManager::Geometry> box = m_manager.FocusedGeometry();
    ASSERT_TRUE(box.has_value());
    EXPECT_GE(box->x, 0);
    EXPECT_GE(box->y, 0);
    EXPECT_LE(box->x + box->width, 1280) << box->width;
    EXPECT_LE(box->y + box->height, 1024) << box->height;

    // The trace lists every copy as the box's details do: the newest first, and on down.
    const std::string said = Said();
    const size_t list = said.find("MCRecovery::Offer -- ");
    ASSERT_NE(list, std::string::npos);
    const auto at = [&said, list](const std::string& title) { return said.find("  " + title + " (", list); };
    EXPECT_EQ(said.find("  Piece ", list), at("Piece 4000")) << said.substr(list, 400);
    for (const int newer : {4000, 3999, 2500, 2}) {
        ASSERT_NE(at("Piece " + std::to_string(newer)), std::string::npos) << newer;
        EXPECT_LT(at("Piece " + std::to_string(newer)), at("Piece " + std::to_string(newer - 1))) << newer;
    }

    ASSERT_TRUE(m_manager.Press("Escape"));
    ASSERT_TRUE(m_manager.WaitForNoDialog()) << Said();
    ASSERT_TRUE(Wrote(kListening)) << Said();
    EXPECT_EQ(CopiesLeft(), static_cast<size_t>(kCopies)) << "Cancel keeps them all";
}

// Y to the offer, then Ctrl+S and Return in the Save As dialog: a copy of a file that changed
// since saves beside that file as "copy of" its whole title; a copy of a document that was
// never saved, among the user's documents under its whole title.
TEST_F(RecoveryOfferProgramTest, SavingARecoveredCopyStartsAmongTheUsersFiles)
{
    const fs::path home = m_dir / "home";
    const fs::path music = m_dir / "files" / "my music";
    fs::create_directories(home / "Documents");
    fs::create_directories(music);
    CopyTemplate("Piano.kvt", "my music/my new song.kvd");
    struct Case {
        const char* what;
        std::string title;
        std::string original;
        fs::path saved;
    };
    const Case cases[] = {
        {"a copy of a file changed since", "my new song.kvd", (music / "my new song.kvd").string(),
         music / "copy of my new song.kvd"},
        {"a copy of a document never saved", "Tune for Anna", "", home / "Documents" / "Tune for Anna.kvd"},
    };
    QProcessEnvironment env;
    env.insert("HOME", QString::fromStdString(home.string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(CopiesFolder());
        // A description that does not say what the file was: the file counts as changed since.
        LeaveCopy("~recovered.kvd", TemplateContents("String Quartet.kvt"), c.title, c.original, 1700000000,
                  EndedProcess());

        m_output.clear();
        ASSERT_TRUE(m_installed.Start(m_program, m_display, {}, env));
        ASSERT_TRUE(Wrote("MCRecovery::Offer -- ")) << Said();
        ASSERT_TRUE(m_manager.WaitForDialog(CMainApp::kApplication)) << "no offer in front" << Said();
        ASSERT_TRUE(m_manager.Press("y"));
        ASSERT_TRUE(Wrote(kListening)) << Said();
        ASSERT_TRUE(m_manager.WaitForNoDialog()) << Said();

        ASSERT_TRUE(m_manager.Press("ctrl+s"));
        ASSERT_TRUE(m_manager.WaitForDialog("Save As")) << "the save asked for no name" << Said();
        ASSERT_TRUE(m_manager.Press("Return"));
        ASSERT_TRUE(m_manager.WaitForNoDialog()) << Said();
        EXPECT_TRUE(InstalledProgram::RunUntil([&c] { return fs::exists(c.saved); }, 60000))
            << "not saved as " << c.saved << Said();
        EXPECT_FALSE(fs::exists(m_dir / "prog" / "copy.kvd"));
        EXPECT_FALSE(fs::exists(m_dir / "prog" / "copy of my new song.kvd"));

        // Saved, it ends without a question, and leaves a whole document.
        m_program.terminate();
        EXPECT_TRUE(m_program.waitForFinished(60000)) << Said();
        End(m_program);
        EXPECT_NO_THROW(plat::Storage::open(c.saved.string())->readStream("Contents"));
    }
}

}  // namespace
