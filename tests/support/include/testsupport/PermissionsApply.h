#pragma once

// Makes the file permissions bind this thread while the object lives, also for root, who
// otherwise writes into read-only folders: the capabilities that override them are taken out
// of the thread's effective set and put back at the end.

#include <linux/capability.h>

namespace testsupport {

class PermissionsApply {
public:
    PermissionsApply();
    PermissionsApply(const PermissionsApply&) = delete;
    PermissionsApply& operator=(const PermissionsApply&) = delete;
    ~PermissionsApply();

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
};

}  // namespace testsupport
