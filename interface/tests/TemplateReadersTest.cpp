// A template is read by many programs at once: each new document made from it reads the file
// without taking it from anyone, while the one copy open for editing still keeps a second
// editor out.

#include "DocumentTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace {

using namespace documenttest;

class TemplateReadersTest : public DocumentTest {
protected:
    // Starts programs (children) that each make new documents from path, rounds times over, at
    // the same moment; how many of them made every one.
    int MakeNewDocumentsAtOnce(const std::string& path, int programs, int rounds)
    {
        int ready[2];
        int go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0)
            return -1;
        // A child gets only the forking thread: no worker may be freeing a performance (and
        // holding a lock) at the fork, and the children free theirs on their own thread.
        if (MCOpusDoc::WaitThreadsFinished(0) != 1)
            return -1;
        std::vector<pid_t> children;
        for (int i = 0; i < programs; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                MCOpusDoc::WaitThreadsFinished(1);
                char byte = 0;
                if (::write(ready[1], "r", 1) != 1 || ::read(go[0], &byte, 1) != 1)
                    ::_exit(2);
                for (int round = 0; round < rounds; ++round) {
                    MCOpusDoc doc;
                    if (doc.OnOpenDocumentCopy(path) != 1 || doc.GetRootStorage() != nullptr)
                        ::_exit(1);
                }
                ::_exit(0);
            }
            if (child > 0)
                children.push_back(child);
        }
        // All are waiting before any begins, so their reading overlaps.
        for (size_t i = 0; i < children.size(); ++i) {
            char byte = 0;
            if (::read(ready[0], &byte, 1) != 1)
                break;
        }
        const std::string start(children.size(), 'g');
        if (::write(go[1], start.data(), start.size()) != static_cast<ssize_t>(start.size()))
            ADD_FAILURE() << "the children were not started";
        int succeeded = 0;
        for (const pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                ++succeeded;
        }
        for (const int fd : {ready[0], ready[1], go[0], go[1]})
            ::close(fd);
        return succeeded;
    }

    std::string WriteTemplate()
    {
        const std::string piece = File("Piano.kvd");
        MCOpusDoc doc;
        FillPiece(doc, 2, 4);
        doc.GetHeader()->SetFormat(MCOpusHeader::formatNative);
        EXPECT_EQ(doc.DoSave(piece, 1), 1) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts()[0]);
        doc.ReleaseRootStorage();
        const std::string path = File("Piano.kvt");
        std::filesystem::rename(piece, path);
        return path;
    }
};

TEST_F(TemplateReadersTest, ManyProgramsMakeNewDocumentsFromOneTemplateAtOnce)
{
    const std::string path = WriteTemplate();
    const std::vector<uint8_t> before = readFile(path);
    constexpr int kPrograms = 6;
    EXPECT_EQ(MakeNewDocumentsAtOnce(path, kPrograms, 40), kPrograms);
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(m_prompts.Texts().empty());
}

TEST_F(TemplateReadersTest, ATemplateOpenForEditingStillMakesNewDocumentsAndKeepsOutASecondEditor)
{
    const std::string path = WriteTemplate();
    MCOpusDoc editor;
    ASSERT_EQ(editor.OnOpenDocument(path), 1);
    ASSERT_NE(editor.GetRootStorage(), nullptr);
    EXPECT_EQ(editor.GetRootStorage()->access(), plat::Storage::Access::readWrite);

    constexpr int kPrograms = 4;
    EXPECT_EQ(MakeNewDocumentsAtOnce(path, kPrograms, 10), kPrograms);
    MCOpusDoc here;
    EXPECT_EQ(here.OnOpenDocumentCopy(path), 1) << (m_prompts.Texts().empty() ? "" : m_prompts.Texts()[0]);

    try {
        plat::Storage::open(path);
        ADD_FAILURE() << "a second editor opened the template";
    } catch (const plat::StorageError& e) {
        EXPECT_EQ(e.cause(), plat::StorageError::Cause::locked);
    }
    MCOpusDoc second;
    EXPECT_EQ(second.OnOpenDocument(path), 0);
    ASSERT_EQ(m_prompts.Texts().size(), 1u);
    EXPECT_NE(m_prompts.Texts()[0].find("already open for editing"), std::string::npos) << m_prompts.Texts()[0];
}

}  // namespace
