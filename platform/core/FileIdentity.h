#pragma once

#include "platform/core/PlatCoreExport.h"

#include <cstdint>
#include <optional>
#include <string>

namespace plat {

// Which file a name stood for and as what: the file (its device and inode), its size and the
// time it was last written. Another program that writes the file changes its size or time; one
// that replaces it puts another inode under the name.
struct PLATCORE_API FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;

    // The file that path names now, links followed; nothing when there is none.
    static std::optional<FileIdentity> of(const std::string& path);
    // The file an open descriptor holds; nothing when it cannot be examined.
    static std::optional<FileIdentity> ofDescriptor(int descriptor);

    // The same file, unchanged since.
    bool operator==(const FileIdentity& other) const = default;
    // The same file, changed or not.
    bool sameFile(const FileIdentity& other) const { return device == other.device && inode == other.inode; }
};

}  // namespace plat
