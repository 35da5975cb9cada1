#include "app/core/CCommandLineInfo.h"
#include "app/core/CCopyData.h"
#include "app/program/CMainApp.h"
#include "app/tests/InstalledProgramTest.h"
#include "interface/tests/DocumentTestSupport.h"
#include "platform/ui/window/InstanceChannel.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

TEST(CommandLineTest, SplitKeepsQuotedBlanksAndDropsEmptyTokens)
{
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"a.kvd", {"a.kvd"}},
        {"  a.kvd    b.mid ", {"a.kvd", "b.mid"}},
        {"\"/home/u/My Songs/a b.kvd\" /p", {"/home/u/My Songs/a b.kvd", "/p"}},
        {"x\"y z\"w", {"xy zw"}},
        {"\"\"", {""}},
        {"a\tb", {"a", "b"}},
        {"\"unterminated quote", {"unterminated quote"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CCommandLineInfo::Split(c.text), c.tokens) << c.text;
}

TEST(CommandLineTest, JoinQuotesWhatSplitWouldBreak)
{
    const std::vector<std::string> args = {"/home/u/My Songs/a b.kvd", "-p", "plain.mid", ""};
    EXPECT_EQ(CCommandLineInfo::Split(CCommandLineInfo::Join(args)), args);
}

TEST(CommandLineTest, FlagsAndShellCommands)
{
    struct Case {
        std::string text;
        CCommandLineInfo::ShellCommand command;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"", CCommandLineInfo::FileNew, {}},
        {"/p", CCommandLineInfo::FilePrint, {}},
        {"-dde", CCommandLineInfo::FileDDE, {}},
        {"song.kvd", CCommandLineInfo::FileOpen, {"song.kvd"}},
        {"/home/u/song.kvd", CCommandLineInfo::FileOpen, {"/home/u/song.kvd"}},
        {"/p song.kvd", CCommandLineInfo::FilePrint, {"song.kvd"}},
        {"a.kvd \"b c.mid\"", CCommandLineInfo::FileOpen, {"a.kvd", "b c.mid"}},
        {"-unknown a.kvd", CCommandLineInfo::FileOpen, {"a.kvd"}},
    };
    for (const Case& c : cases) {
        CCommandLineInfo info;
        info.Parse(c.text);
        EXPECT_EQ(info.m_nShellCommand, c.command) << c.text;
        EXPECT_EQ(info.m_files, c.files) << c.text;
    }
    CCommandLineInfo printTo;
    printTo.Parse("/pt song.kvd Printer Driver Port");
    EXPECT_EQ(printTo.m_nShellCommand, CCommandLineInfo::FilePrintTo);
    EXPECT_EQ(printTo.m_files, std::vector<std::string>{"song.kvd"});
    EXPECT_EQ(printTo.m_printerName, "Printer");
    EXPECT_EQ(printTo.m_portName, "Port");
}

// A file of its own in the root folder, removed when the object goes.
class RootFile {
public:
    explicit RootFile(const std::filesystem::path& copyOf = {})
    {
        std::string name = "/quavix-command-line-XXXXXX.kvd";
        const int fd = ::mkstemps(name.data(), 4);
        EXPECT_GE(fd, 0) << "the tests run as a user who may write in /";
        if (fd >= 0)
            ::close(fd);
        m_path = name;
        if (!copyOf.empty())
            std::filesystem::copy_file(copyOf, m_path, std::filesystem::copy_options::overwrite_existing);
    }
    ~RootFile()
    {
        std::error_code ignored;
        std::filesystem::remove(m_path, ignored);
    }
    RootFile(const RootFile&) = delete;
    RootFile& operator=(const RootFile&) = delete;

    // "/quavix-command-line-....kvd"
    std::string Path() const { return m_path.string(); }
    // The same without its leading "/": a name relative to the root folder.
    std::string Name() const { return m_path.filename().string(); }

private:
    std::filesystem::path m_path;
};

// A token that names an existing file is a file, whatever it begins with; the other marked
// tokens are flags, and those the program does not know are kept to be told.
TEST(CommandLineTest, ExistingFilesAreFilesAndUnknownFlagsAreKept)
{
    const RootFile root;
    const std::string missing = root.Path() + ".gone";
    struct Case {
        std::string text;
        CCommandLineInfo::ShellCommand command;
        std::vector<std::string> files;
        std::vector<std::string> unknown;
    };
    const Case cases[] = {
        {root.Path(), CCommandLineInfo::FileOpen, {root.Path()}, {}},
        {"/p " + root.Path(), CCommandLineInfo::FilePrint, {root.Path()}, {}},
        {"-PT " + root.Path() + " Printer", CCommandLineInfo::FilePrintTo, {root.Path()}, {}},
        {"/dde", CCommandLineInfo::FileDDE, {}, {}},
        {missing, CCommandLineInfo::FileNew, {}, {missing}},
        {"-unknown a.kvd /x", CCommandLineInfo::FileOpen, {"a.kvd"}, {"-unknown", "/x"}},
        {"/home/u/song.kvd -", CCommandLineInfo::FileOpen, {"/home/u/song.kvd", "-"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCommandLineInfo info;
        info.Parse(c.text);
        EXPECT_EQ(info.m_nShellCommand, c.command);
        EXPECT_EQ(info.m_files, c.files);
        EXPECT_EQ(info.m_unknownFlags, c.unknown);
    }
    EXPECT_FALSE(CCommandLineInfo::IsFlag(root.Path()));
    EXPECT_TRUE(CCommandLineInfo::IsFlag(missing));
}

// The program tells the user of the options it does not know, in its own command line and in
// one another copy hands over, and leaves them out; a line of known options tells nothing.
TEST(CommandLineTest, UnknownOptionsAreTold)
{
    documenttest::PromptLog prompts;
    CMainApp app({"-bogus", "/p"});
    app.ProcessCommandLine(nullptr);
    ASSERT_EQ(prompts.Texts().size(), 1u);
    EXPECT_EQ(prompts.Texts()[0], "Quavix does not know the option \"-bogus\", and no file has that name: it was left out.");
    EXPECT_EQ(prompts.Icons()[0], plat::UserPrompt::Icon::warning);

    app.ProcessCommandLine("/dde -P");
    EXPECT_EQ(prompts.Texts().size(), 1u) << "known options say nothing";

    app.ProcessCommandLine("/quavix-no-such-file.kvd -x");
    ASSERT_EQ(prompts.Texts().size(), 2u);
    EXPECT_EQ(prompts.Texts()[1], "Quavix does not know the options \"/quavix-no-such-file.kvd\", \"-x\", and no files have "
                                  "those names: they were left out.");
}

TEST(CommandLineTest, CopyDataCarriesAnExplicitLengthAndIsChecked)
{
    const std::string record = CCopyData::Encode(CCopyData::kCommandLineTag, "\"a b.kvd\"");
    EXPECT_EQ(record.size(), 8u + 9u);
    EXPECT_EQ(CCopyData::Decode(record, 100), std::optional<std::string>("\"a b.kvd\""));
    EXPECT_EQ(CCopyData::Decode(CCopyData::Encode(100, ""), 100), std::optional<std::string>(""));
    EXPECT_FALSE(CCopyData::Decode(record, 101)) << "another tag";
    EXPECT_FALSE(CCopyData::Decode(record.substr(0, 7), 100)) << "no room for the header";
    EXPECT_FALSE(CCopyData::Decode(record.substr(0, record.size() - 1), 100)) << "shorter than its length";
    EXPECT_FALSE(CCopyData::Decode(record + "x", 100)) << "longer than its length";
}

// The display variables of one test, put back afterwards.
class DisplayEnvironment {
public:
    static constexpr const char* kNames[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"};

    DisplayEnvironment()
    {
        for (const char* name : kNames) {
            if (const char* value = std::getenv(name))
                m_saved[name] = value;
        }
    }
    ~DisplayEnvironment()
    {
        for (const char* name : kNames) {
            if (const auto saved = m_saved.find(name); saved != m_saved.end())
                ::setenv(name, saved->second.c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    // Sets the three variables (nullptr: unset) and gives the key a copy would use.
    static std::string KeyWith(const char* platform, const char* display, const char* wayland)
    {
        const char* values[] = {platform, display, wayland};
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (values[i])
                ::setenv(kNames[i], values[i], 1);
            else
                ::unsetenv(kNames[i]);
        }
        return CMainApp::InstanceKey();
    }

private:
    std::map<std::string, std::string> m_saved;
};

// Copies find each other only on the same display, whatever way it is written; a copy on
// another X server, or under another Wayland compositor, keeps to itself.
TEST(InstanceKeyTest, OneKeyPerUserAndDisplay)
{
    const DisplayEnvironment restore;
    struct Case {
        const char* platform;
        const char* display;
        const char* wayland;
        const char* samePlatform;
        const char* sameDisplay;
        const char* sameWayland;
        bool same;
    };
    const Case cases[] = {
        {nullptr, ":0", nullptr, nullptr, ":0.0", nullptr, true},
        {nullptr, ":0", nullptr, "xcb", "unix:0.1", nullptr, true},
        {nullptr, ":0", nullptr, nullptr, ":1", nullptr, false},
        {nullptr, ":0", nullptr, nullptr, "otherhost:0", nullptr, false},
        {nullptr, ":0", nullptr, nullptr, "localhost:10.0", nullptr, false},
        {nullptr, ":0", "wayland-0", nullptr, ":1", "wayland-0", true},
        {nullptr, ":0", "wayland-0", nullptr, ":0", "wayland-1", false},
        {nullptr, ":0", "wayland-0", "xcb", ":0", "wayland-0", false},
        {"xcb", ":3", "wayland-0", "xcb", ":3.0", nullptr, true},
        {"wayland", nullptr, nullptr, "wayland", nullptr, "wayland-0", true},
    };
    for (const Case& c : cases) {
        const std::string first = DisplayEnvironment::KeyWith(c.platform, c.display, c.wayland);
        const std::string second = DisplayEnvironment::KeyWith(c.samePlatform, c.sameDisplay, c.sameWayland);
        EXPECT_EQ(first == second, c.same) << first << " / " << second;
    }
    EXPECT_NE(DisplayEnvironment::KeyWith("xcb", ":0", nullptr).find(" uid " + std::to_string(::geteuid()) + " "),
              std::string::npos);
}

// The channel of a running copy is found from its own display only.
TEST(InstanceKeyTest, TheRunningCopyIsFoundOnItsDisplayOnly)
{
    const DisplayEnvironment restore;
    plat::ui::InstanceChannel running(DisplayEnvironment::KeyWith("xcb", ":57", nullptr));
    ASSERT_TRUE(running.listen([](const std::string&) { return std::string("1"); }));
    EXPECT_TRUE(plat::ui::InstanceChannel::isRunning(DisplayEnvironment::KeyWith("xcb", ":57.0", nullptr)));
    EXPECT_FALSE(plat::ui::InstanceChannel::isRunning(DisplayEnvironment::KeyWith("xcb", ":58", nullptr)));
    EXPECT_FALSE(plat::ui::InstanceChannel::isRunning(DisplayEnvironment::KeyWith("wayland", ":57", "wayland-9")));
}

}  // namespace

namespace {

// The program as installed, in a virtual display, given files of the root folder. Skipped where
// Xvfb is not installed.
class RootFolderProgramTest : public InstalledProgramTest {
protected:
    void SetUp() override
    {
        InstallAndStartDisplay("/tmp/quavix-rootfile-XXXXXX");
        if (IsSkipped() || HasFatalFailure())
            return;
        m_installed.UseRuntimeHere();
    }

    std::filesystem::path Template() const { return m_installed.Dir() / "prog" / "Templates" / "Piano.kvt"; }
};

// A document in the root folder named on the command line opens; so does one whose name a
// second copy started in the root folder hands over, made absolute there.
TEST_F(RootFolderProgramTest, FilesInTheRootFolderOpen)
{
    const RootFile first(Template());
    const RootFile second(Template());
    ASSERT_TRUE(m_installed.Start(m_program, m_display, {QString::fromStdString(first.Path())}));
    ASSERT_TRUE(InstalledProgram::WaitForOutput(m_program, "CMainApp::OpenFile -- opened " + first.Path(), m_output, 60000))
        << m_output;

    // What a second copy started in "/" with the bare name sends to the running one.
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path("/");
    const std::string handed = CMainApp({second.Name()}).HandOverText();
    std::filesystem::current_path(here);
    EXPECT_EQ(handed, second.Path());
    ASSERT_TRUE(plat::ui::InstanceChannel::send(ProgramKey(), CCopyData::Encode(CCopyData::kCommandLineTag, handed)).has_value());
    EXPECT_TRUE(InstalledProgram::WaitForOutput(m_program, "CMainApp::OpenFile -- opened " + second.Path(), m_output, 60000))
        << m_output;
    EXPECT_EQ(m_output.find("unknown options"), std::string::npos) << m_output;

    m_program.terminate();
    ASSERT_TRUE(m_program.waitForFinished(20000));
    EXPECT_EQ(m_program.exitCode(), 0);
}

}  // namespace
