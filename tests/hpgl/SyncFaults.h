#pragma once

// Makes fsync fail for one file or folder, the way a disk that loses a write reports it late.
// The test executable's own fsync stands in for the C library's; every other call goes to the
// system unchanged.

#include <string>

namespace hpgl::test {

class SyncFault {
public:
    // fsync on `path` (a file or a folder, as it is later opened) fails with `error`.
    SyncFault(const std::string& path, int error);
    SyncFault(const SyncFault&) = delete;
    SyncFault& operator=(const SyncFault&) = delete;
    ~SyncFault();
};

}  // namespace hpgl::test
