// The program started over a settings file it cannot write, with the copy a crashed run left of
// a titled document in the folder of copies: the start offers it as that document (the copy says
// which, the settings need not), and its Save writes the document's own file without asking for
// a name. The settings file is made read-only for this process too by mounting it over itself;
// where this process may not mount, the test is skipped.

#include "app/program/CMainApp.h"
#include "app/tests/AppTestSupport.h"
#include "app/tests/LeftCopy.h"
#include "interface/document/MCCopyDescription.h"
#include "interface/document/MCOpusTemplate.h"
#include "interface/document/MCRecovery.h"
#include "interface/tests/DocumentTestSupport.h"
#include "notabase/performance/ECPerformance.h"
#include "notabase/score/ECConductor.h"
#include "notabase/score/ECConductorStaff.h"
#include "platform/core/Profile.h"
#include "platform/storage/Storage.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class RecoveryStartupSettingsTest : public apptest::ProgramStartTest {
protected:
    void SetUp() override
    {
        apptest::ProgramStartTest::SetUp();
        m_file = WriteSettings(kSettings);
    }

    void TearDown() override
    {
        EndProgram();
        if (m_mounted)
            ::umount2(m_file.c_str(), MNT_DETACH);
        apptest::ProgramStartTest::TearDown();
    }

    // Every box is answered as Enter answers it: its default button; no file is chosen.
    plat::ui::ModalHooks::Hooks DialogHooks() override
    {
        plat::ui::ModalHooks::Hooks hooks = apptest::ProgramStartTest::DialogHooks();
        hooks.runDialog = [this](QDialog& dialog) {
            if (const auto* box = dynamic_cast<QMessageBox*>(&dialog))
                m_boxes.push_back(box->text().toStdString());
            else
                ++m_fileDialogs;
            return -1;
        };
        hooks.chooseFile = [this](const plat::ui::ModalHooks::FileRequest&) {
            ++m_fileDialogs;
            return std::optional<std::string>();
        };
        return hooks;
    }

    // Mounts the settings file over itself, read-only; whether it could.
    bool MakeSettingsReadOnly()
    {
        m_mounted = ::mount(m_file.c_str(), m_file.c_str(), nullptr, MS_BIND, nullptr) == 0;
        return m_mounted && ::mount(nullptr, m_file.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }

    int StavesOfFile(const std::string& path)
    {
        MCOpusDoc doc;
        if (!doc.OnOpenDocumentCopy(path))
            return -1;
        const int staves = doc.GetBaseEvent()->GetConductor()->GetConductorStaff()->GetMaxStaffNumber();
        doc.OnCloseDocument();
        return staves;
    }

    static std::string ReadText(const std::string& path)
    {
        const std::vector<uint8_t> bytes = documenttest::readFile(path);
        return std::string(bytes.begin(), bytes.end());
    }

    static constexpr const char* kSettings = "[Settings]\nFirstRun=0\nRunning=0\nNew\\AutoNew=0\nTips\\ShowStartUp=0\n";

    std::string m_file;
    bool m_mounted = false;
    int m_fileDialogs = 0;
};

TEST_F(RecoveryStartupSettingsTest, ATitledDocumentsCopyComesBackAsThatDocument)
{
    // What a crashed run left: the document, and its copy in the folder of copies, with more
    // staves than the file.
    const std::string song = File("song.kvd");
    ASSERT_NO_FATAL_FAILURE(WriteNativePiece(song, 1, 4));
    const fs::path folder = fs::path(plat::Profile::userFolder()) / "Autosave";
    fs::create_directories(folder);
    const std::string copy = (folder / "~song.kvd").string();
    ASSERT_NO_FATAL_FAILURE(WriteNativePiece(copy, 3, 4));
    MCCopyDescription description = MCCopyDescription::Now("song.kvd", song, plat::FileIdentity::of(song));
    description.pid = EndedProcess();
    WriteCopy(copy, plat::Storage::open(copy)->readStream("Contents"), description.Text());
    const int staves = StavesOfFile(copy);
    ASSERT_NE(staves, StavesOfFile(song));
    if (!MakeSettingsReadOnly())
        GTEST_SKIP() << "this process may not mount: " << std::strerror(errno);

    ASSERT_NO_FATAL_FAILURE(StartProgram());

    const auto offer = std::find_if(m_boxes.begin(), m_boxes.end(), [](const std::string& box) {
        return box.find("Copies of them were kept") != std::string::npos;
    });
    ASSERT_NE(offer, m_boxes.end());
    EXPECT_NE(offer->find("song.kvd (" + song + "), written "), std::string::npos) << *offer;
    std::vector<MCOpusDoc*> docs;
    for (MCOpusTemplate* templ : MCOpusTemplate::GetTemplates()) {
        for (MCOpusDoc* doc : templ->GetDocuments())
            docs.push_back(doc);
    }
    ASSERT_EQ(docs.size(), 1u);
    MCOpusDoc* doc = docs[0];
    EXPECT_EQ(doc->GetTitle(), "song.kvd");
    EXPECT_EQ(doc->GetPathName(), song);
    EXPECT_TRUE(doc->IsModified());

    ASSERT_EQ(doc->OnFileSave(), 1);
    EXPECT_EQ(m_fileDialogs, 0) << "no name asked for";
    EXPECT_FALSE(fs::exists(copy)) << "saved, the copy holds nothing more";
    EXPECT_EQ(ReadText(m_file), kSettings) << "the settings stayed as they were";
    EndProgram();
    EXPECT_EQ(StavesOfFile(song), staves);
}

}  // namespace
