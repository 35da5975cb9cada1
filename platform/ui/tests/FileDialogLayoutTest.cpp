// A file dialog laid out by FileDialogLayout as a user meets it: a folder of pieces with long,
// alike names in the detail view.

#include "platform/ui/tests/UiTestEnvironment.h"

#include "platform/ui/dialog/FileDialogLayout.h"

#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>

#include <gtest/gtest.h>

namespace plat::ui {
namespace {

// A folder of more files than the view shows at once, so that it scrolls down.
QStringList many()
{
    QStringList names = {"test-all-microsoft-gs-sounds.mid"};
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("take-%1.mid").arg(i);
    return names;
}

class FileDialogLayoutTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The dialog remembers its columns in Qt's own settings: start as a new user.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    }
    void TearDown() override
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    }

    QTemporaryDir m_settings;
};

// A folder's names show whole when the screen has room for them beside the other columns; a name
// too long for that leaves the dialog on the screen, the columns within the view all the same.
// The files show from the start, or only once the user picks a filter that shows them.
TEST_F(FileDialogLayoutTest, TheNamesShowWholeAndTheColumnsFitTheView)
{
    const struct {
        QStringList names;
        bool whole;
        bool shownLater;
    } cases[] = {
        {{"test-2-tracks-type-0.mid", "test-2-tracks-type-1.mid", "test-all-gs-sounds.mid",
          "test-all-gm-percussion.mid", "c.mid"},
         true, false},
        {many(), true, true},
        {{"test-2-tracks-type-0.mid", "test-all-gs-sounds.mid", "test-all-gm-percussion.mid"}, true, true},
        {{"test-all-gs-sounds.mid", "test-all-microsoft-gs-wavetable-synth-sounds-and-then-some-more.mid"}, false,
         false},
    };
    for (const auto& [names, whole, shownLater] : cases) {
        SCOPED_TRACE(names.first().toStdString());
        QTemporaryDir folder;
        for (const QString& name : names) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(2837, 'x'));
        }

        const QString midi = "MIDI Files (*.mid)";
        QFileDialog dialog(nullptr, "Open", folder.path(), shownLater ? "Pieces (*.kvd);;" + midi : midi);
        dialog.setFileMode(QFileDialog::ExistingFile);
        FileDialogLayout::fit(dialog);
        auto* model = dialog.findChild<QFileSystemModel*>();
        auto* view = dialog.findChild<QTreeView*>("treeView");
        ASSERT_TRUE(model && view);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.count() > 0; }));
        QCoreApplication::processEvents();
        if (shownLater)
            dialog.selectNameFilter(midi);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) == names.size(); }));
        QCoreApplication::processEvents();

        ASSERT_EQ(dialog.viewMode(), QFileDialog::Detail);
        const QHeaderView& header = *view->header();
        const QAbstractItemView& cells = *view;
        if (whole) {
            const QFontMetrics metrics(view->font());
            int longest = 0;
            for (const QString& name : names)
                longest = std::max(longest, metrics.horizontalAdvance(name));
            EXPECT_GE(header.sectionSize(0), longest + view->iconSize().width());
            EXPECT_GE(header.sectionSize(0), cells.sizeHintForColumn(0));
        }
        for (const int column : {1, 2, 3})
            EXPECT_GE(header.sectionSize(column), cells.sizeHintForColumn(column)) << "column " << column;
        EXPECT_LE(header.length(), view->viewport()->width());
        EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
        EXPECT_TRUE(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
    }
}

// A folder typed into the name and taken with Enter opens that folder, in a dialog that opens or
// saves. The name's completion list closes with it: left open it lay over the "Files of type"
// box, which showed empty, and took the first click on the box to close itself.
TEST_F(FileDialogLayoutTest, AFolderTypedAsTheNameLeavesTheTypeBoxFree)
{
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        QTemporaryDir folder;
        ASSERT_TRUE(QDir(folder.path()).mkpath("Pieces/Drafts"));
        QFileDialog dialog(nullptr, "Open", folder.path(), "Pieces (*.kvd);;MIDI Files (*.mid)");
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        FileDialogLayout::fit(dialog);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
        auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
        ASSERT_TRUE(name && name->completer() && types);
        name->setFocus();
        const QString typed = folder.filePath("Pieces");
        QTest::keyClicks(name, typed);
        ASSERT_TRUE(QTest::qWaitFor([&] { return name->completer()->popup()->isVisible(); }));

        QTest::keyClick(name, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QDir(dialog.directory()) == QDir(typed); }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(name->completer()->popup()->isVisible());

        QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, types->mapTo(&dialog, types->rect().center()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return types->view()->isVisible(); }));
        types->hidePopup();
    }
}

}  // namespace
}  // namespace plat::ui
