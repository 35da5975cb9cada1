#pragma once

#include "interface/InterfaceExport.h"

#include "platform/core/FileIdentity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What a recovery copy says of itself, in a stream of its own beside the document's "Contents":
// the document it is a copy of (its title, its file and that file's identity as the work last
// loaded or saved it), the process that wrote it (the machine's boot, the process id and the
// time the process started) and when it was written. Only a file that carries one is taken for
// a copy the program wrote; everything the program does with a copy left behind comes from it.
// Anyone can write one, though: it counts only where the program puts its copies (see
// MCRecovery::IsWhereCopiesGo), and names a document only while that document's file is as
// described.
//
// The text is one "key=value" line each after a first line that names it; a value's line ends,
// backslashes and control characters are escaped. Nothing read is trusted: a text that is too
// long, lacks its first line, holds a control character as it is (but a tab), a value that does
// not parse or a NUL is no description.
class INTERFACE_API MCCopyDescription {
public:
    // The stream of the compound file that holds the description.
    static constexpr const char* kStream = "Recovery";
    // The longest description read.
    static constexpr size_t kMaxText = 64 * 1024;

    std::string title;
    // The document's own file; empty for an untitled document.
    std::string original;
    // That file as the work last loaded or saved it; nothing when not known.
    std::optional<plat::FileIdentity> originalIdentity;
    // The writer.
    std::string bootId;
    long pid = 0;
    unsigned long long start = 0;
    // Seconds since 1970.
    int64_t written = 0;

    // A description of a copy this process writes now.
    static MCCopyDescription Now(std::string title, std::string original, std::optional<plat::FileIdentity> identity);
    // The machine's boot, as the system names it; empty when it cannot be read.
    static const std::string& ThisBoot();

    std::string Text() const;
    static std::optional<MCCopyDescription> FromText(std::string_view text);

    enum class Found { described, notDescribed, busy };
    // Reads the description of the file at path into description: notDescribed for anything
    // but a regular compound file that holds one, busy when another holder has the file open
    // for editing so it cannot be read now.
    static Found Read(const std::string& path, MCCopyDescription& description);

    // Whether the document's file is the one described: the same file, unchanged since (its
    // whole identity), or gone. A copy whose file changed, or that names one without saying
    // what it was, is no longer known to be that document's. True for an untitled document.
    bool OriginalIsAsDescribed() const;
    // Whether the writer is still running: the same boot, a live process of that id (one that
    // ended but was not yet reaped is not) that started when the description says.
    bool WriterIsRunning() const;
    // When it was written, in the user's local time, to the second.
    std::string WrittenText() const;
};
