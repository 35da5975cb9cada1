/*
 * Tests the CD store through its obj_ calls: each test points the store at a source with
 * obj_SetCDSource, loads it, then checks track records, play order and the messages shown. Sources
 * are cue sheets and raw images written into a folder made per process, so no disc is needed. The
 * fixture hooks UserPrompt so each message goes into prompts and gets its default answer, which
 * lets a test check the text instead of waiting on a user. SetUp initializes the store before each
 * test, and TearDown clears the source, terminates the store and deletes the folder.
 */
#include "rack/outside/plinthstore/CdStore.h"
#include "rack/outside/plinthstore/ObjectStore.h"

#include "platform/core/UserPrompt.h"

#include <gtest/gtest.h>

#include <cdio/cdio.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace rack {
namespace {

namespace fs = std::filesystem;

class CdStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes running side by side from sharing image
        // files.
        m_folder = fs::temp_directory_path() / ("cd-store-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
        obj_Initialize();
    }

    void TearDown() override
    {
        // The source is cleared before the store is terminated, so no image chosen by this test
        // stays set for the next one.
        obj_SetCDSource("");
        obj_Terminate();
        fs::remove_all(m_folder);
    }

    // An image of one track of the mode given, a second long.
    std::string image(const std::string& mode)
    {
        // This is 2352 bytes per raw sector times 75 sectors per second, all zero. With its index
        // at 00:00:00 the track starts at sector 0 and lasts 10 tenths.
        std::ofstream(m_folder / "disc.bin", std::ios::binary) << std::string(2352 * 75, '\0');
        std::ofstream(m_folder / "disc.cue") << "FILE \"disc.bin\" BINARY\n  TRACK 01 " << mode
                                             << "\n    INDEX 01 00:00:00\n";
        return (m_folder / "disc.cue").string();
    }

    fs::path m_folder;
    std::vector<std::string> prompts;
    // Declared after prompts, so the hook is destroyed before the vector its lambda fills.
    plat::UserPrompt::ScopedHook m_hook{[this](const plat::UserPrompt::Message& message) {
        prompts.push_back(message.text);
        return plat::UserPrompt::defaultAnswer(message);
    }};
};

TEST_F(CdStoreTest, NoDriveNoDiscOrAnUnreadableDiscIsSaid)
{
    struct Case {
        const char* what;
        std::string source;
        const char* message;
    };
    std::vector<Case> cases = {
        {"a missing image", (m_folder / "missing.cue").string(), "could not be read"},
        {"an image of data only", image("MODE1/2352"), "could not be read"},
    };
    // On a machine without a drive, the default source says so.
    driver_id_t driver = DRIVER_DEVICE;
    // libcdio returns an allocated device name when a drive is found, and it must be freed with
    // cdio_free. The no-drive case is added only when none is found, because otherwise the empty
    // source would reach a real drive.
    if (char* device = cdio_get_default_device_driver(&driver))
        cdio_free(device);
    else
        cases.push_back({"no drive", "", "No CD drive"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the size check counts only this case's messages.
        prompts.clear();
        obj_SetCDSource(c.source);
        EXPECT_EQ(obj_LoadCD(nullptr), 0);
        EXPECT_EQ(obj_GetCDCount(), 0);
        EXPECT_EQ(obj_GetCDPlayCount(), 0);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_NE(prompts[0].find(c.message), std::string::npos) << prompts[0];
        // The deck's quiet first look says nothing.
        prompts.clear();
        obj_InitCD();
        EXPECT_TRUE(prompts.empty());
        // Eject acts on no door; without a drive it says so rather than doing nothing.
        int32_t door = kCdDoorRequest;
        EXPECT_EQ(obj_SetCDDoor(nullptr, &door), 0);
        // Only the empty source is required to prompt again on the door request; for the image
        // cases the prompt count after it is not checked.
        if (c.source.empty()) {
            ASSERT_EQ(prompts.size(), 1u);
            EXPECT_NE(prompts[0].find(c.message), std::string::npos) << prompts[0];
        }
    }
}

TEST_F(CdStoreTest, AnAudioImageGivesItsTrackAndPlayOrder)
{
    obj_SetCDSource(image("AUDIO"));
    EXPECT_EQ(obj_LoadCD(nullptr), 1);
    EXPECT_TRUE(prompts.empty());
    ASSERT_EQ(obj_GetCDPlayCount(), 1);
    // With one track only play position 0 maps to a track; positions past the end and negative
    // ones give -1.
    EXPECT_EQ(obj_Xlate_Index(0), 0);
    EXPECT_EQ(obj_Xlate_Index(1), -1);
    EXPECT_EQ(obj_Xlate_Index(-1), -1);
    EXPECT_EQ(obj_GetCD(0, 0)->lengthTenths, 10);
    EXPECT_EQ(obj_GetCD(0, 1), nullptr);
    // Starting past the track's end plays nothing.
    EXPECT_EQ(obj_PlayCD(nullptr, obj_GetCD(0, 0), 1), 0);
    EXPECT_EQ(obj_StopCD(nullptr, 1, 1), 0);
    int32_t door = kCdDoorRequest;
    EXPECT_EQ(obj_SetCDDoor(nullptr, &door), 0);
    // After emptying, the store holds no tracks and its play object has no order array.
    obj_EmptyCD(0, 0);
    EXPECT_EQ(obj_GetCDCount(), 0);
    EXPECT_EQ(obj_GetCDPlayObject()->order, nullptr);
}

// A cue sheet may leave out a track's index 1: the track is then placed by its index 0, or
// at the disc's start when it is the first, never before the disc; a later track with
// neither leaves its sound to the track before it.
TEST_F(CdStoreTest, ATrackWithoutItsIndexOneIsPlacedOnTheDisc)
{
    struct Track {
        int32_t first;
        int32_t count;
        int32_t tenths;
    };
    // Positions are minutes:seconds:frames at 75 frames a second, so 00:03:00 is sector 225. Take
    // the middle-track case with only an index 0: that index at 00:02:00 puts track 2 at sector
    // 150, so track 1 covers 150 sectors (20 tenths) and track 3 runs from 225 to the end. With no
    // index at all on track 2, its sound stays with track 1 and only two tracks load.
    const struct {
        const char* what;
        const char* cue;
        std::vector<Track> tracks;
    } cases[] = {
        {"no index at all on the first track",
         "  TRACK 01 AUDIO\n  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n",
         {{0, 225, 30}, {225, 75, 10}}},
        {"only an index 0 on the first track",
         "  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n",
         {{0, 225, 30}, {225, 75, 10}}},
        {"no index on a middle track",
         "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n  TRACK 03 AUDIO\n    INDEX 01 00:03:00\n",
         {{0, 225, 30}, {225, 75, 10}}},
        {"only an index 0 on a middle track",
         "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 00 00:02:00\n"
         "  TRACK 03 AUDIO\n    INDEX 01 00:03:00\n",
         {{0, 150, 20}, {150, 75, 10}, {225, 75, 10}}},
        {"every index 1 there",
         "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:03:00\n",
         {{0, 225, 30}, {225, 75, 10}}},
    };
    // Written once for all cases: 300 sectors, four seconds. Only the cue sheet is rewritten for
    // each case.
    std::ofstream(m_folder / "disc.bin", std::ios::binary) << std::string(2352 * 300, '\0');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(m_folder / "disc.cue") << "FILE \"disc.bin\" BINARY\n" << c.cue;
        obj_SetCDSource((m_folder / "disc.cue").string());
        // The load returns the number of tracks placed, which can be fewer than the cue sheet
        // lists.
        ASSERT_EQ(obj_LoadCD(nullptr), int(c.tracks.size()));
        for (size_t i = 0; i < c.tracks.size(); ++i) {
            const CdTrackRecord* track = obj_GetCD(0, int(i));
            ASSERT_NE(track, nullptr);
            EXPECT_EQ(track->firstSector, c.tracks[i].first) << "track " << i + 1;
            EXPECT_EQ(track->sectorCount, c.tracks[i].count) << "track " << i + 1;
            EXPECT_EQ(track->lengthTenths, c.tracks[i].tenths) << "track " << i + 1;
        }
        // Placing a track without its index 1 is expected to show no message.
        EXPECT_TRUE(prompts.empty());
    }
}

}  // namespace
}  // namespace rack
