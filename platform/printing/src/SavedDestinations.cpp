/*
 * Reads the destinations and options saved in the lpoptions files, and provides the file access
 * for rewriting them. readSavedDestinations runs the server's file and then the user's through the
 * same parser into one list, so their order decides which value of an option wins. readWhole and
 * replaceWhole handle plain text without parsing it and report failures as system error numbers.
 */
#include "SavedDestinations.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "caseatoz/CaseAtoZ.h"
#include "files/Replacement.h"

namespace printing {
namespace {

std::string serverFile() {
    const char* root = std::getenv("CUPS_SERVERROOT");
    return std::string(root != nullptr ? root : "/etc/cups") + "/lpoptions";
}

std::optional<std::string> home() {
    if (const char* home = std::getenv("HOME")) {
        return home;
    }
    if (const passwd* user = ::getpwuid(::getuid())) {
        // Returning a string copies the path out of getpwuid's static storage, which a later call
        // may overwrite.
        return user->pw_dir;
    }
    return std::nullopt;
}

bool blank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One "Dest" or "Default" line's value: the name, an instance after "/", then the options.
void addLine(char* value, SavedDestinations& saved, std::optional<std::string>& firstDefault,
             bool isDefault) {
    char* name = value;
    char* at = value;
    // The line is split in place: "office/draft media=A4" gives the name "office", the instance
    // "draft" and the options "media=A4". Without a slash, `instance` stays null, which stands for
    // the printer itself.
    while (*at != '\0' && !blank(*at) && *at != '/') {
        ++at;
    }
    char* instance = nullptr;
    if (*at == '/') {
        *at++ = '\0';
        instance = at;
        while (*at != '\0' && !blank(*at)) {
            ++at;
        }
    }
    if (*at != '\0') {
        *at++ = '\0';
    }
    if (isDefault && !firstDefault) {
        firstDefault = instance != nullptr ? std::string(name) + "/" + instance : name;
    }
    DestinationList& list = saved.list;
    // An entry that exists already is kept, and parsing replaces only the options this line names.
    // If the server's file has "office media=A4 sides=one-sided" and the user's "office
    // media=Letter", the result is media=Letter with sides=one-sided.
    list.count = cupsAddDest(name, instance, list.count, &list.dests);
    if (cups_dest_t* dest = cupsGetDest(name, instance, list.count, list.dests)) {
        dest->num_options = cupsParseOptions(at, dest->num_options, &dest->options);
    }
}

// The file's first "Default" line, when it has one.
std::optional<std::string> readFile(const std::string& path, SavedDestinations& saved) {
    std::optional<std::string> firstDefault;
    cups_file_t* file = cupsFileOpen(path.c_str(), "r");
    if (file == nullptr) {
        return firstDefault;
    }
    char line[8192];
    char* value = nullptr;
    int number = 0;
    while (cupsFileGetConf(file, line, sizeof line, &value, &number) != nullptr) {
        const bool isDefault = caseatoz::equal(line, "Default");
        // A keyword with nothing after it leaves `value` null, which addLine would read through.
        if ((isDefault || caseatoz::equal(line, "Dest")) && value != nullptr) {
            addLine(value, saved, firstDefault, isDefault);
        }
    }
    cupsFileClose(file);
    return firstDefault;
}

}  // namespace

SavedDestinations readSavedDestinations() {
    SavedDestinations saved;
    const std::optional<std::string> serverDefault = readFile(serverFile(), saved);
    std::optional<std::string> userDefault;
    if (auto folder = home()) {
        userDefault = readFile(*folder + "/.cups/lpoptions", saved);
    }
    saved.defaultName = userDefault ? userDefault : serverDefault;
    return saved;
}

std::string userSavedDestinationsFile() {
    auto folder = home();
    return folder ? *folder + "/.cups/lpoptions" : serverFile();
}

std::optional<std::string> readWhole(const std::string& file, int& error) {
    error = 0;
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno != ENOENT) {
            error = errno;
        }
        return std::nullopt;
    }
    std::string text;
    char block[8192];
    ssize_t got = 0;
    while ((got = ::read(descriptor, block, sizeof block)) != 0) {
        // An interrupted read appends nothing and is tried again. Any other error ends the loop,
        // and the text read so far is dropped at the end, so a caller never takes part of a file
        // for the whole.
        if (got < 0 && errno != EINTR) {
            error = errno;
            break;
        }
        text.append(block, got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    ::close(descriptor);
    return error == 0 ? std::optional(text) : std::nullopt;
}

int replaceWhole(const std::string& file, const std::string& text) {
    // libcups makes ~/.cups as only its owner may enter it.
    const std::string folder = files::FolderOf(file);
    // Only the last folder of the path is made, and finding it there already is no error.
    if (folder.ends_with("/.cups") && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return errno;
    }
    try {
        files::Replacement replacement(file);
        replacement.write(text);
        replacement.commit();
    } catch (const std::system_error& failure) {
        return failure.code().value();
    }
    return 0;
}

}  // namespace printing
