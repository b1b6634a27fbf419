/*
 * Carries new file content through a replacement object and turns each std::system_error it raises
 * into EInOutError, so that callers handle one kind of error.
 */
#include "vcl/FileReplacement.h"

#include <system_error>
#include <utility>

#include "ReadOnlyFiles.h"
#include "vcl/Exceptions.h"

namespace vcl {
namespace {

template <class Operation>
auto Raising(Operation operation) {
    try {
        return operation();
    } catch (const std::system_error& error) {
        throw EInOutError::FromErrno(error.code().value());
    }
}

}  // namespace

FileReplacement::FileReplacement(std::string target, std::string temporary)
    : replacement_(
          Raising([&] { return files::Replacement(std::move(target), std::move(temporary)); })) {}

void FileReplacement::Write(std::string_view bytes) {
    Raising([&] { replacement_.write(bytes); });
}

void FileReplacement::Commit() {
    // Checked before the commit can touch the target. A target that does not exist is not
    // read-only and passes.
    if (IsReadOnlyFile(replacement_.target())) {
        throw EInOutError(kAccessDenied);
    }
    Raising([&] { replacement_.commit(); });
}

}  // namespace vcl
