#include "hpgl/HpglFilesForm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "files/PagePlacement.h"
#include "hpgl/HpglRewriter.h"
#include "resources/Resources.h"
#include "settingsfile/SettingsFile.h"
#include "vcl/Application.h"
#include "vcl/FileReplacement.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"
#include "vcl/TextFile.h"

namespace hpgl {
namespace {

constexpr std::string_view kDirSection = "HPGL Dir";
constexpr std::string_view kPosSection = "HPGL Pos";
constexpr std::string_view kTemporaryExtension = ".~gl";
constexpr std::int16_t kDefaultPosition = 200;

bool IsSameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error);
}

// Creating the temporary file removes whatever has its name, so that name must not be the
// chosen file itself nor another of the chosen files, however spelled or linked, and a
// symbolic link there, to whatever it points, is left alone.
bool IsTaken(const std::string& temporary, const std::string& path,
             const std::vector<std::string>& chosen) {
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(temporary, error))) {
        return true;
    }
    return temporary == path || IsSameFile(temporary, path) ||
           std::any_of(chosen.begin(), chosen.end(), [&](const std::string& other) {
               return temporary == other || IsSameFile(temporary, other);
           });
}

std::string TemporaryName(const std::string& path, const std::vector<std::string>& chosen) {
    std::string temporary = vcl::ChangeFileExt(path, kTemporaryExtension);
    while (IsTaken(temporary, path, chosen)) {
        temporary += kTemporaryExtension;
    }
    return temporary;
}

// Print files carry raster data that may hold a Ctrl-Z, so whatever follows the one that ends
// the text is kept behind the rewritten text as it is. A lone Ctrl-Z at the very end only marks
// the end of the text and is dropped.
void CopyBehindText(vcl::TextFile& input, vcl::FileReplacement& output) {
    std::string_view rest = input.ReadBufferedBytes();
    if (rest.size() == 1) {
        const char endOfText = rest.front();
        rest = input.ReadBufferedBytes();
        if (rest.empty()) {
            return;
        }
        output.Write({&endOfText, 1});
    }
    for (; !rest.empty(); rest = input.ReadBufferedBytes()) {
        output.Write(rest);
    }
}

// A block of output is made where it lies in its page as it will in the file, and text is
// written as it is only where it lies well for that (files::LiesWellToWrite).
bool LiesWellFor(std::string_view bytes, std::uint64_t position) {
    return files::LiesWellToWrite(reinterpret_cast<std::uintptr_t>(bytes.data()), position);
}

char* PlaceInPage(std::vector<char>& block, std::uint64_t position) {
    return block.data() +
           files::AlignmentShift(reinterpret_cast<std::uintptr_t>(block.data()), position);
}

// The text goes through the rewriter straight from the input file's buffer, a buffer at a
// time, which gives what one Step per character gives at a fraction of the cost, in constant
// memory; a buffer without a comma to replace is written from where it lies, any other copied
// once with the replacements. Every failed operation raises at once; the input then closes and the
// temporary file goes as they go out of scope, so a failure leaves no handle open and nothing
// beside the chosen file, which is only ever replaced whole, by the one rename of Commit.
void RewriteInPlace(const std::string& path, const std::string& temporary) {
    vcl::TextFile input;
    vcl::AssignFile(input, path);
    vcl::Reset(input);
    vcl::FileReplacement output(path, temporary);
    HpglRewriter rewriter;
    rewriter.Start();
    std::vector<std::size_t> replaced;
    std::vector<char> block;
    std::uint64_t written = 0;
    for (std::string_view text; !(text = input.ReadBuffered()).empty();) {
        replaced.resize(HpglRewriter::MaxReplacements(text.size()));
        replaced.resize(rewriter.FindReplacements(text, replaced.data()));
        if (replaced.empty() && LiesWellFor(text, written)) {
            output.Write(text);
            written += text.size();
            continue;
        }
        block.resize(files::kPageSize + HpglRewriter::MaxOutput(text.size()));
        char* const place = PlaceInPage(block, written);
        const std::size_t length = HpglRewriter::ReplaceInto(text, replaced, place);
        output.Write({place, length});
        written += length;
    }
    CopyBehindText(input, output);
    vcl::CloseFile(input);
    output.Commit();
}

std::int16_t ReadPosition(const vcl::TIniFile& settings, std::string_view key) {
    return static_cast<std::int16_t>(settings.ReadInteger(kPosSection, key, kDefaultPosition));
}

}  // namespace

TForm2::TForm2(vcl::TComponent* owner) : vcl::TForm(owner) {
    RegisterField("SelectBtn", SelectBtn);
    RegisterField("ProcessBtn", ProcessBtn);
    RegisterField("ProcessFile", ProcessFile);
    RegisterField("Label1", Label1);
    RegisterField("SelectDialog", SelectDialog);
    RegisterField("Label2", Label2);

    PublishMethod("SelectBtnClick", &TForm2::SelectBtnClick);
    PublishMethod("ProcessBtnClick", &TForm2::ProcessBtnClick);
    PublishMethod("FormClose", &TForm2::FormClose);
    PublishMethod("FormCreate", &TForm2::FormCreate);

    SetDesign(std::string(resources::hpglFilesFormDesign()));
}

void TForm2::SelectBtnClick(vcl::TObject*) {
    Label2->SetCaption("");
    SelectDialog->Execute();
}

// The messages dispatched before each file may run the dialog again; the pass goes on with
// the selection it started with.
void TForm2::ProcessBtnClick(vcl::TObject*) {
    const vcl::TStringList& files = SelectDialog->Files();
    std::vector<std::string> chosen;
    for (int i = 0; i < files.Count(); ++i) {
        chosen.push_back(files[i]);
    }
    for (const std::string& path : chosen) {
        if (!vcl::FileExists(path)) {
            continue;
        }
        ProcessFile->SetText(vcl::ExtractFileName(path));
        vcl::Application.ProcessMessages();
        RewriteInPlace(path, TemporaryName(path, chosen));
        ProcessFile->SetText("");
        Label2->SetCaption("DONE!");
    }
}

void TForm2::FormClose(vcl::TObject*, vcl::TCloseAction&) {
    vcl::TIniFile settings(settingsfile::Path());
    settings.WriteString(kDirSection, "Initial", vcl::ExtractFilePath(SelectDialog->FileName()));
    settings.WriteInteger(kPosSection, "Top", static_cast<std::int16_t>(Top()));
    settings.WriteInteger(kPosSection, "Left", static_cast<std::int16_t>(Left()));
    ProcessFile->SetText("");
    Label2->SetCaption("");
}

void TForm2::FormCreate(vcl::TObject*) {
    const vcl::TIniFile settings(settingsfile::Path());
    SelectDialog->SetInitialDir(settings.ReadString(kDirSection, "Initial", ""));
    SetTop(ReadPosition(settings, "Top"));
    SetLeft(ReadPosition(settings, "Left"));
}

}  // namespace hpgl
