/*
 * Exercises the save dialog's choice of format from the typed name and the picked type, its run
 * through the modal hooks, the folder it remembers and its cancel, and also the password dialog's
 * check. Each dialog is run by a hook that acts as the user in place of the event loop. The type
 * list's order, as the filters show, is 0 native, 1 MIDI type 0, 2 MIDI type 1.
 */
#include "interface/document/DocumentStrings.h"
#include "interface/document/MCPasswordDialog.h"
#include "interface/document/MCSaveDialog.h"
#include "interface/tests/WidgetTestSupport.h"
#include "notabase/prefs/Preferences.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/dialog/ItemId.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

TEST(SaveDialogTest, TheTypedExtensionDecidesTheFormatWhateverItsCase)
{
    struct Case {
        int chosen;
        const char* path;
        int saved;
    };
    // An extension of any case overrides the picked format: .kvd always gives 0; .mid gives 2 from
    // the native choice but keeps either MIDI choice; any other extension, or none, keeps the
    // choice.
    const Case cases[] = {
        {0, "/music/song.kvd", 0}, {0, "/music/song.mid", 2}, {0, "/music/SONG.MID", 2}, {0, "/music/song", 0},
        {1, "/music/song.mid", 1}, {2, "/music/song.mid", 2}, {1, "/music/song.kvd", 0}, {2, "/music/Song.KVD", 0},
        {1, "/music/song.txt", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MCSaveDialog::FormatForPath(c.chosen, c.path), c.saved) << c.chosen << " " << c.path;
    // GetSaveFormat numbers a path differently: 0 for .kvd, 1 for .mid, -1 for any other extension
    // or none.
    EXPECT_EQ(MCSaveDialog::GetSaveFormat("a.kvd"), 0);
    EXPECT_EQ(MCSaveDialog::GetSaveFormat("a.mid"), 1);
    EXPECT_EQ(MCSaveDialog::GetSaveFormat("A.MID"), 1);
    EXPECT_EQ(MCSaveDialog::GetSaveFormat("a.wav"), -1);
    EXPECT_EQ(MCSaveDialog::GetSaveFormat("noextension"), -1);
}

TEST(SaveDialogTest, RunsThroughTheHookAndRemembersTheFolder)
{
    widgettest::ProfileFolder settings;
    std::string seenFolder;
    QStringList seenFilters;
    plat::ui::ModalHooks::Hooks hooks;
    // Stands in for the dialog's run: it records the folder and filters the dialog opened with,
    // picks type 1 and sees the name take .mid, then accepts a path typed in upper case.
    hooks.runDialog = [&](QDialog& dialog) {
        auto& save = static_cast<MCSaveDialog&>(dialog);
        seenFolder = save.directory().absolutePath().toStdString();
        seenFilters = save.nameFilters();
        // The user picks MIDI type 0 in the type list: the name follows.
        save.OnTypeChange(1);
        EXPECT_EQ(save.findChild<QLineEdit*>("fileNameEdit")->text(), "song.mid");
        widgettest::saveScreenshot(save, "save-dialog");
        save.selectFile("/tmp/quavix-save/Song.MID");
        return int(QDialog::Accepted);
    };
    plat::ui::ModalHooks::Scoped scope(hooks);
    // The dialog opens in this remembered folder, and on accept stores the chosen file's folder
    // back.
    SaveStringPreference("Settings\\Open", "Directory", "/tmp");
    MCSaveDialog dialog;
    std::string path = "song";
    ASSERT_EQ(dialog.GetSavePath(path, 0, 1), 1);
    EXPECT_EQ(seenFolder, "/tmp");
    EXPECT_EQ(seenFilters, (QStringList{"Ombrelune Music File (*.kvd)", "Type 0 Midi File (*.mid)",
                                        "Type 1 Midi File (*.mid)"}));
    EXPECT_EQ(path, "/tmp/quavix-save/Song.MID");
    // The upper-case .MID name keeps the picked MIDI type 0, format 1, instead of the 2 a native
    // choice would give.
    EXPECT_EQ(dialog.GetSaveFormat(), 1) << "type 0 chosen, a MIDI name kept it";
    EXPECT_EQ(LoadStringPreference("Settings\\Open", "Directory", ""), "/tmp/quavix-save");
}

// A name typed without an extension after a type was picked in the list is saved with that type
// and its extension: it took the extension of the type the dialog opened with, so "take" typed
// with "Type 0 Midi File" picked in a native piece's dialog became the native "take.kvd".
TEST(SaveDialogTest, ABareNameTakesTheTypePickedInTheList)
{
    widgettest::ProfileFolder settings;
    const struct {
        int opened;
        int picked;
        const char* saved;
        int format;
    } cases[] = {
        {0, 1, "take.mid", 1},
        {0, 2, "take.mid", 2},
        {1, 0, "take.kvd", 0},
        {2, 1, "take.mid", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "opened " << c.opened << ", picked " << c.picked);
        plat::ui::ModalHooks::Hooks hooks;
        hooks.runDialog = [&](QDialog& dialog) {
            auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
            auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
            if (!types || !name) {
                ADD_FAILURE() << "the dialog has no type list or name";
                return int(QDialog::Rejected);
            }
            // The user steps through the list with the arrow keys, as a click picks an entry.
            for (int at = c.opened; at != c.picked; at += c.picked > at ? 1 : -1)
                QTest::keyClick(types, c.picked > at ? Qt::Key_Down : Qt::Key_Up);
            // The arrow keys step the list one entry at a time from the opened type to the picked
            // one, as a user would, so the list's own change handling runs.
            EXPECT_EQ(types->currentIndex(), c.picked);
            name->setText("/tmp/quavix-save/take");
            return int(QDialog::Accepted);
        };
        plat::ui::ModalHooks::Scoped scope(hooks);
        MCSaveDialog dialog;
        std::string path = "song";
        // The bare name gets the picked type's extension and format, whichever type the dialog
        // opened with.
        ASSERT_EQ(dialog.GetSavePath(path, c.opened, 1), 1);
        EXPECT_EQ(path, std::string("/tmp/quavix-save/") + c.saved);
        EXPECT_EQ(dialog.GetSaveFormat(), c.format);
    }
}

TEST(SaveDialogTest, CancelLeavesEverythingAsItWas)
{
    widgettest::ProfileFolder settings;
    plat::ui::ModalHooks::Hooks hooks;
    hooks.runDialog = [](QDialog&) { return int(QDialog::Rejected); };
    plat::ui::ModalHooks::Scoped scope(hooks);
    MCSaveDialog dialog;
    std::string path = "/somewhere/a.kvd";
    // Rejected: the call returns 0 and the path is untouched; with a last argument of 0 the title
    // is the save-a-copy text.
    EXPECT_EQ(dialog.GetSavePath(path, 2, 0), 0);
    EXPECT_EQ(path, "/somewhere/a.kvd");
    EXPECT_EQ(dialog.windowTitle().toStdString(), DocumentStrings::text(DocumentStrings::saveCopyTitle));
}

TEST(PasswordDialogTest, AsksOnlyWhenThereIsAPasswordAndComparesExactly)
{
    int shown = 0;
    std::vector<std::string> typed = {"Secret", "secret"};
    std::vector<std::string> messages;
    plat::UserPrompt::ScopedHook prompts([&](const plat::UserPrompt::Message& message) {
        messages.push_back(message.text);
        return plat::UserPrompt::Answer::ok;
    });
    plat::ui::ModalHooks::Hooks hooks;
    // Plays the user: it tries each typed text in turn and accepts; a wrong one leaves the result
    // rejected so the next is tried, and when none is taken the run ends rejected.
    hooks.runDialog = [&](QDialog& dialog) {
        ++shown;
        auto* edit = plat::ui::item<QLineEdit>(&dialog, MCPasswordDialog::kEditId);
        EXPECT_NE(edit, nullptr);
        if (shown == 1)
            widgettest::saveScreenshot(dialog, "password-dialog");
        // Resets the result an earlier run left, so the check after accept reads only this
        // attempt.
        dialog.setResult(QDialog::Rejected);
        for (const std::string& attempt : typed) {
            edit->setText(QString::fromStdString(attempt));
            dialog.accept();
            if (dialog.result() == QDialog::Accepted)
                return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    plat::ui::ModalHooks::Scoped scope(hooks);

    MCPasswordDialog dialog;
    EXPECT_EQ(dialog.VerifyPassword(), 1) << "nothing to ask";
    dialog.SetPrompt("This document is protected.");
    EXPECT_EQ(dialog.VerifyPassword(), 1) << "no password set";
    EXPECT_EQ(shown, 0);

    // The first attempt, Secret, differs only in case and is refused with one message; secret is
    // then taken, all within one showing.
    dialog.SetPassword("secret");
    EXPECT_EQ(dialog.VerifyPassword(), 1);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(messages.size(), 1u) << "the wrong case was refused once and the dialog stayed";
    EXPECT_EQ(messages[0], "The password you entered is incorrect.");

    // With only a wrong text the hook gives up, and VerifyPassword returns 0.
    typed = {"nope"};
    EXPECT_EQ(dialog.VerifyPassword(), 0) << "given up";
}

}  // namespace

namespace {

TEST(SaveDialogTest, OnlyTheFileNameHasAnExtension)
{
    // Only the last path part's extension counts: a dot in a folder name is ignored, and a name
    // that is only .mid is hidden, so it has no extension.
    EXPECT_EQ(MCSaveDialog::FormatForPath(0, "/home/me/songs.mid/tune"), 0) << "a dot in a folder";
    EXPECT_EQ(MCSaveDialog::GetSaveFormat("/home/me/a.kvd/tune"), -1);
    EXPECT_EQ(MCSaveDialog::GetSaveFormat("/home/me/.mid"), -1) << "a hidden name, no extension";
}

}  // namespace
