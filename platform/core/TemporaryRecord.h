#pragma once

#include "platform/core/PlatCoreExport.h"

#include <functional>
#include <string>

namespace plat {

// A note, in a folder of the user's settings folder, of the temporary file a writer is about to
// make: made before the temporary, held by its writer under an exclusive flock while it lives,
// and removed once the temporary is renamed or removed. A writer that ends in the middle
// (killed, or the machine went down) leaves it behind and unheld, so whoever starts next finds
// every temporary such writers left, whatever folder they wrote in, without searching.
//
// A record that cannot be made is no error: the write goes on without one.
class PLATCORE_API TemporaryRecord {
public:
    // Records nothing.
    TemporaryRecord() = default;
    ~TemporaryRecord();
    TemporaryRecord(TemporaryRecord&& other) noexcept;
    TemporaryRecord& operator=(TemporaryRecord&& other) noexcept;
    TemporaryRecord(const TemporaryRecord&) = delete;
    TemporaryRecord& operator=(const TemporaryRecord&) = delete;

    // A new record, held, that names no temporary yet; one that records nothing when it cannot
    // be made.
    static TemporaryRecord make();
    // Names path, the temporary about to be made, in the record.
    void note(const std::string& path);
    bool isRecording() const { return m_fd >= 0; }

    // The folder of the records: "Temporaries" in the user's settings folder.
    static std::string folder();
    // Gives take the path each record that no writer holds names, then removes the record.
    static void takeUnheld(const std::function<void(const std::string& path)>& take);

private:
    void release();

    int m_fd = -1;
    std::string m_path;
};

}  // namespace plat
