#pragma once

#include <memory>

namespace printing {
class SharedListing;
}

namespace win16 {

// While one lasts, the profile functions' reads of WIN.INI's printers share one listing of
// the system's: the program opens one for each event, so that one click asks the system once.
class SharedPrinterListing {
public:
    SharedPrinterListing();
    SharedPrinterListing(const SharedPrinterListing&) = delete;
    SharedPrinterListing& operator=(const SharedPrinterListing&) = delete;
    ~SharedPrinterListing();

private:
    std::unique_ptr<printing::SharedListing> listing_;
};

}  // namespace win16
