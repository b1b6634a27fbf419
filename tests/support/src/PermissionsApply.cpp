/*
 * Saves the thread's capabilities, then clears three bits in the effective set alone. The
 * permitted set stays as it was, and that is what allows the destructor to raise them again.
 */
#include "testsupport/PermissionsApply.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

PermissionsApply::PermissionsApply() {
    // Process 0 means the calling thread; version 3 passes the bits in two structs.
    header_ = {_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &header_, saved_) != 0) {
        throw std::runtime_error("cannot read the thread's capabilities");
    }
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    if (::syscall(SYS_capset, &header_, reduced) != 0) {
        throw std::runtime_error("cannot drop the capabilities that override permissions");
    }
}

PermissionsApply::~PermissionsApply() {
    ::syscall(SYS_capset, &header_, saved_);
}

}  // namespace testsupport
