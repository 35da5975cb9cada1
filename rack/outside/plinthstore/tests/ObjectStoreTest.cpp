/*
 * Tests of the object store: typing files by their content, loading waves and MIDI files, naming
 * and saving recordings, and how a save fails on a full disk. Each test gets its own temporary
 * folder, which is also HOME, so recordings land under its Music folder. Every user prompt is
 * captured and answered with its default, so tests can check what the user was told. SetUp and
 * TearDown wrap each test in obj_Initialize and obj_Terminate.
 */
#include "rack/outside/plinthbase/BaseStrings.h"
#include "rack/outside/plinthstore/FileChooser.h"
#include "rack/outside/plinthstore/MediaFileInfo.h"
#include "rack/outside/plinthstore/ObjectStore.h"
#include "rack/outside/plinthstore/RecordSetupDialog.h"
#include "rack/outside/plinthstore/RiffWriting.h"
#include "rack/outside/plinthstore/tests/StoreTestFiles.h"
#include "rack/plinthart/PlinthProfile.h"
#include "rack/plinthart/tests/RackTestEnvironment.h"

#include "platform/core/UserPrompt.h"
#include "platform/storage/RiffFile.h"
#include "platform/ui/tests/RecordingClass.h"
#include "platform/ui/tests/support/LayoutCheck.h"

#include <QComboBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <sys/mount.h>

namespace rack {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::waveFileBytes;
using test::writeFile;

class ObjectStoreTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "store-test-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of the buffer in place, so pattern holds the created
        // folder's name afterwards; a failed ASSERT in SetUp stops the test before it runs.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        // Recordings go to the music folder of this home.
        m_oldHome = getenv("HOME") ? getenv("HOME") : "";
        setenv("HOME", m_folder.c_str(), 1);
        // Without XDG_CONFIG_HOME, lookups following the XDG base-directory rules fall back to the
        // new HOME.
        unsetenv("XDG_CONFIG_HOME");
        // Called only after HOME is changed, so whatever it reads from the environment already
        // sees the test folder.
        obj_Initialize();
    }

    void TearDown() override
    {
        obj_Terminate();
        // Hooks installed by tests capture their locals by reference, so the hook is reset before
        // those locals are gone.
        FileChooser::setHook({});
        // When no HOME was set before, this sets it to an empty string rather than unsetting it.
        setenv("HOME", m_oldHome.c_str(), 1);
        // The error_code overload reports a failed removal here instead of throwing in TearDown.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::string file(const std::string& name) const { return m_folder + "/" + name; }

    std::string m_folder;
    std::string m_oldHome;
    // Answers every prompt with its default, so no dialog waits for input; prompts is only touched
    // when a prompt arrives, after construction.
    plat::UserPrompt::ScopedHook m_prompts{[this](const plat::UserPrompt::Message& message) {
        prompts.push_back(message.text);
        return plat::UserPrompt::defaultAnswer(message);
    }};
    std::vector<std::string> prompts;
};

TEST_F(ObjectStoreTest, RiffHeadersHaveTheirExactBytes)
{
    plat::riff::RiffFile riff;
    riff.openMemory();
    // The RIFF size counts 36 bytes of form type and headers plus the 8 data bytes.
    ASSERT_EQ(riff_WriteProof(riff, 36 + 8, "WAVE"), 0);
    ASSERT_EQ(riff_WriteFormat(riff, WaveFormat::pcm(22050, 1, 8), 1), 0);
    ASSERT_EQ(riff_WriteHeader(riff, "data", 8), 0);
    const std::vector<uint8_t> bytes = riff.takeMemory();
    // The 44 bytes in front of the samples of a file with 8 data bytes.
    std::vector<uint8_t> expected = waveFileBytes(22050, 1, 8, std::vector<uint8_t>(8, 0));
    // 12 bytes of RIFF header, 24 of format chunk and 8 of data header make the 44.
    expected.resize(44);
    EXPECT_EQ(bytes, expected);
    // 44100 samples over 2 channels are 22050 per channel, one second at 22050 Hz.
    EXPECT_EQ(units_SAMPLES_TO_MS(WaveFormat::pcm(22050, 2, 16), 44100), 1000);
    // 16537 / 11025 is 1.49995 s, and 14 tenths shows the result is truncated, not rounded.
    EXPECT_EQ(units_SAMPLES_TO_TENTHS(WaveFormat::pcm(11025, 1, 8), 16537), 14);
}

TEST_F(ObjectStoreTest, FilesAreTypedByTheirContent)
{
    writeFile(file("a.WAV"), waveFileBytes(44100, 2, 16, {0, 0, 0, 0}));
    writeFile(file("b.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 0, 0, 96});
    writeFile(file("c.rmi"), {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D'});
    // A .wav name with the wrong bytes is not a wave, and the upper-case .WAV above is one:
    // content decides.
    writeFile(file("d.wav"), {'n', 'o', 'p', 'e'});
    EXPECT_EQ(obj_GetType(file("a.WAV")), kObjWave);
    EXPECT_EQ(obj_GetType(file("b.mid")), kObjMidi);
    EXPECT_EQ(obj_GetType(file("c.rmi")), kObjMidi);
    EXPECT_EQ(obj_GetType(file("d.wav")), -1);
    EXPECT_EQ(obj_GetType(file("missing.wav")), -1);
}

TEST_F(ObjectStoreTest, LoadedWavesCarryFormatOffsetAndLengthAndUsersHearOfChanges)
{
    plat::ui::test::RecordingClass deckClass("StoreTestDeck");
    plat::ui::Window* deck = plat::ui::Window::create(deckClass.name(), "", 0, QRect(0, 0, 10, 10), nullptr);
    // From here the deck is recorded as a user of waves and should hear of changes to them.
    obj_RegisterUser(deck, kObjWave);

    writeFile(file("Take One.wav"), waveFileBytes(22050, 2, 16, std::vector<uint8_t>(400, 1)));
    writeFile(file("broken.wav"), {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    EXPECT_EQ(obj_LoadWave(nullptr, file("Take One.wav").c_str()), 0);
    // A RIFF file with no chunks fails with exactly one prompt and adds nothing to the list.
    EXPECT_EQ(obj_LoadWave(nullptr, file("broken.wav").c_str()), -1);
    EXPECT_EQ(prompts.size(), 1u);
    ASSERT_EQ(obj_GetWaveCount(), 1);
    const WaveRecord* wave = obj_GetWave(0, 0);
    EXPECT_EQ(wave->path, file("Take One.wav"));
    EXPECT_EQ(wave->format.samplesPerSec, 22050u);
    EXPECT_EQ(wave->format.channels, 2);
    EXPECT_EQ(wave->dataOffset, 44);
    // 400 data bytes of 16-bit samples are 200 samples, counted over both channels as in the units
    // test.
    EXPECT_EQ(wave->length, 200);
    EXPECT_EQ(wave->fullScale, 32767);
    EXPECT_EQ(obj_MatchName(kObjWave, file("Take One.wav")), 0);
    // A wave outside the Music folder is not an unsaved recording; compare the recording below.
    EXPECT_EQ(obj_GetState(0, wave), 0);

    // Notices to users are posted, so they are only counted after delivery.
    plat::ui::test::deliverPosted();
    EXPECT_EQ(deckClass.of(kSysCommandMessage, deck).size(), 1u);
    const int32_t key = wave->key;
    EXPECT_EQ(obj_EmptyWave(1, key), 0);
    // The key no longer names a wave, so a second empty fails.
    EXPECT_EQ(obj_EmptyWave(1, key), -1);
    obj_UnregisterUser(deck, kObjWave);
    EXPECT_EQ(obj_LoadWave(nullptr, file("Take One.wav").c_str()), 0);
    plat::ui::test::deliverPosted();
    // Exactly one more notice arrives across emptying, unregistering and reloading.
    EXPECT_EQ(deckClass.of(kSysCommandMessage, deck).size(), 2u);
}

TEST_F(ObjectStoreTest, RecordingNamesAreUniqueInTheMusicFolderAndARecordingIsUnsavedUntilSaved)
{
    std::string first;
    std::string second;
    ASSERT_EQ(obj_MakeName(nullptr, 0, first), 0);
    // Each call takes a new number even though nothing has been written under the first name.
    ASSERT_EQ(obj_MakeName(nullptr, 0, second), 0);
    EXPECT_EQ(first, file("Music/Recording 001.wav"));
    EXPECT_EQ(second, file("Music/Recording 002.wav"));
    // An existing file holding the next number is skipped, giving 004.
    writeFile(file("Music/Recording 003.wav"), {});
    std::string third;
    ASSERT_EQ(obj_MakeName(nullptr, 0, third), 0);
    EXPECT_EQ(third, file("Music/Recording 004.wav"));

    const std::vector<uint8_t> bytes = waveFileBytes(11025, 1, 8, std::vector<uint8_t>(10, 128));
    writeFile(first, bytes);
    const int index = obj_LoadWave(nullptr, first.c_str());
    ASSERT_GE(index, 0);
    // A wave loaded from a name made for a recording is state 1, unsaved.
    EXPECT_EQ(obj_GetState(0, obj_GetWave(0, index)), 1);

    // Cancelled: the recording stays where it is, unsaved.
    FileChooser::setHook([](plat::ui::Window*, const FileRequest&) { return std::vector<std::string>{}; });
    // An empty choice means cancelled, which returns 1 and leaves the wave where it is.
    EXPECT_EQ(obj_SaveWave(nullptr, 0, index, 0), 1);
    EXPECT_EQ(obj_GetState(0, obj_GetWave(0, index)), 1);
    // Saved: moved to the user's file and no longer unsaved.
    const std::string target = file("Kept Take");
    FileChooser::setHook([&target](plat::ui::Window*, const FileRequest& request) {
        EXPECT_TRUE(request.save);
        return std::vector<std::string>{target};
    });
    EXPECT_EQ(obj_SaveWave(nullptr, 0, index, 0), 0);
    EXPECT_EQ(obj_GetState(0, obj_GetWave(0, index)), 0);
    // The extension is added to the chosen name, the bytes move unchanged, and the recording's
    // file is gone.
    EXPECT_EQ(obj_GetWave(0, index)->path, target + ".wav");
    EXPECT_EQ(readFile(target + ".wav"), bytes);
    EXPECT_FALSE(fs::exists(first));
    // Nothing more to save.
    EXPECT_EQ(obj_SaveWave(nullptr, 0, index, 0), 0);
}

// A save to a disk that fills up fails whole: nothing is left beside the target, the target
// and a file of the user's named like the copy keep what they held, and the wave stays
// where it was, a recording still to be saved.
TEST_F(ObjectStoreTest, ASaveToAFullDiskLeavesNoPartFileAndLosesNothing)
{
    const std::string disk = file("Small Disk");
    fs::create_directory(disk);
    // Mounting needs privileges that a test run may lack, so the test is skipped rather than
    // failed.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no small disk can be mounted here: " << std::strerror(errno);
    }
    struct Unmount {
        // Detaches the small disk at scope end, also when an ASSERT leaves the test early.
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
        std::string path;
    } unmount{disk};
    const std::string target = disk + "/Kept.wav";
    const std::vector<uint8_t> old = waveFileBytes(11025, 1, 8, std::vector<uint8_t>(16, 1));
    const std::vector<uint8_t> users = {'m', 'i', 'n', 'e'};
    // 200000 data bytes cannot fit on a 64k disk, so the write must fail partway.
    const std::vector<uint8_t> bytes = waveFileBytes(11025, 1, 8, std::vector<uint8_t>(200000, 100));
    FileChooser::setHook([&target](plat::ui::Window*, const FileRequest&) { return std::vector<std::string>{target}; });
    struct Case {
        const char* what;
        bool recording;
    };
    for (const Case& c : {Case{"a recording not yet saved", true}, Case{"a wave saved before", false}}) {
        SCOPED_TRACE(c.what);
        // Both files are set anew each pass, so the second pass checks its own save.
        writeFile(target, old);
        writeFile(target + ".part", users);
        std::string source = file("Saved.wav");
        if (c.recording) {
            // For the recording case the name is replaced by one in the Music folder, making the
            // loaded wave a recording.
            ASSERT_EQ(obj_MakeName(nullptr, 0, source), 0);
        }
        writeFile(source, bytes);
        const int index = obj_LoadWave(nullptr, source.c_str());
        ASSERT_GE(index, 0);
        ASSERT_EQ(obj_GetState(0, obj_GetWave(0, index)), c.recording ? 1 : 0);
        prompts.clear();

        // The last argument of 1 selects the save that leaves the source in place, as the copy
        // test below shows.
        EXPECT_EQ(obj_SaveWave(nullptr, 0, index, 1), -1);
        ASSERT_EQ(prompts.size(), 1u);
        EXPECT_NE(prompts[0].find("could not be saved"), std::string::npos) << prompts[0];
        EXPECT_EQ(readFile(target), old);
        EXPECT_EQ(readFile(target + ".part"), users);
        std::vector<std::string> onDisk;
        for (const auto& entry : fs::directory_iterator(disk))
            onDisk.push_back(entry.path().filename().string());
        std::sort(onDisk.begin(), onDisk.end());
        // Only the two files written before the save remain, so nothing from the failed save is
        // left on the disk.
        EXPECT_EQ(onDisk, (std::vector<std::string>{"Kept.wav", "Kept.wav.part"}));
        EXPECT_EQ(readFile(source), bytes);
        EXPECT_EQ(obj_GetWave(0, index)->path, source);
        EXPECT_EQ(obj_GetState(0, obj_GetWave(0, index)), c.recording ? 1 : 0);
        // Dropping the wave keeps the first pass's wave from still being loaded in the second.
        obj_EmptyWave(0, index);
    }
}

// A save whose copy goes beside the target passes over a file of the user's named like it.
TEST_F(ObjectStoreTest, ASaveByCopyKeepsAFileOfTheUsersNamedLikeItsCopy)
{
    const std::vector<uint8_t> bytes = waveFileBytes(11025, 1, 8, std::vector<uint8_t>(10, 90));
    const std::vector<uint8_t> users = {'m', 'i', 'n', 'e'};
    writeFile(file("Saved.wav"), bytes);
    writeFile(file("Copy.wav.part"), users);
    const int index = obj_LoadWave(nullptr, file("Saved.wav").c_str());
    ASSERT_GE(index, 0);
    FileChooser::setHook([this](plat::ui::Window*, const FileRequest&) { return std::vector<std::string>{file("Copy.wav")}; });
    EXPECT_EQ(obj_SaveWave(nullptr, 0, index, 1), 0);
    EXPECT_EQ(readFile(file("Copy.wav")), bytes);
    EXPECT_EQ(readFile(file("Saved.wav")), bytes);
    EXPECT_EQ(readFile(file("Copy.wav.part")), users);
    // The user's file is passed over, and no second copy name is left behind.
    EXPECT_FALSE(fs::exists(file("Copy.wav.2.part")));
}

TEST_F(ObjectStoreTest, NewWavesTakeTheRecordingSetUp)
{
    {
        // The dialog sits in its own scope, so it is destroyed after accept stores the chosen
        // setup.
        RecordSetupDialog dialog(nullptr);
        EXPECT_TRUE(plat::ui::test::LayoutCheck::fits(dialog));
        test::saveScreenshot(dialog.grab().toImage(), "rack-recording-setup");
        dialog.rateBox()->setCurrentIndex(dialog.rateBox()->findData(22050));
        dialog.bitsBox()->setCurrentIndex(dialog.bitsBox()->findData(8));
        dialog.channelsBox()->setCurrentIndex(dialog.channelsBox()->findData(1));
        dialog.accept();
    }
    const int index = obj_NewWave(nullptr);
    const WaveRecord* wave = obj_GetWave(0, index);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->name, "Untitled Recording");
    EXPECT_EQ(wave->format.samplesPerSec, 22050u);
    EXPECT_EQ(wave->format.bitsPerSample, 8);
    EXPECT_EQ(wave->format.channels, 1);
    // 8-bit samples are unsigned: 127 above the silence level of 128 is full scale.
    EXPECT_EQ(wave->fullScale, 127);
    EXPECT_EQ(wave->silence, 128);
    EXPECT_EQ(wave->length, 0);
    PlinthProfile::setString("Recording", "Rate", "12345");
    // A rate the dialog does not offer falls back to 44100 when the setup is read.
    EXPECT_EQ(obj_GetRecordFormat().samplesPerSec, 44100u);
}

TEST_F(ObjectStoreTest, MidiFilesAreMeasuredThroughTheirTempoChanges)
{
    // 96 ticks per quarter: one quarter at 120 bpm (0.5 s), then 60 bpm for two quarters (2 s).
    std::vector<uint8_t> smf = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
    // The delta 0x81 0x40 is a variable-length number, 1 * 128 + 64 = 192 ticks, so the note off
    // lies at 96 + 192 = 288.
    const std::vector<uint8_t> events = {
        0x00, 0x90, 60, 100,                          // note on
        0x60, 0xFF, 0x51, 3, 0x0F, 0x42, 0x40,         // at 96: tempo 1,000,000 us
        0x81, 0x40, 0x80, 60, 0,                       // at 288: note off
        0x00, 0xFF, 0x2F, 0x00};
    test::putText(smf, "MTrk");
    // The track length is big-endian; only its low byte is set, which holds because the events
    // take fewer than 256 bytes.
    smf.push_back(0);
    smf.push_back(0);
    smf.push_back(0);
    smf.push_back(uint8_t(events.size()));
    smf.insert(smf.end(), events.begin(), events.end());
    writeFile(file("song.mid"), smf);
    // 96 ticks at 120 bpm take 0.5 s and 192 ticks at 60 bpm take 2 s: 2.5 s, 25 tenths.
    EXPECT_EQ(MediaFileInfo::midiLengthTenths(file("song.mid")), std::optional<int32_t>(25));
    const int index = obj_LoadMidi(nullptr, file("song.mid").c_str());
    ASSERT_EQ(index, 0);
    EXPECT_EQ(obj_GetMidi(0, 0)->lengthTenths, 25);
    EXPECT_EQ(obj_MatchName(kObjMidi, file("song.mid")), 0);
    // A header cut off before its format, track count and division fails to load.
    writeFile(file("bad.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6});
    EXPECT_EQ(obj_LoadMidi(nullptr, file("bad.mid").c_str()), -1);
    EXPECT_EQ(obj_EmptyMidi(0, 0), 0);
    EXPECT_EQ(obj_GetMidiCount(), 0);
}

TEST_F(ObjectStoreTest, AFileThatCannotBeOpenedIsReportedAsSuchNotAsTheWrongKind)
{
    // A file listed once and gone since, or a name that is no file, is not said to be damaged.
    fs::create_directory(file("folder.mid"));
    writeFile(file("bad.mid"), {'M', 'T', 'h', 'd', 0, 0, 0, 6});
    writeFile(file("bad.wav"), {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    const std::string cannotOpen = GetString(1403, 1024);
    const std::string notMidi = GetString(1401, 1024);
    const std::string notWave = GetString(1400, 1024);
    const struct {
        const char* name;
        int kind;
        const std::string& message;
    } cases[] = {
        {"gone.mid", kObjMidi, cannotOpen}, {"folder.mid", kObjMidi, cannotOpen}, {"gone.wav", kObjWave, cannotOpen},
        {"bad.mid", kObjMidi, notMidi},     {"bad.wav", kObjWave, notWave},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        const std::string path = file(c.name);
        EXPECT_EQ(c.kind == kObjMidi ? obj_LoadMidi(nullptr, path.c_str()) : obj_LoadWave(nullptr, path.c_str()), -1);
        std::string expected = c.message;
        // Each message holds a %s, which the store fills with the full path of the file.
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(prompts, std::vector<std::string>{expected});
    }
    EXPECT_EQ(obj_GetMidiCount(), 0);
    EXPECT_EQ(obj_GetWaveCount(), 0);
}

}  // namespace
}  // namespace rack
