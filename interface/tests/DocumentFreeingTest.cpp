// A closed document's piece is freed on a thread of its own: a process that makes documents one
// after another and ends as the last one closes leaks none of their pieces, and what a closed
// piece took goes back to the system.

#include "interface/document/MCFreeingThreads.h"
#include "interface/tests/DocumentTestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#ifndef QUAVIX_DOCUMENTS_IN_A_ROW
#define QUAVIX_DOCUMENTS_IN_A_ROW "DocumentsInARow"
#endif

namespace {

using documenttest::DocumentTest;

using DocumentFreeingTest = DocumentTest;

// What this process has in memory, in bytes.
size_t Resident()
{
    std::ifstream statm("/proc/self/statm");
    size_t size = 0;
    size_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A tool that makes, fills and closes three documents in a row and ends as the last one goes
// (interface/tools/DocumentsInARow) ends well, every time: no piece is still being freed on a
// thread of its own as the process ends, and under the sanitizers the leak check at its end
// finds nothing of the pieces.
TEST(DocumentFreeingToolTest, AToolEndingAsItsLastDocumentClosesLeaksNoneOfTheirPieces)
{
    for (int run = 0; run < 3; ++run) {
        char pattern[] = "/tmp/quavix-in-a-row-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const std::string folder = pattern;
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUAVIX_MEDIA", "memory");
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QUAVIX_DOCUMENTS_IN_A_ROW, {QString::fromStdString(folder)});
        ASSERT_TRUE(tool.waitForStarted(30000));
        ASSERT_TRUE(tool.waitForFinished(240000));
        const std::string said = tool.readAll().toStdString();
        std::filesystem::remove_all(folder);
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << "run " << run << ": " << said;
        EXPECT_EQ(tool.exitCode(), 0) << "run " << run << ": " << said;
        EXPECT_EQ(said.find("LeakSanitizer"), std::string::npos) << "run " << run << ": " << said;
    }
}

// A piece of some 50,000 notes opened and closed: once it is freed and no other piece followed
// for a while, no more than a quarter of what the process grew by while it was open stays in
// memory.
TEST_F(DocumentFreeingTest, AClosedPieceGivesBackWhatItTook)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps what is freed for its checks";
#endif
    ASSERT_EQ(MCOpusDoc::WaitThreadsFinished(0), 1);
    plat::MessageLoop::current().pump();
    const size_t before = Resident();
    auto doc = std::make_unique<MCOpusDoc>();
    FillPiece(*doc, 16, 3200);
    const size_t open = Resident();
    ASSERT_GT(open, before + (size_t{16} << 20)) << "the piece is too small to tell";
    doc->OnCloseDocument();
    doc.reset();
    // A wait would leave the memory to the next piece: the test looks on as the program does.
    const size_t bound = before + (open - before) / 4;
    size_t closed = Resident();
    const auto giveUp = std::chrono::steady_clock::now() + MCFreeingThreads::kQuiet + std::chrono::seconds(60);
    while (closed >= bound && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        closed = Resident();
    }
    EXPECT_LT(closed, bound) << "before " << (before >> 20) << " MB, open " << (open >> 20) << " MB, closed "
                             << (closed >> 20) << " MB";
}

// What the work leaves goes back once no other work followed for a while: work handed over
// soon after leaves it to the later one, and a wait leaves it out; either way it runs once at
// the most, on the work's own thread.
TEST(DocumentFreeingQuietTest, WhatIsLeftGoesBackOnceNoOtherWorkFollows)
{
    using namespace std::chrono_literals;
    MCFreeingThreads& threads = MCFreeingThreads::Instance();
    ASSERT_TRUE(threads.Wait(60s));
    std::atomic<int> first{0};
    std::atomic<int> second{0};
    std::atomic<bool> onItsOwnThread{true};
    const std::thread::id here = std::this_thread::get_id();
    threads.Run([] {}, [&] { ++first; });
    threads.Run([] {}, [&] {
        ++second;
        onItsOwnThread = std::this_thread::get_id() != here;
    });
    const auto giveUp = std::chrono::steady_clock::now() + MCFreeingThreads::kQuiet + 60s;
    while (second == 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(threads.Wait(60s));
    EXPECT_EQ(first, 0) << "the earlier work gave back what the later one took up";
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(onItsOwnThread);

    std::atomic<int> waited{0};
    threads.Run([] {}, [&] { ++waited; });
    // The wait returns once the work's thread ended.
    ASSERT_TRUE(threads.Wait(60s));
    EXPECT_EQ(waited, 0) << "a wait leaves it out";
}

// A process forked while a closed piece is still being freed (a backup writer, a test's killed
// writer) forks once the piece is freed whole: the child keeps none of the freeing threads, so
// a piece still listed as being freed there would never end, and a lock its thread held would
// stay held for good. The child frees later pieces as any process does.
TEST(DocumentFreeingForkTest, AForkWaitsUntilThePieceBeingFreedIsGone)
{
    using namespace std::chrono_literals;
    MCFreeingThreads& threads = MCFreeingThreads::Instance();
    std::atomic<bool> released{false};
    std::atomic<bool> freed{false};
    threads.Run([&] {
        while (!released)
            std::this_thread::sleep_for(1ms);
        freed = true;
    });
    std::thread releaser([&released] {
        std::this_thread::sleep_for(100ms);
        released = true;
    });
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(120);
        bool well = freed && threads.Wait(0ms);
        std::atomic<bool> later{false};
        threads.Run([&later] { later = true; });
        well = well && threads.Wait(60s) && later;
        ::_exit(well ? 0 : 1);
    }
    releaser.join();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(threads.Wait(60s));
}

}  // namespace
