#include "printing/CupsOnDemand.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "CupsModule.h"

namespace printing {
namespace {

// The folders where the dynamic linker looks for the program's own libraries, its run path
// with $ORIGIN resolved among them. Asked of the linker, since a dlopen of a bare name does
// not always look there: a sanitizer's interceptor, for one, calls it from its own library.
std::vector<std::string> programLibraryFolders() {
    std::vector<std::string> folders;
    void* program = ::dlopen(nullptr, RTLD_NOW);
    Dl_serinfo size;
    if (program == nullptr) {
        return folders;
    }
    if (::dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0) {
        ::dlclose(program);
        return folders;
    }
    auto* info = static_cast<Dl_serinfo*>(std::malloc(size.dls_size));
    if (info != nullptr && ::dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 &&
        ::dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
        for (unsigned int i = 0; i < info->dls_cnt; ++i) {
            folders.emplace_back(info->dls_serpath[i].dls_name);
        }
    }
    std::free(info);
    ::dlclose(program);
    return folders;
}

// A module named without a folder is looked for where the program's libraries are; the
// name alone, for dlopen's own search (and its message), when it is in none of them.
std::string whereToLoad(const std::string& module) {
    if (module.find('/') != std::string::npos) {
        return module;
    }
    for (const std::string& folder : programLibraryFolders()) {
        std::string path = folder + "/" + module;
        if (::access(path.c_str(), F_OK) == 0) {
            return path;
        }
    }
    return module;
}

}  // namespace

// Told once: the program then goes on without printers, refusing every choice with it.
PrinterConfiguration* CupsOnDemand::failed(std::string why) {
    failure_ = std::move(why);
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, failure_.c_str());
    std::fflush(stderr);
    return nullptr;
}

CupsOnDemand::CupsOnDemand() : CupsOnDemand(VANTREL_CUPS_MODULE) {}

CupsOnDemand::CupsOnDemand(std::string module) : module_(std::move(module)) {}

void CupsOnDemand::startEvent() {
    if (PrinterConfiguration* cups = loaded()) {
        cups->startEvent();
    }
}

void CupsOnDemand::anticipateEvent() {
    if (PrinterConfiguration* cups = loaded()) {
        cups->anticipateEvent();
    }
}

PrinterList CupsOnDemand::list() {
    if (PrinterConfiguration* cups = loaded()) {
        return cups->list();
    }
    return {{}, std::nullopt, failure_};
}

DefaultChange CupsOnDemand::makeDefault(std::string_view name) {
    if (PrinterConfiguration* cups = loaded()) {
        return cups->makeDefault(name);
    }
    return {false, failure_};
}

// The module stays loaded for the rest of the process: libcups keeps state of its own for
// each thread that called it.
PrinterConfiguration* CupsOnDemand::loaded() {
    if (cups_ != nullptr || !failure_.empty()) {
        return cups_.get();
    }
    void* module = ::dlopen(whereToLoad(module_).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        return failed(std::string("cannot load the CUPS module: ") + ::dlerror());
    }
    auto make = reinterpret_cast<MakeCupsPrinters>(::dlsym(module, kMakeCupsPrinters));
    if (make == nullptr) {
        failed(std::string("the CUPS module is not Vantrel's: ") + ::dlerror());
        ::dlclose(module);
        return nullptr;
    }
    cups_.reset(make());
    return cups_.get();
}

}  // namespace printing
