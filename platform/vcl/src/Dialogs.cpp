/*
 * Implements the file-open dialog as a component whose settings come from a design or from code.
 * Execute turns these settings into a request for the desktop and stores the answer in files_ and
 * fileName_. The filter is kept as one string and split when the dialog opens, and option names
 * are matched against a table while a design is read.
 */
#include "vcl/Dialogs.h"

#include "vcl/Design.h"

namespace vcl {
namespace {

const std::pair<std::string_view, TOpenOption> kOptionNames[] = {
    {"ofReadOnly", TOpenOption::ofReadOnly},
    {"ofOverwritePrompt", TOpenOption::ofOverwritePrompt},
    {"ofHideReadOnly", TOpenOption::ofHideReadOnly},
    {"ofNoChangeDir", TOpenOption::ofNoChangeDir},
    {"ofShowHelp", TOpenOption::ofShowHelp},
    {"ofNoValidate", TOpenOption::ofNoValidate},
    {"ofAllowMultiSelect", TOpenOption::ofAllowMultiSelect},
    {"ofExtensionDifferent", TOpenOption::ofExtensionDifferent},
    {"ofPathMustExist", TOpenOption::ofPathMustExist},
    {"ofFileMustExist", TOpenOption::ofFileMustExist},
    {"ofCreatePrompt", TOpenOption::ofCreatePrompt},
    {"ofShareAware", TOpenOption::ofShareAware},
    {"ofNoReadOnlyReturn", TOpenOption::ofNoReadOnlyReturn},
    {"ofNoTestFileCreate", TOpenOption::ofNoTestFileCreate},
};

// A design can name the file-open dialog.
[[maybe_unused]] const bool kRegistered = [] {
    RegisterClass<TOpenDialog>("TOpenDialog");
    return true;
}();

}  // namespace

bool TOpenDialog::Execute() {
    // Emptied before asking, so after a cancelled dialog the list is empty while fileName_ keeps
    // its earlier value.
    files_.Clear();
    desktop::OpenFileRequest request;
    request.title = title_;
    request.initialDir = initialDir_;
    request.filters = Filters();
    // filterIndex_ counts from 1 and the request from 0: with two filters, 2 becomes 1. A value of
    // 0 or 3 would leave the request's own default in place.
    if (filterIndex_ >= 1 && static_cast<std::size_t>(filterIndex_) <= request.filters.size()) {
        request.filterIndex = static_cast<std::size_t>(filterIndex_ - 1);
    }
    request.multiSelect = options_.contains(TOpenOption::ofAllowMultiSelect);
    std::vector<std::string> chosen = desktop::current().openFiles(request);
    if (chosen.empty()) {
        return false;
    }
    if (!request.multiSelect) {
        // Without multiple selection one path is kept at most, whatever the desktop returned. The
        // list is not empty here, so this can only shorten it.
        chosen.resize(1);
    }
    for (std::string& path : chosen) {
        files_.Add(std::move(path));
    }
    fileName_ = files_[0];
    return true;
}

// Names and patterns alternate between the bars: "Text|*.txt|All|*.*" gives two filters, Text with
// *.txt and All with *.*. An empty string gives none.
std::vector<desktop::FileFilter> TOpenDialog::Filters() const {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= filter_.size() && !filter_.empty()) {
        const std::size_t bar = filter_.find('|', start);
        if (bar == std::string::npos) {
            parts.push_back(filter_.substr(start));
            break;
        }
        parts.push_back(filter_.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<desktop::FileFilter> filters;
    // A last part without a partner is dropped, which also covers the empty part after a closing
    // bar.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        filters.push_back(desktop::FileFilter{parts[i], parts[i + 1]});
    }
    return filters;
}

bool TOpenDialog::ReadProperty(std::string_view name, const DesignValue& value,
                               DesignReader& reader) {
    if (name == "Filter") {
        SetFilter(value.AsString());
    } else if (name == "FilterIndex") {
        SetFilterIndex(value.AsInteger());
    } else if (name == "Options") {
        // Collected apart and set at the end, so the new options replace the old ones as a whole
        // and an unknown name leaves the old ones unchanged.
        TOpenOptions options;
        for (const std::string& member : value.AsSet()) {
            bool known = false;
            for (const auto& [optionName, option] : kOptionNames) {
                if (optionName == member) {
                    options.insert(option);
                    known = true;
                }
            }
            if (!known) {
                value.Fail("unknown value " + member);
            }
        }
        SetOptions(std::move(options));
    } else if (name == "Title") {
        SetTitle(value.AsString());
    } else if (name == "InitialDir") {
        SetInitialDir(value.AsString());
    } else if (name == "FileName") {
        SetFileName(value.AsString());
    } else {
        return TComponent::ReadProperty(name, value, reader);
    }
    return true;
}

}  // namespace vcl
