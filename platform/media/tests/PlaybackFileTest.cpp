// The file that the setting "PlaybackFile" names is made anew at every start of the program:
// only when it is missing or already holds a WAV. Whatever else it names is left as it was,
// the user is told once, and the sound output plays.

#include "platform/core/Profile.h"
#include "platform/core/UserPrompt.h"
#include "platform/media/Backend.h"
#include "platform/media/file/WavFileWriter.h"
#include "platform/media/tests/WavTestFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace plat::media {
namespace {

namespace fs = std::filesystem;
using test::readWav;
using test::TempFolder;

const std::string kText = "Shopping list\n- strings\n- rosin\n";

std::string wavHeader(const char* form)
{
    std::string bytes = std::string("RIFF") + std::string("\x24\0\0\0", 4) + form;
    return bytes + std::string(32, '\0');
}

void put(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What lies at the path before the file is opened, and whether the writer may make it anew.
struct Case {
    const char* what;
    std::function<void(const TempFolder&, const std::string& path)> make;
    bool replaced;
};

std::vector<Case> cases()
{
    return {
        {"nothing", [](const TempFolder&, const std::string&) {}, true},
        {"a WAV", [](const TempFolder&, const std::string& path) { put(path, wavHeader("WAVE") + "sound"); }, true},
        {"a link to a WAV",
         [](const TempFolder& folder, const std::string& path) {
             put(folder.file("real.wav"), wavHeader("WAVE"));
             fs::create_symlink("real.wav", path);
         },
         true},
        {"a text", [](const TempFolder&, const std::string& path) { put(path, kText); }, false},
        {"an empty file", [](const TempFolder&, const std::string& path) { put(path, ""); }, false},
        {"the start of a RIFF", [](const TempFolder&, const std::string& path) { put(path, "RIFF\x24\0"); }, false},
        {"a RIFF MIDI file", [](const TempFolder&, const std::string& path) { put(path, wavHeader("RMID")); }, false},
        {"a link to a text",
         [](const TempFolder& folder, const std::string& path) {
             put(folder.file("notes.txt"), kText);
             fs::create_symlink("notes.txt", path);
         },
         false},
        {"a link to nothing",
         [](const TempFolder&, const std::string& path) { fs::create_symlink("missing.wav", path); }, false},
        {"a folder", [](const TempFolder&, const std::string& path) { fs::create_directory(path); }, false},
        {"a pipe", [](const TempFolder&, const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false},
    };
}

// What the case left in the folder, to compare after the writer was at it.
std::vector<std::string> listing(const TempFolder& folder)
{
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        std::string line = entry.path().filename().string();
        if (entry.is_symlink())
            line += " -> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            line += ": " + contents(entry.path().string());
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(PlaybackFileTest, OnlyAMissingFileOrAWavIsMadeAnew)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.file("out.wav");
        c.make(folder, path);
        // The other end of a pipe stays open, so that nothing waits on it; what reaches it shows.
        const int pipe = fs::is_fifo(path) ? ::open(path.c_str(), O_RDWR | O_NONBLOCK) : -1;
        const std::vector<std::string> before = listing(folder);

        const std::string refusal = WavFileWriter::refusal(path);
        EXPECT_EQ(refusal.empty(), c.replaced) << refusal;
        WavFileWriter writer;
        EXPECT_EQ(writer.open(path, PcmFormat{2, 48000, 16}), c.replaced) << writer.error();
        if (c.replaced) {
            ASSERT_TRUE(writer.write(std::vector<uint8_t>(8, 1)));
            ASSERT_TRUE(writer.close());
            const auto wav = readWav(path);
            ASSERT_TRUE(wav);
            EXPECT_EQ(wav->data, std::vector<uint8_t>(8, 1));
            EXPECT_EQ(fs::is_symlink(path), std::string(c.what) == "a link to a WAV") << "a link stays a link";
            continue;
        }
        EXPECT_FALSE(writer.isOpen());
        EXPECT_NE(writer.error().find(path), std::string::npos) << writer.error();
        EXPECT_EQ(writer.error(), refusal) << "the open and the look before it tell the same";
        EXPECT_EQ(listing(folder), before);
        if (pipe >= 0) {
            char byte = 0;
            EXPECT_EQ(::read(pipe, &byte, 1), -1) << "written into the pipe";
            ::close(pipe);
        }
    }
}

// The program as it starts with the setting naming a file of each kind: a file it may not
// replace is left as it is and named once to the user, and the sound output plays instead of
// it; a WAV is played into.
class PlaybackSettingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Profile::setFolder(m_folder.path());
        Profile::setApplication("PlaybackSettingTest");
        const char* media = std::getenv("QUAVIX_MEDIA");
        m_media = media ? std::optional<std::string>(media) : std::nullopt;
        // The synthesizer is the family that plays through the sound output.
        ::setenv("QUAVIX_MEDIA", "synth", 1);
        m_previous = Backend::install(nullptr);
    }

    void TearDown() override
    {
        // The tests after this one in the same process start without a playback file.
        Profile::instance().removeValue(Backend::kSelectionSection, Backend::kPlaybackFileValue);
        Backend::install(std::move(m_previous));
        if (m_media)
            ::setenv("QUAVIX_MEDIA", m_media->c_str(), 1);
        else
            ::unsetenv("QUAVIX_MEDIA");
    }

    // Whether a sound output of the process's backend plays into path.
    static bool PlaysInto(const std::string& path)
    {
        Backend& backend = Backend::instance();
        for (int i = 0; i < backend.soundOutputCount(); ++i) {
            if (backend.soundOutput(i)->name.find(path) != std::string::npos)
                return true;
        }
        return false;
    }

    TempFolder m_folder;
    std::optional<std::string> m_media;
    std::unique_ptr<Backend> m_previous;
};

TEST_F(PlaybackSettingTest, AFileItMayNotReplaceIsKeptAndSaidOnce)
{
    const std::string text = m_folder.file("notes.txt");
    put(text, kText);
    ASSERT_TRUE(Profile::instance().setString(Backend::kSelectionSection, Backend::kPlaybackFileValue, text));
    std::vector<UserPrompt::Message> said;
    const UserPrompt::ScopedHook hook([&](const UserPrompt::Message& message) {
        said.push_back(message);
        // A message box runs a loop in which the program goes on using the devices.
        Backend::instance();
        return UserPrompt::Answer::ok;
    });

    EXPECT_FALSE(PlaysInto(text));
    EXPECT_FALSE(PlaysInto(text)) << "asked again";
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].text.find("\"" + text + "\" is not a WAV file"), std::string::npos) << said[0].text;
    EXPECT_NE(said[0].text.find("PlaybackFile"), std::string::npos) << said[0].text;
    EXPECT_EQ(said[0].icon, UserPrompt::Icon::warning);
    // The synthesizer is still there to play through the sound output, when the machine has one.
    EXPECT_NE(Backend::instance().provider("synth"), nullptr);
    Backend::install(nullptr);
    EXPECT_EQ(contents(text), kText);
}

TEST_F(PlaybackSettingTest, AMissingFileOrAWavIsPlayedIntoWithoutAWord)
{
    const std::string wav = m_folder.file("earlier.wav");
    put(wav, wavHeader("WAVE") + "an earlier run");
    for (const std::string& path : {m_folder.file("new.wav"), wav}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(Profile::instance().setString(Backend::kSelectionSection, Backend::kPlaybackFileValue, path));
        std::vector<UserPrompt::Message> said;
        const UserPrompt::ScopedHook hook([&](const UserPrompt::Message& message) {
            said.push_back(message);
            return UserPrompt::Answer::ok;
        });
        Backend::install(nullptr);
        EXPECT_TRUE(PlaysInto(path));
        EXPECT_TRUE(said.empty());
    }
}

}  // namespace
}  // namespace plat::media
