/*
 * Gives a test a uniquely named folder below the system's temporary directory, and writes and
 * reads files there in binary so that line ends stay as given. The object owns the folder from
 * constructor to destructor; it cannot be copied, since a second owner would delete the same
 * folder.
 */
#pragma once

// A folder of its own for one test, removed with everything in it at the end.

#include <filesystem>
#include <fstream>
#include <string>

namespace vcl::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vcl-test-XXXXXX").string();
        // mkdtemp replaces the six X in place, so the pattern has to be a writable string.
        path_ = ::mkdtemp(pattern.data());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        // Entries cannot be removed from a folder without write permission, so the owner's rights
        // are restored first. Errors are dropped because cleanup in a destructor must not throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path path_;
};

}  // namespace vcl::test
