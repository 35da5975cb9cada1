#include "app/tests/ConductorDialogTest.h"

#include "app/dialogs/CAddStaffDlg.h"
#include "app/dialogs/CDefinePartDlg.h"
#include "platform/ui/dialog/ItemId.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using AddStaffCountTest = ConductorDialogTest;

// A count the spin box cannot take is refused with a message and adds nothing, however the last
// good count stood; a good count typed afterwards is added.
TEST_F(AddStaffCountTest, CountTheFieldCannotTakeAddsNothing)
{
    doc.SetModifiedFlag(0);
    const int before = performance()->GetConductor()->GetMaxTrackNumber(1);
    CAddStaffDlg dialog(&doc);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* count = plat::ui::item<QSpinBox>(&dialog, CAddStaffDlg::kCount);
    auto* text = count->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    for (const char* typed : {"0", "", "00"}) {
        SCOPED_TRACE(typed);
        count->setValue(2);
        text->selectAll();
        QTest::keyClick(text, Qt::Key_Delete);
        QTest::keyClicks(text, typed);
        m_prompts.Clear();
        dialog.accept();
        ASSERT_EQ(m_prompts.Texts().size(), 1u);
        EXPECT_EQ(m_prompts.Texts()[0], "Enter a whole number from 1 to 255.");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(QApplication::focusWidget(), count);
        EXPECT_EQ(performance()->GetConductor()->GetMaxTrackNumber(1), before);
        EXPECT_FALSE(doc.IsModified());
    }

    text->selectAll();
    QTest::keyClicks(text, "3");
    m_prompts.Clear();
    dialog.accept();
    EXPECT_TRUE(m_prompts.Texts().empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(performance()->GetConductor()->GetMaxTrackNumber(1), before + 3);
}

// What the user types first into a dialog that has just opened replaces the value its first
// field shows, as it does in every other dialog: three staves typed are three, not 31, and a
// label typed is the label, not "New Part" with it.
TEST_F(AddStaffCountTest, TheFirstFieldTakesWhatIsTypedFirstInPlaceOfItsValue)
{
    const auto typeFirst = [](QDialog& dialog, const char* typed) {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClicks(QApplication::focusWidget(), typed);
    };
    {
        CAddStaffDlg dialog(&doc);
        typeFirst(dialog, "3");
        EXPECT_EQ(plat::ui::item<QSpinBox>(&dialog, CAddStaffDlg::kCount)->value(), 3);
    }
    {
        CDefinePartDlg dialog;
        typeFirst(dialog, "Brass");
        EXPECT_EQ(dialog.GetLabel(), "Brass");
    }
}

}  // namespace
