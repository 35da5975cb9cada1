#pragma once

#include "platform/core/PlatCoreExport.h"

#include "platform/core/FileIdentity.h"
#include "platform/core/TemporaryRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace plat {

// A new file that takes the place of the one a path names only once it is whole: it is written
// into a temporary file beside the target, put on the disk and renamed over it. Until then the
// target is untouched; a temporary that goes without having replaced anything is removed.
//
// The target is the file at the end of the path's chain of symbolic links, so a save through
// links replaces that file and leaves every link as it was.
//
// A temporary is named ".quavix-<16 hex digits>-<6 characters>", the digits a hash of the
// target's name: the name is as long whatever the target's is, so every name a folder takes can
// be replaced, and the hash tells which target a temporary was made for. Its writer holds it
// under an exclusive flock from its making until it has replaced the target. A temporary that
// nobody holds was left by a writer that ended in the middle (killed, or the machine went
// down): removeStale() removes those, and leaves alone the one another process is writing.
// Each temporary is noted in a record in the user's settings folder before it is made (see
// TemporaryRecord), so removeStaleRecorded() finds those left anywhere.
//
// Failures throw std::system_error with the system's error number.
class PLATCORE_API ReplacingFile {
public:
    // Makes the temporary beside the file path stands for, once the stale temporaries of that
    // file are gone. A file that is there and that the user may not write is refused with
    // EACCES, though the folder would let a rename replace it.
    explicit ReplacingFile(const std::string& path);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // The file to be replaced, links followed.
    const std::string& target() const { return m_target; }
    const std::string& temporaryPath() const { return m_temporary; }

    void writeAt(uint64_t offset, const void* data, size_t size);
    // Puts the whole file on the disk and renames it over the target; what the target is then.
    std::optional<FileIdentity> commit();

    // The file at the end of path's chain of symbolic links (path itself when it is no link),
    // whether or not that file is there yet. Throws std::system_error (ELOOP) for a chain that
    // does not end.
    static std::string finalTarget(const std::string& path);
    // What the path of every temporary made for the file at path begins with.
    static std::string temporaryPrefix(const std::string& path);
    // Removes the temporaries of the file at path that no writer holds any more.
    static void removeStale(const std::string& path);
    // Removes every temporary in the folder that no writer holds any more, whatever file it
    // was made for: a save to a new name that never ended left one named for a file that
    // never came to be. Names that only look like a temporary's stay.
    static void removeStaleIn(const std::string& folder);
    // The same in the folder of the file at the end of path's chain of links.
    static void removeStaleBeside(const std::string& path);
    // Removes the temporaries that the records of writers which ended name, wherever they lie,
    // when no writer holds them, and those records.
    static void removeStaleRecorded();
    // Replaces the file at path with a copy of the file at source, with source's permissions:
    // the whole copy or, when the copy fails or is cut short, the file that was there.
    static std::optional<FileIdentity> copy(const std::string& source, const std::string& path);

private:
    // Removes the entries of the folder whose names isTemporary takes that are regular files
    // no writer holds.
    static void removeUnheld(const std::string& folder, const std::function<bool(const std::string& name)>& isTemporary);
    // Removes the entry name of the folder when it is a regular file no writer holds.
    static void removeIfUnheld(int folder, const std::string& folderPath, const char* name);

    std::string m_target;
    std::string m_folder;
    std::string m_temporary;
    TemporaryRecord m_record;
    int m_fd = -1;
    bool m_replaced = false;
};

}  // namespace plat
