// Copies of a document the frame writes: a template made of it, which leaves the document and
// its recovery copy as they were, and the recovery copy written as the program goes to the
// background.

#include "app/tests/AppTestSupport.h"

#include "app/frame/CSaveTemplateDlg.h"
#include "interface/core/MCPaths.h"
#include "interface/document/MCRecovery.h"
#include "platform/core/FileIdentity.h"
#include "platform/core/Profile.h"
#include "platform/ui/dialog/ItemId.h"
#include "sequencer/transport/CSequence.h"

#include <QLineEdit>
#include <QPushButton>

#include <map>
#include <optional>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using documenttest::readFile;

// Every file of a folder with its bytes and its identity (inode, size, time written).
struct FolderState {
    std::map<std::string, std::pair<std::vector<uint8_t>, std::optional<plat::FileIdentity>>> files;
    bool operator==(const FolderState&) const = default;

    static FolderState of(const std::string& folder)
    {
        FolderState state;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            state.files[it->path().filename().string()] = {readFile(it->path().string()),
                                                           plat::FileIdentity::of(it->path().string())};
        return state;
    }
};

std::string Records()
{
    return plat::Profile::instance().getString("Settings\\Recovery", "Copies").value_or("");
}

// The speed a document's file holds, read as a template is: nothing beside it changes.
float SpeedOfFile(const std::string& path)
{
    MCOpusDoc doc;
    if (!doc.OnOpenDocumentCopy(path))
        return -1;
    const float speed = doc.GetSequence()->GetUserSpeed();
    doc.OnCloseDocument();
    return speed;
}

class DocumentCopyTest : public apptest::FrameTest {
protected:
    void SetUp() override
    {
        apptest::FrameTest::SetUp();
        SaveIntPreference("Settings\\Save", "CreateBackup", 1);
        SaveIntPreference("Settings\\Save", "AutoSaveNew", 1);
    }

    // A document saved into song.kvd (titled) or never saved, changed since.
    MCOpusDoc* ChangedDocument(bool titled, float speed)
    {
        MCOpusDoc* doc = NewDocument();
        if (titled) {
            EXPECT_TRUE(doc->OnSaveDocument(File("song.kvd")));
            doc->SetPathName(File("song.kvd"), 0);
            doc->CreateBackupFile(File("song.kvd"));
        }
        ChangeSpeed(doc, speed);
        return doc;
    }

    // As the mixer's tempo slider changes the speed: the document is marked modified.
    static void ChangeSpeed(MCOpusDoc* doc, float speed)
    {
        doc->GetSequence()->SetUserSpeed(speed);
        doc->SetModifiedFlag(1);
    }
};

// A modified document auto-saved, then Save as Template: its file, its copy and the copy's
// record stay as they were, and the template holds the document with its unsaved change.
TEST_F(DocumentCopyTest, SaveAsTemplateLeavesTheDocumentItsFileAndItsRecoveryCopyAsTheyWere)
{
    for (const bool titled : {true, false}) {
        SCOPED_TRACE(titled ? "titled" : "untitled");
        MCOpusDoc* doc = ChangedDocument(titled, 0.5f);
        m_frame->OnAutoSave();
        const std::string copy = doc->GetBackupPath();
        ASSERT_FALSE(copy.empty());
        ASSERT_NE(Records().find(copy), std::string::npos);
        const std::string path = doc->GetPathName();
        const FolderState files = FolderState::of(m_dir);
        const FolderState copies = FolderState::of(MCRecovery::Folder());
        const std::string records = Records();

        const std::string name = "Copy " + std::to_string(::getpid()) + (titled ? " titled" : " untitled");
        plat::ui::ModalHooks::Hooks hooks;
        hooks.runDialog = [&](QDialog& dialog) {
            plat::ui::item<QLineEdit>(&dialog, CSaveTemplateDlg::kNameId)->setText(QString::fromStdString(name));
            plat::ui::item<QPushButton>(&dialog, 1)->click();
            return dialog.result();
        };
        const std::string made = MCGetAppPath("Templates/" + name + ".kvt");
        {
            plat::ui::ModalHooks::Scoped scope(hooks);
            ASSERT_TRUE(m_router.execute(38600));
        }
        const float speed = SpeedOfFile(made);
        fs::permissions(made, fs::perms::owner_write, fs::perm_options::add);
        fs::remove(made);
        EXPECT_EQ(speed, 0.5f) << "the template is the document as it stands";

        EXPECT_TRUE(FolderState::of(m_dir) == files) << "the document's folder changed";
        EXPECT_TRUE(FolderState::of(MCRecovery::Folder()) == copies) << "the recovery folder changed";
        EXPECT_EQ(Records(), records);
        EXPECT_EQ(doc->GetBackupPath(), copy);
        EXPECT_EQ(doc->GetPathName(), path);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(SpeedOfFile(copy), 0.5f);
        EXPECT_TRUE(m_prompts.Texts().empty()) << m_prompts.Texts().front();
    }
}

// As the program goes to the background, a document changed since its last copy gets a new
// one; one that did not change keeps the copy it has, and an unmodified one gets none.
TEST_F(DocumentCopyTest, GoingToTheBackgroundCopiesOnlyWhatChangedSinceTheLastCopy)
{
    MCOpusDoc* doc = ChangedDocument(true, 0.5f);
    const std::string backup = doc->GetBackupPath();
    ASSERT_EQ(backup, File("~song.kvd"));
    const std::vector<uint8_t> saved = readFile(File("song.kvd"));
    ASSERT_EQ(readFile(backup), saved) << "the backup as the file was opened";

    m_frame->OnActivateApp(false);
    EXPECT_EQ(SpeedOfFile(backup), 0.5f) << "the change is copied";
    EXPECT_NE(Records().find(backup), std::string::npos);
    EXPECT_FALSE(m_frame->AutoSaveTimerRunning()) << "the timer stays stopped in the background";
    std::optional<plat::FileIdentity> copied = plat::FileIdentity::of(backup);

    m_frame->OnActivateApp(true);
    EXPECT_TRUE(m_frame->AutoSaveTimerRunning());
    m_frame->OnActivateApp(false);
    EXPECT_EQ(plat::FileIdentity::of(backup), copied) << "nothing changed: the copy is not written again";

    m_frame->OnActivateApp(true);
    ChangeSpeed(doc, 0.25f);
    m_frame->OnActivateApp(false);
    EXPECT_EQ(SpeedOfFile(backup), 0.25f);
    EXPECT_NE(plat::FileIdentity::of(backup), copied);

    // What the timer copied is not copied again either.
    m_frame->OnActivateApp(true);
    ChangeSpeed(doc, 0.75f);
    m_frame->OnAutoSave();
    EXPECT_EQ(SpeedOfFile(backup), 0.75f);
    copied = plat::FileIdentity::of(backup);
    m_frame->OnActivateApp(false);
    EXPECT_EQ(plat::FileIdentity::of(backup), copied);

    // A copy that another hand took away is written again, changed or not.
    m_frame->OnActivateApp(true);
    fs::remove(backup);
    m_frame->OnActivateApp(false);
    EXPECT_EQ(SpeedOfFile(backup), 0.75f);

    // With auto-save off, nothing is copied.
    m_frame->OnActivateApp(true);
    SaveIntPreference("Settings\\Save", "AutoSave", 0);
    ChangeSpeed(doc, 0.125f);
    copied = plat::FileIdentity::of(backup);
    m_frame->OnActivateApp(false);
    EXPECT_EQ(plat::FileIdentity::of(backup), copied);
    SaveIntPreference("Settings\\Save", "AutoSave", 1);

    // A document saved has nothing to copy.
    m_frame->OnActivateApp(true);
    ASSERT_EQ(doc->DoSave(File("song.kvd"), 1), 1);
    ASSERT_FALSE(doc->IsModified());
    const FolderState files = FolderState::of(m_dir);
    m_frame->OnActivateApp(false);
    EXPECT_TRUE(FolderState::of(m_dir) == files);
}

}  // namespace
