#include "win16/SharedPrinterListing.h"

#include "printing/SharedListing.h"

namespace win16 {

SharedPrinterListing::SharedPrinterListing()
    : listing_(std::make_unique<printing::SharedListing>()) {}

SharedPrinterListing::~SharedPrinterListing() = default;

}  // namespace win16
