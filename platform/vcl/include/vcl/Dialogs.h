#pragma once

// The file-open dialog, modal through the desktop.

#include <set>
#include <string>
#include <vector>

#include "desktop/Desktop.h"
#include "vcl/Component.h"
#include "vcl/StringList.h"

namespace vcl {

enum class TOpenOption {
    ofReadOnly,
    ofOverwritePrompt,
    ofHideReadOnly,
    ofNoChangeDir,
    ofShowHelp,
    ofNoValidate,
    ofAllowMultiSelect,
    ofExtensionDifferent,
    ofPathMustExist,
    ofFileMustExist,
    ofCreatePrompt,
    ofShareAware,
    ofNoReadOnlyReturn,
    ofNoTestFileCreate
};
using TOpenOptions = std::set<TOpenOption>;

class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}
    std::string_view ClassName() const override { return "TOpenDialog"; }

    // "Description|pattern|Description|pattern"; FilterIndex counts its entries from 1.
    const std::string& Filter() const { return filter_; }
    void SetFilter(std::string filter) { filter_ = std::move(filter); }
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index) { filterIndex_ = index; }
    const TOpenOptions& Options() const { return options_; }
    void SetOptions(TOpenOptions options) { options_ = std::move(options); }
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    const std::string& InitialDir() const { return initialDir_; }
    void SetInitialDir(std::string dir) { initialDir_ = std::move(dir); }

    // Empties Files, then waits for the user. On confirmation Files holds the full path of
    // every chosen file (only the first without ofAllowMultiSelect) and FileName the first;
    // on cancel Files stays empty, FileName keeps its value and the result is false.
    bool Execute();
    const TStringList& Files() const { return files_; }
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string name) { fileName_ = std::move(name); }

    // The filter's entries; a description without a pattern is left out.
    std::vector<desktop::FileFilter> Filters() const;

protected:
    bool ReadProperty(std::string_view name, const DesignValue& value,
                      DesignReader& reader) override;

private:
    std::string filter_;
    int filterIndex_ = 1;
    TOpenOptions options_;
    std::string title_;
    std::string initialDir_;
    TStringList files_;
    std::string fileName_;
};

}  // namespace vcl
