#pragma once

// The HPGL files window on a fake desktop, beside a plain main form, with the executable in a
// temporary folder so that its settings file is that folder's VANTREL.INI.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "hpgl/HpglFilesForm.h"
#include "testsupport/FakeDesktop.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VclTest.h"
#include "vcl/Application.h"
#include "vcl/Testing.h"

namespace hpgl::test {

class HpglFilesWindowTest : public testsupport::VclTest {
protected:
    void SetUp() override {
        VclTest::SetUp();
        start();
    }

    // The program's start: the main form first, then the HPGL files window, still hidden.
    void start() {
        vcl::Application.SetExeName(folder_.file("VANTREL"));
        vcl::Application.SetTitle("Vantrel");
        vcl::Application.CreateForm(mainForm_);
        vcl::Application.CreateForm(form_);
    }
    void restart() {
        vcl::testing::ResetApplication();
        start();
    }

    TForm2& form() { return *form_; }
    testsupport::FakeWindow& show() {
        form_->Show();
        return window();
    }
    testsupport::FakeWindow& window() {
        testsupport::FakeWindow* shown = screen().window("Form2");
        if (shown == nullptr) {
            throw std::logic_error("the window was never shown");
        }
        return *shown;
    }

    // The user's clicks, through the desktop as the window reports them.
    void choose(std::vector<std::string> paths) {
        screen().fileAnswers.push_back(std::move(paths));
        window().click("SelectBtn");
    }
    void cancelChoice() { choose({}); }
    void process() { window().click("ProcessBtn"); }

    std::string write(const std::string& name, const std::string& bytes) const {
        return folder_.write(name, bytes);
    }
    std::string read(const std::string& name) const {
        return testsupport::ReadFile(folder_.file(name));
    }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(std::filesystem::symlink_status(folder_.file(name)));
    }
    std::string settingsPath() const { return folder_.file("VANTREL.INI"); }

    testsupport::TempFolder folder_;

private:
    vcl::TForm* mainForm_ = nullptr;
    TForm2* form_ = nullptr;
};

}  // namespace hpgl::test
