#include "hpgl/HpglFilesForm.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "HpglFilesFormDesign.h"
#include "hpgl/HpglRewriter.h"
#include "hpgl/SettingsFile.h"
#include "vcl/Application.h"
#include "vcl/IniFiles.h"
#include "vcl/SysUtils.h"
#include "vcl/TextFile.h"

namespace hpgl {
namespace {

constexpr std::string_view kDirSection = "HPGL Dir";
constexpr std::string_view kPosSection = "HPGL Pos";
constexpr std::string_view kTemporaryExtension = ".~gl";
constexpr std::int16_t kDefaultPosition = 200;
// The text goes through the rewriter a block at a time, which gives what one Step per
// character gives at a fraction of the cost; the blocks keep the memory of a pass constant.
constexpr std::size_t kBlockSize = 64 * 1024;

// Creating the temporary file empties whatever has its name, so it must not be the chosen
// file itself (one that already has the temporary extension) nor another of the chosen files.
std::string TemporaryName(const std::string& path, const std::vector<std::string>& chosen) {
    std::string temporary = vcl::ChangeFileExt(path, kTemporaryExtension);
    while (temporary == path ||
           std::find(chosen.begin(), chosen.end(), temporary) != chosen.end()) {
        temporary += kTemporaryExtension;
    }
    return temporary;
}

// Every failed operation raises at once; the files then close as they go out of scope, so a
// failure leaves no handle open and the temporary file keeps what reached it.
void RewriteInPlace(const std::string& path, const std::string& temporary) {
    vcl::TextFile input;
    vcl::TextFile output;
    vcl::AssignFile(input, path);
    vcl::AssignFile(output, temporary);
    vcl::Reset(input);
    vcl::Rewrite(output);
    HpglRewriter rewriter;
    rewriter.Start();
    std::vector<char> block(kBlockSize);
    std::vector<char> rewritten(kBlockSize * HpglRewriter::kMaxGrowth);
    while (!vcl::Eof(input)) {
        std::size_t size = 0;
        while (size < kBlockSize && !input.Eof()) {
            block[size++] = input.Read();
        }
        const std::size_t length = rewriter.Rewrite({block.data(), size}, rewritten.data());
        vcl::Write(output, {rewritten.data(), length});
    }
    vcl::CloseFile(input);
    vcl::CloseFile(output);
    vcl::Erase(input);
    vcl::Rename(output, path);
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

    SetDesign(std::string(kHpglFilesFormDesign));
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
    vcl::TIniFile settings(SettingsFilePath());
    settings.WriteString(kDirSection, "Initial", vcl::ExtractFilePath(SelectDialog->FileName()));
    settings.WriteInteger(kPosSection, "Top", static_cast<std::int16_t>(Top()));
    settings.WriteInteger(kPosSection, "Left", static_cast<std::int16_t>(Left()));
    ProcessFile->SetText("");
    Label2->SetCaption("");
}

void TForm2::FormCreate(vcl::TObject*) {
    const vcl::TIniFile settings(SettingsFilePath());
    SelectDialog->SetInitialDir(settings.ReadString(kDirSection, "Initial", ""));
    SetTop(ReadPosition(settings, "Top"));
    SetLeft(ReadPosition(settings, "Left"));
}

}  // namespace hpgl
