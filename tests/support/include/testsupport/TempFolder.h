#pragma once

// A folder of its own for one test, removed with everything in it at the end, also what the
// test made read-only.

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class TempFolder {
public:
    TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder();

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    // Makes the folders on the way to the file as well.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::string& path);

// What stat says of the file, which must be there.
struct stat StatusOf(const std::string& path);

// The names of the entries of the folder, sorted.
std::vector<std::string> NamesIn(const std::filesystem::path& folder);

}  // namespace testsupport
