// Faults a user met with documents and their frames: a document saved under a new name or over
// the file of another open document, Close All Windows with several documents, a template opened
// as a new piece, a file that cannot be read.

#include "app/tests/AppTestSupport.h"

#include "app/frame/CClientWnd.h"
#include "interface/document/DocumentStrings.h"
#include "interface/midifile/MCMidiFormats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using documenttest::readFile;

class FrameFaultsTest : public apptest::FrameTest {
protected:
    std::set<std::string> Listing(const fs::path& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
};

TEST_F(FrameFaultsTest, SaveAsRenamesTheFrameAndListsTheNewFile)
{
    std::vector<std::string> listed;
    const MCOpusDoc::RecentFileHook previousHook =
        MCOpusDoc::SetRecentFileHook([&](const std::string& path) { listed.push_back(path); });
    const MCOpusDoc::SaveDialog previousDialog = MCOpusDoc::SetSaveDialog([this](std::string& name, int& format, int) {
        name = File("new.kvd");
        format = MCOpusHeader::formatNative;
        return true;
    });
    MCOpusDoc* doc = NewDocument();
    MCOpusWnd* frame = m_template->GetFrames(doc).front();
    ASSERT_EQ(frame->windowTitle(), "Untitled1 - Score");
    ASSERT_TRUE(doc->DoSave(File("old.kvd"), 1));
    EXPECT_EQ(frame->windowTitle(), "old.kvd - Score");
    ASSERT_TRUE(doc->OnFileSaveAs());
    EXPECT_EQ(doc->GetPathName(), File("new.kvd"));
    EXPECT_EQ(frame->windowTitle(), "new.kvd - Score");
    EXPECT_EQ(listed, (std::vector<std::string>{File("old.kvd"), File("new.kvd")}));
    MCOpusDoc::SetSaveDialog(previousDialog);
    MCOpusDoc::SetRecentFileHook(previousHook);
}

// Save As onto the file of another open document is refused and writes nothing: that document
// went on showing the file, and its next save wrote over what had been saved there. A document
// saved under its own name, or a name no document holds, is saved as before.
TEST_F(FrameFaultsTest, SaveAsOntoTheFileOfAnotherOpenDocumentIsRefused)
{
    MCOpusDoc* holder = OpenSavedPiece("held.kvd", 2, 4);
    ASSERT_NE(holder, nullptr);
    const std::vector<uint8_t> held = readFile(File("held.kvd"));
    MCOpusDoc* other = NewDocument();
    other->SetModifiedFlag(1);

    std::string chosen;
    const MCOpusDoc::SaveDialog previousDialog = MCOpusDoc::SetSaveDialog([&](std::string& name, int& format, int) {
        name = chosen;
        format = MCOpusHeader::formatNative;
        return true;
    });
    const struct {
        const char* name;
        MCOpusDoc* doc;
        std::string target;
        bool saved;
    } cases[] = {
        {"another document's file", other, File("held.kvd"), false},
        {"the same file by another path", other, File("sub/../held.kvd"), false},
        {"a name no document holds", other, File("free.kvd"), true},
        {"the document's own file", holder, File("held.kvd"), true},
    };
    fs::create_directories(File("sub"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts.Clear();
        chosen = c.target;
        const std::string pathBefore = c.doc->GetPathName();
        EXPECT_EQ(c.doc->OnFileSaveAs(), c.saved ? 1 : 0);
        if (c.saved) {
            EXPECT_TRUE(m_prompts.Texts().empty());
            continue;
        }
        EXPECT_EQ(readFile(File("held.kvd")), held);
        EXPECT_EQ(c.doc->GetPathName(), pathBefore);
        EXPECT_TRUE(c.doc->IsModified());
        ASSERT_EQ(m_prompts.Texts().size(), 1u);
        EXPECT_EQ(m_prompts.Texts().front(), "The file, " + c.target + ", is already open for editing.");
    }
    EXPECT_EQ(holder->GetPathName(), File("held.kvd"));
    MCOpusDoc::SetSaveDialog(previousDialog);

    // A MIDI piece saved natively goes to the name with ".kvd", which is refused the same way.
    const std::vector<uint8_t> heldNow = readFile(File("held.kvd"));
    SaveIntPreference("Settings\\Save", "PromptKVD", 1);
    other->GetHeader()->SetFormat(MCOpusHeader::formatMidi1);
    m_prompts.Clear();
    // Yes to a native file, and yes to replacing the file of that name were it asked.
    m_prompts.Answer(plat::UserPrompt::Answer::yes);
    m_prompts.Answer(plat::UserPrompt::Answer::yes);
    EXPECT_EQ(other->DoSave(File("held.mid"), 1), 0);
    EXPECT_EQ(readFile(File("held.kvd")), heldNow);
    EXPECT_FALSE(fs::exists(File("held.mid")));
    EXPECT_EQ(other->GetHeader()->GetFormat(), MCOpusHeader::formatMidi1);
    ASSERT_EQ(m_prompts.Texts().size(), 2u);
    EXPECT_EQ(m_prompts.Texts().back(), "The file, " + File("held.kvd") + ", is already open for editing.");
}

TEST_F(FrameFaultsTest, CloseAllWindowsClosesEveryDocument)
{
    NewDocument();
    MCOpusDoc* twoFrames = NewDocument();
    m_template->CreateNewFrameClass(twoFrames, nullptr, &MCOpusWnd::classObject, &apptest::ViewB::classObject)
        ->ActivateFrame();
    NewDocument();
    ASSERT_EQ(m_template->GetDocuments().size(), 3u);
    ASSERT_TRUE(m_router.update(39001).enabled);
    ASSERT_TRUE(m_router.execute(39001));
    EXPECT_TRUE(m_template->GetDocuments().empty());
    EXPECT_TRUE(m_frame->Client()->subWindowList().isEmpty());
    EXPECT_TRUE(m_prompts.Texts().empty());
    EXPECT_EQ(MCOpusDoc::GetActiveDoc(), nullptr);
}

TEST_F(FrameFaultsTest, ATemplateOpensAsANewPieceWithoutWritingBesideIt)
{
    const fs::path folder = fs::path(m_dir) / "Templates";
    fs::create_directories(folder);
    const std::string path = (folder / "Piano.kvt").string();
    ASSERT_NO_FATAL_FAILURE(WriteNativePiece(path, 2, 4));
    const std::set<std::string> before = Listing(folder);
    MCOpusDoc* first = m_template->OpenDocumentTemplate(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Listing(folder), before) << "no backup beside the template";
    EXPECT_EQ(first->GetRootStorage(), nullptr) << "the document does not hold the template";
    EXPECT_TRUE(first->GetBackupPath().empty());
    // So the same template opens again at once, and the new pieces save under their own names.
    MCOpusDoc* second = m_template->OpenDocumentTemplate(path);
    ASSERT_NE(second, nullptr) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts()[0]);
    EXPECT_NE(first->GetTitle(), second->GetTitle());
    ASSERT_TRUE(first->DoSave(File("mine.kvd"), 1));
    EXPECT_EQ(Listing(folder), before);
    m_template->CloseDocument(first);
    m_template->CloseDocument(second);
    EXPECT_EQ(Listing(folder), before);
    EXPECT_TRUE(m_prompts.Texts().empty());
}

TEST_F(FrameFaultsTest, AFileThatCannotBeReadIsNamedWithTheReason)
{
    MCMidiFormats::Install();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.kvd", {}, "The file is empty."},
        {"empty.mid", {}, "The file is empty."},
        {"noise.kvd", std::vector<uint8_t>(600, 0x5A), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompts.Clear();
        const std::string path = File(c.name);
        documenttest::writeFile(path, c.bytes);
        EXPECT_EQ(m_template->OpenDocumentFile(path), nullptr);
        ASSERT_EQ(m_prompts.Texts().size(), 1u);
        const std::string& text = m_prompts.Texts()[0];
        const std::string opening =
            "The file cannot be opened by " + DocumentStrings::applicationName() + ".\n\n" + path + "\n";
        EXPECT_EQ(text.rfind(opening, 0), 0u) << text;
        if (c.reason)
            EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.reason);
        else
            EXPECT_GT(text.size(), text.rfind('\n') + 1) << "a reason is given: " << text;
        EXPECT_TRUE(m_template->GetDocuments().empty());
    }
}

}  // namespace
