/*
 * Tests the image helpers and the resource lookups. A key-colour map turns the keyed pixels of a
 * strip into palette colours and transparency, and an image strip cuts the result into frames and
 * state icons. Image and menu lookups follow the current module, fall back to the program, and
 * then fall back to other registered libraries. Resource library names map only to files beside
 * the program. Each test sets up its registrations and module switches as scoped objects inside
 * the test.
 */
#include "platform/ui/tests/UiTestEnvironment.h"

#include "platform/core/Paths.h"
#include "platform/core/Resources.h"
#include "platform/ui/image/ImageStrip.h"
#include "platform/ui/image/KeyColorMap.h"
#include "platform/ui/resource/ImageResources.h"
#include "platform/ui/resource/MenuResources.h"
#include "platform/ui/resource/ResourceLibrary.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace plat::ui {
namespace {

// Each key is a distinct pure colour, and the checks below look for what each one becomes.
constexpr ColorRef kFaceKey = rgb(0, 0, 255), kHighlightKey = rgb(0, 255, 0), kShadowKey = rgb(255, 0, 0),
                   kClearKey = rgb(255, 0, 255);

// Two frames of 4 x 2 logical pixels: face, highlight, shadow and clear keys, then black.
QImage keyedStrip(int scale)
{
    // The physical size is the logical size times the scale, so at scale 2 the image is 16 x 4
    // pixels. painter.scale lets the loop draw in logical units.
    QImage image(8 * scale, 2 * scale, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.scale(scale, scale);
    const ColorRef keys[] = {kFaceKey, kHighlightKey, kShadowKey, kClearKey};
    for (int x = 0; x < 4; ++x) {
        painter.fillRect(QRect(x, 0, 1, 2), toQColor(keys[x]));
        painter.fillRect(QRect(4 + x, 0, 1, 2), Qt::black);
    }
    // Painting ends before the image's ratio is changed and the image is returned.
    painter.end();
    // With the ratio set, the image is 8 x 2 logical pixels at every scale, and the checks below
    // expect the map and the strip to keep that ratio.
    image.setDevicePixelRatio(scale);
    return image;
}

TEST(KeyColorMapTest, KeysBecomeTheButtonColoursAndTheClearKeyAlpha)
{
    QPalette palette;
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    palette.setColor(QPalette::Light, QColor(200, 210, 220));
    palette.setColor(QPalette::Dark, QColor(60, 70, 80));
    // Judging by the expectations, the face key becomes Button, the highlight key becomes Light
    // and the shadow key becomes Dark.
    KeyColorMap map = KeyColorMap::buttonColors(palette, kFaceKey, kHighlightKey, kShadowKey);
    map.setTransparent(kClearKey);
    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const QImage result = map.apply(keyedStrip(scale));
        EXPECT_EQ(result.devicePixelRatio(), scale);
        EXPECT_EQ(result.pixel(0, 0), QColor(10, 20, 30).rgb());
        // Pixel coordinates are physical: at scale 2, logical column 1, row 1 is pixel (2, 2).
        EXPECT_EQ(result.pixel(1 * scale, scale), QColor(200, 210, 220).rgb());
        // 3 * scale - 1 is the last physical column of logical column 2, the shadow key (5 at
        // scale 2), so the check sits on the edge next to the clear key.
        EXPECT_EQ(result.pixel(3 * scale - 1, 0), QColor(60, 70, 80).rgb());
        // Only the clear key's alpha is checked.
        EXPECT_EQ(qAlpha(result.pixel(3 * scale, 0)), 0);
        // The first pixel of the second frame is not a key and stays black.
        EXPECT_EQ(result.pixel(4 * scale, 0), qRgb(0, 0, 0));

        const ImageStrip strip(result, 2);
        // The frame size is logical: 8 logical pixels split into 2 frames gives 4 x 2 at either
        // scale.
        EXPECT_EQ(strip.frameSize(), QSize(4, 2));
        EXPECT_EQ(strip.frame(1).pixel(0, 0), qRgb(0, 0, 0));
        EXPECT_EQ(strip.frame(1).devicePixelRatio(), scale);
        // A frame index past the last frame gives a null image.
        EXPECT_TRUE(strip.frame(2).isNull());
    }

    // A key unset is left as drawn; a colour table changes in its table.
    const KeyColorMap faceOnly = KeyColorMap::buttonColors(palette, kFaceKey, std::nullopt, std::nullopt);
    // For an indexed image, the map is expected to keep Format_Indexed8 and rewrite the colour
    // table, leaving the pixel indices as they are.
    QImage indexed(2, 1, QImage::Format_Indexed8);
    indexed.setColorTable({toQColor(kFaceKey).rgb(), toQColor(kShadowKey).rgb()});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    const QImage mapped = faceOnly.apply(indexed);
    EXPECT_EQ(mapped.format(), QImage::Format_Indexed8);
    EXPECT_EQ(mapped.color(0), QColor(10, 20, 30).rgb());
    // faceOnly sets no shadow key, so this table entry is unchanged.
    EXPECT_EQ(mapped.color(1), toQColor(kShadowKey).rgb());
}

TEST(ImageStripTest, StateIconsUseTheFramesForTheirModes)
{
    QImage image(6, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    // Each temporary painter ends with its statement, so the image never has two painters at once.
    QPainter(&image).fillRect(QRect(2, 0, 2, 2), Qt::green);
    QPainter(&image).fillRect(QRect(4, 0, 2, 2), Qt::blue);
    // Three 2 x 2 frames: red, green, blue. Frame 0 is for Normal/Off, frame 1 for Normal/On and
    // frame 2 for Disabled/Off.
    const QIcon icon = ImageStrip(image, 3).stateIcon(0, 1, 2);
    EXPECT_EQ(icon.pixmap(QSize(2, 2), QIcon::Normal, QIcon::Off).toImage().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(icon.pixmap(QSize(2, 2), QIcon::Normal, QIcon::On).toImage().pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(icon.pixmap(QSize(2, 2), QIcon::Disabled, QIcon::Off).toImage().pixel(0, 0), qRgb(0, 0, 255));
}

TEST(ResourceModulesTest, ImagesAndMenusFollowTheCurrentModuleAndFallBackToTheProgram)
{
    // Gives an image factory that takes a scale and paints 3 x 3 logical pixels at that scale.
    const auto painted = [](QColor colour) {
        return [colour](int scale) {
            QImage image(3 * scale, 3 * scale, QImage::Format_RGB32);
            image.fill(colour);
            return image;
        };
    };
    // imageName(200) makes the entry's name from a number, so that find(200) can reach it.
    const ImageResources::Entry program[] = {{"KNOB", painted(Qt::red)}, {ImageResources::imageName(200), painted(Qt::gray)}};
    // These names differ in case from the program's; the lookups with "Knob", "KNOB" and
    // "OnlyHere" show that lookups ignore case.
    const ImageResources::Entry library[] = {{"knob", painted(Qt::blue)}, {"ONLYHERE", painted(Qt::green)}};
    const ImageResources::Registration programImages(Resources::programModule(), program);
    const ImageResources::Registration libraryImages("Knobset", library);
    // Menu 11610 holds item 1, then a separator (id 0, no text), then a "&Format" popup containing
    // item 2.
    const MenuResources::Menu programMenus[] = {{11610, {{1, "&Number", {}}, {0, "", {}}, {0, "&Format", {{2, "&Sharps", {}}}}}}};
    const MenuResources::Registration menus(Resources::programModule(), programMenus);

    // The scale is passed to the factory, giving 6 x 6 pixels, and the image is expected to report
    // a ratio of 2.
    const auto knob = ImageResources::find("Knob", 2);
    ASSERT_TRUE(knob);
    EXPECT_EQ(knob->size(), QSize(6, 6));
    EXPECT_EQ(knob->devicePixelRatio(), 2);
    EXPECT_EQ(knob->pixel(0, 0), qRgb(255, 0, 0));
    {
        // Makes "Knobset" the current module for this block only; the check after the block shows
        // the program's red again.
        const Resources::ModuleSwitch toLibrary("Knobset");
        EXPECT_EQ(ImageResources::find("KNOB")->pixel(0, 0), qRgb(0, 0, 255));
        // What the library lacks comes from the program.
        EXPECT_TRUE(ImageResources::find(200));
        const auto menu = MenuResources::find(11610);
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->entries[1].isSeparator());
        EXPECT_TRUE(menu->entries[2].isPopup());
        EXPECT_EQ(menu->entries[2].entries[0].id, 2u);
    }
    EXPECT_EQ(ImageResources::find("KNOB")->pixel(0, 0), qRgb(255, 0, 0));
    // What neither the current module nor the program has comes from the libraries' chain.
    EXPECT_EQ(ImageResources::find("OnlyHere")->pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_FALSE(ImageResources::find("MISSING"));
    // A scale of 0 finds nothing, even for a registered name.
    EXPECT_FALSE(ImageResources::find("KNOB", 0));
    EXPECT_FALSE(MenuResources::find(11611));
}

TEST(ResourceLibraryTest, NamesBecomeFilesAndModules)
{
    // moduleOf drops the folder (with either slash), the "lib" prefix and ".so".
    EXPECT_EQ(ResourceLibrary::moduleOf("/opt/quavix/libKnobset.so"), "Knobset");
    EXPECT_EQ(ResourceLibrary::moduleOf("PlugIns\\Backdrape.so"), "Backdrape");
    // A module is a library beside the program, named without a path; nothing else is left
    // to the system's search or looked for anywhere else.
    const std::string folder = paths::programFolder();
    // For example, "platui" becomes the program folder plus "/libplatui.so".
    EXPECT_EQ(ResourceLibrary::fileFor("platui"), folder + "/libplatui.so");
    // Refused: names with a folder or an extension, names already carrying "lib" or ".so", empty
    // names or names with spaces, unknown names, and the short names of system libraries.
    for (const char* refused : {"NoSuchModule", "PlugIns\\Backdrape", "PlugIns/Backdrape.bin", "../bin/platui",
                                "/usr/lib/libc.so", "platui.so", "libplatui.so", "", " platui", "plat ui",
                                "c", "m", "dl"})
        EXPECT_FALSE(ResourceLibrary::fileFor(refused)) << refused;
    // A name of 65 characters is refused.
    EXPECT_FALSE(ResourceLibrary::fileFor(std::string(65, 'a')));

    ResourceLibrary missing;
    const std::string before = Resources::currentModule();
    // A failed load sets an error text and leaves the current module as it was.
    EXPECT_FALSE(missing.load("NoSuchModule"));
    EXPECT_FALSE(missing.error().empty());
    EXPECT_EQ(Resources::currentModule(), before);

    // Our own library holds no resources, but loads and switches the module and back.
    ResourceLibrary platui;
    // Loading makes the library's module current and remembers the one before; release switches
    // back to it.
    ASSERT_TRUE(platui.load("platui")) << platui.error();
    EXPECT_EQ(Resources::currentModule(), "platui");
    EXPECT_EQ(platui.previousModule(), before);
    platui.release();
    EXPECT_EQ(Resources::currentModule(), before);
}

}  // namespace
}  // namespace plat::ui
