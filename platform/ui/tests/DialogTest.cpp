/*
 * Tests dialogs that move values between item-id controls and members through doDataExchange. Also
 * tests property sheets whose pages validate before they are left or applied, and the ModalHooks
 * that answer modal dialogs, file choices and links for the user. The fixture routes every
 * UserPrompt message into prompts and answers ok. A refusal therefore never blocks a test, and its
 * text and caption can be checked.
 */
#include "platform/ui/tests/UiTestEnvironment.h"

#include "platform/core/UserPrompt.h"
#include "platform/ui/dialog/ExchangeDialog.h"
#include "platform/ui/dialog/ModalHooks.h"
#include "platform/ui/dialog/PropertyPage.h"
#include "platform/ui/dialog/PropertySheet.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plat::ui {
namespace {

// A dialog of the usual kinds of control, each with its id, exchanged with plain members.
class SampleDialog : public ExchangeDialog {
public:
    // These are the ids by which doDataExchange and the tests find each control; kFirst and
    // kSecond form one radio group.
    static constexpr int kName = 1001, kCount = 1002, kLoop = 1003, kFirst = 1004, kSecond = 1005, kKind = 1006;

    std::string name = "Melody";
    int count = 4;
    int loop = 1;
    // Index of the checked radio counted from kFirst, so 1 means kSecond is checked.
    int mode = 1;
    // Combo index: 2 selects "c", and -1 comes back when nothing is selected.
    int kind = 2;

    SampleDialog()
    {
        setWindowTitle("Sample");
        auto* layout = new QFormLayout(this);
        const auto add = [&](QWidget* control, int id, const char* label) {
            setItemId(control, id);
            layout->addRow(label, control);
        };
        add(new QLineEdit, kName, "Name");
        add(new QLineEdit, kCount, "Count");
        add(new QCheckBox, kLoop, "Loop");
        // The group makes the two radios exclusive, so checking one clears the other.
        auto* group = new QButtonGroup(this);
        for (const int id : {kFirst, kSecond}) {
            auto* radio = new QRadioButton;
            group->addButton(radio);
            add(radio, id, "Mode");
        }
        auto* combo = new QComboBox;
        combo->addItems({"a", "b", "c"});
        add(combo, kKind, "Kind");
    }

protected:
    // Each call moves a value in the direction the exchange runs: into the control on show, and
    // back into the member on accept. maxChars and range check the value just exchanged, and a
    // failure sends the focus to that call's control.
    void doDataExchange(DataExchange& dx) override
    {
        dx.text(kName, name);
        dx.maxChars(name, 8);
        dx.integer(kCount, count);
        dx.range(count, 1, 16);
        dx.check(kLoop, loop);
        dx.radio(kFirst, mode);
        dx.comboIndex(kKind, kind);
    }
};

class DialogTest : public testing::Test {
protected:
    std::vector<UserPrompt::Message> prompts;
    // This replaces the real prompt for the fixture's lifetime: each message is kept and answered
    // ok.
    UserPrompt::ScopedHook hook{[this](const UserPrompt::Message& message) {
        prompts.push_back(message);
        return UserPrompt::Answer::ok;
    }};
};

TEST_F(DialogTest, ControlsAreLoadedAndSavedByItemId)
{
    SampleDialog dialog;
    dialog.show();
    EXPECT_EQ(item<QLineEdit>(&dialog, SampleDialog::kName)->text(), "Melody");
    EXPECT_EQ(item<QLineEdit>(&dialog, SampleDialog::kCount)->text(), "4");
    EXPECT_TRUE(item<QCheckBox>(&dialog, SampleDialog::kLoop)->isChecked());
    EXPECT_TRUE(item<QRadioButton>(&dialog, SampleDialog::kSecond)->isChecked());
    EXPECT_EQ(item<QComboBox>(&dialog, SampleDialog::kKind)->currentIndex(), 2);
    EXPECT_EQ(item<QCheckBox>(&dialog, SampleDialog::kName), nullptr);

    item<QLineEdit>(&dialog, SampleDialog::kName)->setText("Bass");
    // Spaces around the digits are accepted, so " 12 " is read as 12.
    item<QLineEdit>(&dialog, SampleDialog::kCount)->setText(" 12 ");
    item<QCheckBox>(&dialog, SampleDialog::kLoop)->setChecked(false);
    item<QRadioButton>(&dialog, SampleDialog::kFirst)->setChecked(true);
    // -1 clears the combo's selection, and kind then comes back as -1.
    item<QComboBox>(&dialog, SampleDialog::kKind)->setCurrentIndex(-1);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.name, "Bass");
    EXPECT_EQ(dialog.count, 12);
    EXPECT_EQ(dialog.loop, 0);
    // Checking kFirst unchecks kSecond through the group, so mode reads 0.
    EXPECT_EQ(dialog.mode, 0);
    EXPECT_EQ(dialog.kind, -1);
    EXPECT_TRUE(prompts.empty());
}

TEST_F(DialogTest, AFailingValidationNamesItsControlAndKeepsTheDialogOpen)
{
    struct Case {
        int id;
        const char* text;
        const char* message;
    };
    // Non-digits, an empty field and a number too large for an int all give the whole-number
    // message. 17 parses but fails range(count, 1, 16), and 11 characters fail maxChars(name, 8).
    const Case cases[] = {
        {SampleDialog::kCount, "12x", "Enter a whole number."},
        {SampleDialog::kCount, "", "Enter a whole number."},
        {SampleDialog::kCount, "99999999999", "Enter a whole number."},
        {SampleDialog::kCount, "17", "Enter a whole number from 1 to 16."},
        {SampleDialog::kName, "A long name", "Enter no more than 8 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        prompts.clear();
        SampleDialog dialog;
        dialog.show();
        // The window must be active for focusWidget to report the edit that the refusal moves the
        // focus to.
        QApplication::setActiveWindow(&dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* edit = item<QLineEdit>(&dialog, c.id);
        edit->setText(c.text);
        dialog.accept();
        // A refusal keeps the dialog open and raises exactly one prompt, captioned with the window
        // title, with the bad text selected in its field.
        EXPECT_TRUE(dialog.isVisible());
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_EQ(prompts[0].text, c.message);
        EXPECT_EQ(prompts[0].caption, "Sample");
        EXPECT_EQ(QApplication::focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), QString(c.text));
    }
}

class CountPage : public PropertyPage {
public:
    int value = 3;
    int applied = 0;
    int resets = 0;

    CountPage()
    {
        auto* edit = new QLineEdit(this);
        setItemId(edit, 7);
        // Only user edits mark the page modified, since Qt does not emit textEdited for setText.
        connect(edit, &QLineEdit::textEdited, this, [this] { setModified(); });
    }
    bool onApply() override
    {
        ++applied;
        return PropertyPage::onApply();
    }
    void onReset() override { ++resets; }

protected:
    void doDataExchange(DataExchange& dx) override
    {
        dx.integer(7, value);
        dx.range(value, 0, 9);
    }
};

TEST_F(DialogTest, SheetAppliesChangedPagesAndKeepsTheUserOnAFailingOne)
{
    PropertySheet sheet("Options");
    auto* first = new CountPage;
    auto* second = new CountPage;
    // A page titles itself with its tab's mnemonic, as the inspector's pages do.
    first->setWindowTitle("&First");
    sheet.addPage(first, "&First");
    sheet.addPage(second, "Second");
    sheet.show();
    // Apply starts disabled until a page is modified. A page is shown only once it becomes active,
    // so the second has not been shown yet.
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    EXPECT_TRUE(first->wasShown());
    EXPECT_FALSE(second->wasShown());

    auto* edit = item<QLineEdit>(first, 7);
    EXPECT_EQ(edit->text(), "3");
    // Backspace removes the loaded 3, and typing 12 puts the value beyond range(value, 0, 9). The
    // typing is what enables Apply.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "12");
    EXPECT_TRUE(sheet.applyButton()->isEnabled());
    // Leaving a page that does not validate keeps the user on it.
    EXPECT_FALSE(sheet.setActivePage(1));
    EXPECT_EQ(sheet.activePage(), first);
    ASSERT_EQ(prompts.size(), 1u);
    // The page's message names it as its tab reads, without the mnemonic's mark.
    EXPECT_EQ(prompts[0].caption, "First");

    // setText does not emit textEdited, so Apply is still enabled only from the earlier typing.
    edit->setText("5");
    EXPECT_TRUE(sheet.setActivePage(1));
    EXPECT_TRUE(second->wasShown());
    // Apply applies every page, the unedited second one too, and then disables Apply again.
    QTest::mouseClick(sheet.applyButton(), Qt::LeftButton);
    EXPECT_EQ(first->value, 5);
    EXPECT_EQ(first->applied, 1);
    EXPECT_EQ(second->applied, 1);
    EXPECT_FALSE(sheet.applyButton()->isEnabled());

    // Rejecting the sheet calls onReset once on each page.
    sheet.reject();
    EXPECT_EQ(first->resets, 1);
    EXPECT_EQ(second->resets, 1);
}

// A tab clicked away from a page that refuses its value: the refusal shows over that page, and
// the next page never shows before it is made ready.
TEST_F(DialogTest, ARefusalShowsOverThePageBeingLeft)
{
    PropertySheet sheet("Options");
    auto* first = new CountPage;
    auto* second = new CountPage;
    sheet.addPage(first, "First");
    sheet.addPage(second, "Second");
    sheet.show();
    item<QLineEdit>(first, 7)->setText("12");
    auto* tabs = sheet.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    std::vector<std::pair<bool, bool>> shownAtRefusal;
    // This hook takes the messages while it lives and records which pages are visible at the
    // moment of the refusal.
    const UserPrompt::ScopedHook watch([&](const UserPrompt::Message&) {
        shownAtRefusal.emplace_back(first->isVisible(), second->isVisible());
        return UserPrompt::Answer::ok;
    });
    // Clicking tab 1 while page 0 holds 12 must be refused with page 0 still in view and page 1
    // never shown.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(shownAtRefusal.size(), 1u);
    EXPECT_EQ(shownAtRefusal[0], std::make_pair(true, false));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(second->wasShown());

    item<QLineEdit>(first, 7)->setText("5");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_EQ(sheet.activePage(), second);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
}

// Apply with a value refused on a page out of view: that page comes into view before the
// refusal shows, with the refused field in the focus. An Apply that every page takes leaves
// the page in view and the focus where they were.
TEST_F(DialogTest, AnApplyRefusedOnAnotherPageShowsThatPageFirst)
{
    PropertySheet sheet("Options");
    auto* first = new CountPage;
    auto* second = new CountPage;
    sheet.addPage(first, "First");
    sheet.addPage(second, "Second");
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    // Visiting the second page and coming back leaves the first active, with the second already
    // shown once.
    ASSERT_TRUE(sheet.setActivePage(1));
    ASSERT_TRUE(sheet.setActivePage(0));
    auto* firstEdit = item<QLineEdit>(first, 7);
    auto* secondEdit = item<QLineEdit>(second, 7);
    firstEdit->setFocus();
    QTest::keyClick(firstEdit, Qt::Key_Backspace);
    QTest::keyClicks(firstEdit, "4");

    // With every value in range, apply succeeds and leaves the active page and the focus where
    // they were.
    ASSERT_TRUE(sheet.apply());
    EXPECT_EQ(first->value, 4);
    EXPECT_EQ(sheet.activePage(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), firstEdit);

    firstEdit->setText("5");
    secondEdit->setText("12");
    std::vector<std::pair<bool, bool>> shownAtRefusal;
    const UserPrompt::ScopedHook watch([&](const UserPrompt::Message&) {
        shownAtRefusal.emplace_back(first->isVisible(), second->isVisible());
        return UserPrompt::Answer::ok;
    });
    // Enter submits the sheet, and the 12 on the second page is refused. The sheet stays open,
    // that page comes into view before the prompt, and the focus lands in its field with the text
    // selected.
    QTest::keyClick(&sheet, Qt::Key_Enter);
    ASSERT_EQ(shownAtRefusal.size(), 1u);
    EXPECT_EQ(shownAtRefusal[0], std::make_pair(false, true));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.activePage(), second);
    EXPECT_EQ(QApplication::focusWidget(), secondEdit);
    EXPECT_EQ(secondEdit->selectedText(), "12");
    EXPECT_EQ(first->value, 5) << "the pages before the refused one were read";
    EXPECT_EQ(first->applied, 1) << "nothing is applied while a page refuses";
}

TEST_F(DialogTest, ModalHooksAnswerForTheUserAndNest)
{
    std::vector<std::string> asked;
    // The outer hooks answer file choices and links, and the inner ones answer dialogs only.
    ModalHooks::Hooks outerHooks;
    outerHooks.chooseFile = [&](const ModalHooks::FileRequest& request) {
        asked.push_back(request.caption);
        return std::optional<std::string>("/tmp/a.wav");
    };
    outerHooks.openUrl = [&](const std::string& address, const std::function<void(bool)>& done) {
        asked.push_back(address);
        done(true);
    };
    ModalHooks::Hooks innerHooks;
    innerHooks.runDialog = [&](QDialog& dialog) {
        asked.push_back(dialog.windowTitle().toStdString());
        return int(QDialog::Rejected);
    };
    {
        const ModalHooks::Scoped outer(outerHooks);
        {
            const ModalHooks::Scoped inner(innerHooks);
            SampleDialog dialog;
            // Inside both scopes the inner hook answers runDialog. chooseFile, which the inner
            // hook leaves unset, falls through to the outer one.
            EXPECT_EQ(ModalHooks::runDialog(dialog), QDialog::Rejected);
            ModalHooks::FileRequest request;
            request.caption = "Open Wave";
            EXPECT_EQ(ModalHooks::chooseFile(request), "/tmp/a.wav");
        }
        std::optional<bool> opened;
        QObject receiver;
        // Once the inner scope has ended, the outer hook answers the link and calls done at once,
        // so opened is set before the next line.
        ModalHooks::openUrl("https://example.org/", &receiver, [&opened](bool answer) { opened = answer; });
        EXPECT_EQ(opened, true);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"Sample", "Open Wave", "https://example.org/"}));
}

TEST_F(DialogTest, MessageBoxesRunThroughTheDialogHook)
{
    // The fixture's hook is taken off so that ask reaches the message boxes installed next; the
    // old hook is put back at the end.
    const UserPrompt::Hook previous = UserPrompt::setHook({});
    ModalHooks::installMessageBoxes();
    std::string shown;
    ModalHooks::Hooks hooks;
    hooks.runDialog = [&](QDialog& dialog) {
        auto* box = static_cast<QMessageBox*>(&dialog);
        shown = box->text().toStdString();
        // Clicking No decides the answer: ask reports no although the hook returns 0.
        box->button(QMessageBox::No)->click();
        return 0;
    };
    {
        const ModalHooks::Scoped scoped(hooks);
        UserPrompt::Message message;
        message.caption = "Quavix";
        message.text = "Save changes?";
        message.buttons = UserPrompt::Buttons::yesNoCancel;
        EXPECT_EQ(UserPrompt::ask(message), UserPrompt::Answer::no);
    }
    EXPECT_EQ(shown, "Save changes?");
    UserPrompt::setHook(previous);
}

}  // namespace
}  // namespace plat::ui
