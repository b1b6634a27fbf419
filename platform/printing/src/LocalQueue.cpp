#include "LocalQueue.h"

#include "DestinationList.h"

namespace printing {
namespace {

// The printer's own address in place of the announcement's service name: the scheduler is
// given what it can reach without DNS-SD, as libcups gives it. libcups writes it into the
// destination's "device-uri" when it connects to the printer itself.
std::string resolvedDeviceUri(const cups_dest_t& announced, Clock::time_point deadline) {
    const auto msec =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (msec <= 0) {
        return "";
    }
    DestinationList copy;
    copy.count = cupsCopyDest(const_cast<cups_dest_t*>(&announced), 0, &copy.dests);
    int cancel = 0;
    char resource[1024];
    http_t* printer = cupsConnectDest(copy.dests, CUPS_DEST_FLAGS_DEVICE, static_cast<int>(msec),
                                      &cancel, resource, sizeof resource, nullptr, nullptr);
    if (printer == nullptr) {
        return "";
    }
    httpClose(printer);
    const char* uri = cupsGetOption("device-uri", copy.dests->num_options, copy.dests->options);
    return uri != nullptr ? uri : "";
}

}  // namespace

std::string makeLocalQueue(SchedulerConnection& connection, const cups_dest_t& announced,
                           Clock::time_point deadline) {
    const std::string deviceUri = resolvedDeviceUri(announced, deadline);
    if (deviceUri.empty()) {
        return std::string("the printer \"") + announced.name +
               "\" cannot be reached on the network";
    }
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_CREATE_LOCAL_PRINTER);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                 "ipp://localhost/");
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, deviceUri.c_str());
    ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, announced.name);
    if (const char* info =
            cupsGetOption("printer-info", announced.num_options, announced.options)) {
        ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, info);
    }
    IppMessage answer = connection.ask(request, deadline);
    if (answer == nullptr || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return connection.failure();
    }
    return "";
}

}  // namespace printing
