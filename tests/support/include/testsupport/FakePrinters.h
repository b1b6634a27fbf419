#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "printing/PrinterConfiguration.h"

namespace testsupport {

// A printer configuration held in memory; the test keeps the state and sees every change.
struct FakePrinterState {
    std::vector<printing::Destination> destinations;
    std::optional<std::string> defaultName;
    std::string failure;  // the list's, when the system could not be asked
    bool refuses = false;
    std::vector<std::string> madeDefault;
    int listings = 0;       // how often the system was asked for its printers
    int events = 0;         // how many events began
    int anticipations = 0;  // how often an event was anticipated
};

class FakePrinters final : public printing::PrinterConfiguration {
public:
    explicit FakePrinters(std::shared_ptr<FakePrinterState> state) : state_(std::move(state)) {}

    void startEvent() override { ++state_->events; }
    void anticipateEvent() override { ++state_->anticipations; }
    printing::PrinterList list() override {
        ++state_->listings;
        return {state_->destinations, state_->defaultName, state_->failure};
    }
    printing::DefaultChange makeDefault(std::string_view name) override {
        state_->madeDefault.emplace_back(name);
        if (state_->refuses) {
            return {false, "the fake configuration refuses every change"};
        }
        state_->defaultName = std::string(name);
        return {true, ""};
    }

private:
    std::shared_ptr<FakePrinterState> state_;
};

}  // namespace testsupport
