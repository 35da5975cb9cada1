/*
 * Checks which folder and file name the real file dialog opens with for a given FileRequest.
 * openAndCancel calls FileChooser::choose, which blocks in a modal dialog. A 10 ms timer polls for
 * the active modal QFileDialog, records its folder and the text in its name field, then rejects it
 * so choose returns empty. The test points HOME at a new temporary folder, so a folder that does
 * not exist falls back to it, and sets HOME back at the end.
 */
#include "rack/outside/plinthstore/FileChooser.h"
#include "rack/plinthart/tests/RackTestEnvironment.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace rack {
namespace {

namespace fs = std::filesystem;

// What the real dialog shows when it opens: its folder and the name typed in.
struct Opened {
    std::string folder;
    std::string name;
};

Opened openAndCancel(const FileRequest& request)
{
    Opened opened;
    QTimer poll;
    // The timer fires inside the dialog's own event loop while choose blocks, and it returns early
    // until the dialog is the active modal widget.
    QObject::connect(&poll, &QTimer::timeout, [&opened, &poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before rejecting, so the lambda does not fire again after the dialog closes.
        poll.stop();
        opened.folder = dialog->directory().absolutePath().toStdString();
        // If no child has this name, the name stays empty and the save cases fail their name
        // check.
        if (const auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            opened.name = edit->text().toStdString();
        dialog->reject();
    });
    poll.start(10);
    EXPECT_TRUE(FileChooser::choose(nullptr, request).empty());
    return opened;
}

TEST(FileChooserTest, TheDialogOpensInTheNearestFolderThatExistsWithOnlyTheSuggestedName)
{
    std::string pattern = (fs::temp_directory_path() / "chooser-test-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the path of the folder it made.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string home = pattern;
    const std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", pattern.c_str(), 1);
    fs::create_directory(pattern + "/Waves");

    // For every missing folder here, the nearest folder that exists is home itself, so each of
    // those cases expects home.
    const struct {
        const char* label;
        std::string folder;
        bool save;
        std::string suggested;
        std::string folderShown;
        std::string nameShown;
    } cases[] = {
        {"music folder never made", pattern + "/Music", false, "", home, ""},
        {"folder gone with its parent", pattern + "/gone/deeper/", false, "", home, ""},
        {"folder that exists", pattern + "/Waves", false, "", home + "/Waves", ""},
        {"no folder", "", false, "", home, ""},
        {"save into a folder gone", pattern + "/gone", true, "Take One.wav", home, "Take One.wav"},
        {"save into a folder that exists", pattern + "/Waves", true, "Take One.wav", home + "/Waves", "Take One.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FileRequest request;
        request.save = c.save;
        // Several files may be picked only when opening; a save asks for one name.
        request.multiple = !c.save;
        request.title = "Open Wave Files";
        request.filter = "Wave Files (*.wav)|*.wav|All Files (*)|*";
        request.folder = c.folder;
        request.suggestedName = c.suggested;
        const Opened opened = openAndCancel(request);
        EXPECT_EQ(opened.folder, c.folderShown);
        EXPECT_EQ(opened.name, c.nameShown);
    }

    setenv("HOME", oldHome.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(pattern, ignored);
}

}  // namespace
}  // namespace rack
