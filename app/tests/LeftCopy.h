#pragma once

// What the recovery tests need to leave a copy behind as a program that ended leaves it: the
// id of a process that has ended, and a copy written with its description as auto-save writes
// one.

#include "interface/document/MCCopyDescription.h"
#include "platform/storage/Storage.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The id of a process that ran and has ended, reaped by its parent.
inline long EndedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Writes at path a copy of contents (a document's "Contents") described by text.
inline void WriteCopy(const std::string& path, const std::vector<uint8_t>& contents, const std::string& text)
{
    plat::Storage::write(path, {{"Contents", contents},
                                {MCCopyDescription::kStream,
                                 std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())}});
}
