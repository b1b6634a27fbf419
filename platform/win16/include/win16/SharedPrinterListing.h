#pragma once

#include <memory>

namespace printing {
class SharedListing;
}

namespace win16 {

// While one lasts, the profile functions read WIN.INI's printers from one listing of the
// system's. The program holds one for each event, so that one click asks the system once.
class SharedPrinterListing {
public:
    SharedPrinterListing();
    SharedPrinterListing(const SharedPrinterListing&) = delete;
    SharedPrinterListing& operator=(const SharedPrinterListing&) = delete;
    ~SharedPrinterListing();

private:
    // Held by pointer, so that this header's users need nothing of printing.
    std::unique_ptr<printing::SharedListing> listing_;
};

}  // namespace win16
