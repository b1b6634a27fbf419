/*
 * Gives a test a folder of its own that goes away with its contents when the object is destroyed,
 * along with helpers to read files, take a status and list names. The destructor first gives the
 * owner's rights back, since a test may have removed them and the folders could then not be
 * emptied.
 */
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vantrel-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the Xs, so it needs a buffer that it may change.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The owner may enter and empty every folder again; a link's target lies outside and is
    // left as it is.
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    std::error_code stopped;
    // The iterator enters a folder only on increment, after the body has made that folder
    // readable.
    for (fs::recursive_directory_iterator entry(path_, stopped), end; !stopped && entry != end;
         entry.increment(stopped)) {
        if (!entry->is_symlink(ignored)) {
            fs::permissions(entry->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    fs::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& bytes) const {
    fs::create_directories((path_ / name).parent_path());
    // The unnamed stream is closed at the end of the statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(file(name), std::ios::binary) << bytes;
    return file(name);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct stat StatusOf(const std::string& path) {
    struct stat status {};
    // A failure is recorded but does not stop the test; the caller then gets a status of zeros.
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no particular order, so sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace testsupport
