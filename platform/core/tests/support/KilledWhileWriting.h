#pragma once

// Runs a write in a child process that the system kills in the middle of it: the tests of
// what a writer that never ended leaves behind.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs write in a child process that the system kills (SIGXFSZ) once it writes past limit bytes
// into any one file, with no core dump; fails the test when the child ended any other way.
inline void killedWhileWriting(const std::function<void()>& write, rlim_t limit)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit core{0, 0};
        ::setrlimit(RLIMIT_CORE, &core);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        write();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer ended before the kill";
}
