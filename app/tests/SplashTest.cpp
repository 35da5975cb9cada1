#include "app/core/AppImages.h"
#include "app/core/AppStrings.h"
#include "app/frame/CSplashWnd.h"
#include "app/program/CMainApp.h"
#include "app/tests/AppTestSupport.h"
#include "interface/controls/MCMarquee.h"
#include "notabase/plugins/CPlugin.h"
#include "platform/core/UserPrompt.h"
#include "platform/ui/dialog/ModalHooks.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPainter>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class SplashTest : public ::testing::Test {
protected:
    void TearDown() override { CSplashWnd::Destroy(); }
};

TEST_F(SplashTest, MessagesInOrderAndAClickHidesIt)
{
    CSplashWnd* splash = CSplashWnd::Create();
    EXPECT_EQ(splash->size(), QSize(530, 460)) << "the picture's size";
    std::vector<std::string> shown;
    for (unsigned id : {AppStrings::loadingResources, AppStrings::loadingApplication, AppStrings::loadingComponents,
                        AppStrings::loadingPlugins, AppStrings::oneMoment}) {
        splash->SetMessage(id);
        shown.push_back(splash->Message());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Loading Resources...", "Loading Application...",
                                               "Loading Components...", "Loading Plugins...",
                                               "One moment please..."}));
    splash->SetMessage(AppStrings::loadingPlugins);
    apptest::saveScreenshot(*splash, "splash.png");
    const QImage image = splash->grab().toImage();
    // The message is drawn in its colour in the strip at the bottom.
    bool lettered = false;
    const qreal ratio = image.devicePixelRatio();
    for (int x = 10; x < 200 && !lettered; ++x)
        for (int y = 436; y < 452 && !lettered; ++y)
            lettered = QColor(image.pixel(QPoint(x, y) * ratio)).green() > 200 &&
                       QColor(image.pixel(QPoint(x, y) * ratio)).red() < 120;
    EXPECT_TRUE(lettered);

    QTest::mouseClick(splash, Qt::LeftButton);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_EQ(splash->Message(), "");
    splash->SetMessage(AppStrings::oneMoment);
    EXPECT_FALSE(splash->isVisible()) << "later messages do not show it again";
}

TEST_F(SplashTest, AboutScrollsTheCreditsAndAKeyHidesIt)
{
    CSplashWnd* splash = CSplashWnd::Create();
    splash->ShowCredits(AppStrings::credits);
    EXPECT_TRUE(splash->Marquee()->isVisible());
    EXPECT_TRUE(splash->Marquee()->IsScrolling());
    EXPECT_EQ(splash->Marquee()->GetText(), AppStrings::text(AppStrings::credits));
    for (int i = 0; i < 60; ++i)
        splash->Marquee()->OnScrollMarquee();
    apptest::saveScreenshot(*splash, "splash-about.png");

    // The version stands whole beside the credits, whatever they scroll: the credits start
    // after its last letter, and that letter is drawn.
    EXPECT_EQ(splash->CreditsTitle(), "Quavix 6.06");
    const QRect title = splash->CreditsTitleRect();
    ASSERT_FALSE(title.isEmpty());
    EXPECT_GT(splash->Marquee()->geometry().left(), title.right());
    EXPECT_LE(title.right(), CSplashWnd::kMessageRect.right());
    const QImage about = splash->grab().toImage();
    const auto letteredColumns = [&about](int from, int to) {
        int columns = 0;
        const qreal ratio = about.devicePixelRatio();
        for (int x = from; x <= to; ++x) {
            bool lettered = false;
            for (int y = CSplashWnd::kCreditsTop; y < CSplashWnd::kCreditsTop + CSplashWnd::kCreditsHeight; ++y) {
                const QColor colour(about.pixel(QPoint(x, y) * ratio));
                lettered = lettered || (colour.green() > 150 && colour.blue() > 150 && colour.red() < 120);
            }
            columns += lettered ? 1 : 0;
        }
        return columns;
    };
    EXPECT_GT(letteredColumns(title.left(), title.left() + 8), 0) << "the first letter";
    EXPECT_GT(letteredColumns(title.right() - 5, title.right()), 0) << "the last digit";
    // Scrolling on leaves it as it was.
    const auto shown = [splash, title] {
        const QImage image = splash->grab().toImage();
        return image.copy(QRect(title.topLeft() * image.devicePixelRatio(), title.size() * image.devicePixelRatio()));
    };
    const QImage before = shown();
    for (int i = 0; i < 200; ++i)
        splash->Marquee()->OnScrollMarquee();
    EXPECT_EQ(shown(), before);
    QTest::keyClick(splash, Qt::Key_Escape);
    EXPECT_FALSE(splash->isVisible());
    EXPECT_FALSE(splash->Marquee()->IsScrolling());
    EXPECT_EQ(CSplashWnd::Create(), splash) << "one window, shown again";
    EXPECT_TRUE(splash->isVisible());
}

// The About box takes the keyboard, also when it is still on screen behind the window the
// user went on in: the key pressed next reaches it and hides it, so it can be closed without
// the mouse.
TEST_F(SplashTest, AboutTakesTheKeyboardSoAKeyPressHidesIt)
{
    CSplashWnd* splash = CSplashWnd::Create();
    splash->ShowCredits(AppStrings::credits);
    QWidget frame;
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    CSplashWnd::Create()->ShowCredits(AppStrings::credits);
    ASSERT_TRUE(QTest::qWaitForWindowActive(splash));
    QWidget* keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(keyboard, nullptr);
    QTest::keyClick(keyboard, Qt::Key_Escape);
    EXPECT_FALSE(splash->isVisible());
}

// The subtitle under the name has room of its own: neither a note, a stem nor a staff line
// of the picture, nor the name's letters, run through it, at any resolution.
TEST(SplashPictureTest, NothingOfThePictureCrossesTheSubtitle)
{
    const QRect box = AppImages::SplashSubtitleBox().adjusted(-4, -4, 4, 4);
    ASSERT_FALSE(box.isEmpty());
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        QImage art(530 * scale, 460 * scale, QImage::Format_RGB32);
        art.setDevicePixelRatio(scale);
        {
            QPainter painter(&art);
            painter.setRenderHint(QPainter::Antialiasing);
            AppImages::PaintSplashArt(painter);
        }
        // Sky and glow stay dark there; the notes are near white, the staff lines light blue.
        int brightest = 0;
        for (int y = box.top() * scale; y <= box.bottom() * scale; ++y)
            for (int x = std::max(0, box.left() * scale); x <= std::min(art.width() - 1, box.right() * scale); ++x)
                brightest = std::max(brightest, QColor(art.pixel(x, y)).red());
        EXPECT_LT(brightest, 100) << "something is drawn behind the subtitle";
        // And the art is still there, below it.
        int notes = 0;
        for (int y = box.bottom() * scale; y < 420 * scale; ++y)
            for (int x = 0; x < art.width(); ++x)
                notes += QColor(art.pixel(x, y)).red() > 200 ? 1 : 0;
        EXPECT_GT(notes, 100 * scale * scale);

        // The name, alone on black, leaves the subtitle's room black.
        QImage name(530 * scale, 460 * scale, QImage::Format_RGB32);
        name.setDevicePixelRatio(scale);
        name.fill(Qt::black);
        {
            QPainter painter(&name);
            painter.setRenderHint(QPainter::Antialiasing);
            AppImages::PaintSplashTitle(painter);
        }
        int inked = 0;
        for (int y = box.top() * scale; y <= box.bottom() * scale; ++y)
            for (int x = std::max(0, box.left() * scale); x <= std::min(name.width() - 1, box.right() * scale); ++x)
                inked += QColor(name.pixel(x, y)).red() > 40 ? 1 : 0;
        EXPECT_EQ(inked, 0) << "the name runs into the subtitle";
    }
}

// A message at start-up (here a plug-in folder with no plug-in in it) shows with the splash out
// of its way: the splash stays above every window, and a box under it looked like a program
// hung on "Loading Plugins...".
TEST_F(SplashTest, AMessageAtStartUpHidesTheSplashFirst)
{
    char folder[] = "/tmp/quavix-splash-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const plat::UserPrompt::Hook previous = plat::UserPrompt::setHook({});
    CMainApp::InstallMessageBoxes();
    struct Shown {
        std::string text;
        bool splashVisible;
    };
    std::vector<Shown> shown;
    plat::ui::ModalHooks::Hooks hooks;
    hooks.runDialog = [&shown](QDialog& dialog) {
        const auto* box = qobject_cast<QMessageBox*>(&dialog);
        shown.push_back({box ? box->text().toStdString() : std::string(), CSplashWnd::Instance()->isVisible()});
        return int(QDialog::Rejected);
    };
    {
        const plat::ui::ModalHooks::Scoped scoped(hooks);
        CSplashWnd::Create()->SetMessage(AppStrings::loadingPlugins);
        ASSERT_TRUE(CSplashWnd::Instance()->isVisible());
        EXPECT_EQ(CPlugin::Initialize(folder), 0);
    }
    plat::UserPrompt::setHook(previous);
    std::filesystem::remove_all(folder);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "No plugins were found!");
    EXPECT_FALSE(shown[0].splashVisible);
}

}  // namespace
