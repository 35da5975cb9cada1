// The program started over a settings file it cannot read in full, as a user meets it: the
// program starts with what could be read, the file as it was is kept beside the new one, and
// the user is told once where.

#include "app/program/CMainApp.h"
#include "app/tests/AppTestSupport.h"
#include "interface/core/MCRegistry.h"
#include "interface/tests/DocumentTestSupport.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/Profile.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QDialog>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

class SettingsStartupTest : public documenttest::DocumentTest {
protected:
    void SetUp() override
    {
        documenttest::DocumentTest::SetUp();
        m_previousRuntime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        const std::string runtime = File("runtime");
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("QUAVIX_MEDIA", "memory", 1);
        m_previousApplication = plat::Profile::application();
        // The registry object keeps the key of the program it first served: the test
        // program's, as the other tests in this process expect.
        MCRegistry(0);

        // Written before the program names its settings file, so nothing has read it yet.
        m_file = plat::Profile::userFolder() + "/" + CMainApp::kApplication + ".conf";
        std::filesystem::create_directories(std::filesystem::path(m_file).parent_path());
        std::ofstream(m_file, std::ios::binary) << kDamaged;

        plat::ui::ModalHooks::Hooks hooks;
        hooks.runDialog = [this](QDialog& dialog) {
            if (const auto* box = dynamic_cast<QMessageBox*>(&dialog))
                m_boxes.push_back(box->text().toStdString());
            return int(QDialog::Rejected);
        };
        hooks.popupMenu = [](QMenu&, const QPoint&) -> QAction* { return nullptr; };
        m_hooks = std::make_unique<plat::ui::ModalHooks::Scoped>(hooks);
        m_promptHook = plat::UserPrompt::setHook({});
        plat::UserPrompt::setHook(m_promptHook);
    }

    void TearDown() override
    {
        if (m_app)
            m_app->ExitInstance();
        m_app.reset();
        plat::UserPrompt::setHook(m_promptHook);
        CMainFrame::SetHooks({});
        m_hooks.reset();
        plat::ui::test::deliverPosted();
        plat::Profile::setApplication(m_previousApplication);
        ::setenv("XDG_RUNTIME_DIR", m_previousRuntime.c_str(), 1);
        documenttest::DocumentTest::TearDown();
    }

    // What the program stores so that it starts without its first-run windows, and a line that
    // is not a setting.
    static constexpr const char* kDamaged = "[Settings]\nFirstRun=0\nRunning=0\nNew\\AutoNew=0\n"
                                            "Tips\\ShowStartUp=0\nTips\\TipNumber=7\n"
                                            "this line was typed into the file by hand\n";

    std::string m_file;
    std::vector<std::string> m_boxes;
    std::string m_previousRuntime;
    std::string m_previousApplication;
    std::unique_ptr<plat::ui::ModalHooks::Scoped> m_hooks;
    plat::UserPrompt::Hook m_promptHook;
    std::unique_ptr<CMainApp> m_app;
};

TEST_F(SettingsStartupTest, ADamagedSettingsFileIsSetAsideAndSaidOnce)
{
    m_app = std::make_unique<CMainApp>(std::vector<std::string>{});
    ASSERT_TRUE(m_app->InitInstance());

    const std::string aside = m_file + ".damaged";
    std::ifstream kept(aside, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), kDamaged);
    EXPECT_EQ(LoadIntPreference("Settings\\Tips", "TipNumber", 1), 7) << "what could be read is kept";

    // Told in a message box once the program can show one; when an earlier start in this
    // process has already asked for them, as soon as the file was read.
    std::vector<std::string> said = m_boxes;
    said.insert(said.end(), m_prompts.Texts().begin(), m_prompts.Texts().end());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find(aside), std::string::npos) << said[0];
}

}  // namespace
