#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "printing/SystemPrinters.h"

namespace testsupport {

// A printer configuration held in memory; the test keeps the state and sees every change.
struct FakePrinterState {
    std::vector<printing::Destination> destinations;
    std::optional<std::string> defaultName;
    bool refuses = false;
    std::vector<std::string> madeDefault;
};

class FakePrinters final : public printing::PrinterConfiguration {
public:
    explicit FakePrinters(std::shared_ptr<FakePrinterState> state) : state_(std::move(state)) {}

    std::vector<printing::Destination> destinations() override { return state_->destinations; }
    std::optional<std::string> defaultName() override { return state_->defaultName; }
    bool makeDefault(std::string_view name) override {
        state_->madeDefault.emplace_back(name);
        if (state_->refuses) {
            return false;
        }
        state_->defaultName = std::string(name);
        return true;
    }

private:
    std::shared_ptr<FakePrinterState> state_;
};

}  // namespace testsupport
