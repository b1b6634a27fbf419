/*
 * Gives a printer announced on the network a queue that the scheduler can print to. makeLocalQueue
 * takes the address from the announcement's options or has resolvedDeviceUri find it, then sends
 * it to the scheduler in one request. Both steps draw on the same deadline, so a slow address
 * search leaves less time for the scheduler. makeLocalQueue returns an empty string on success,
 * whereas an empty string from resolvedDeviceUri means that no address was found.
 */
#include "LocalQueue.h"

#include "DestinationList.h"

namespace printing {

// libcups tells the address when it connects to the printer, which is not needed here and is
// given up then.
std::string resolvedDeviceUri(const cups_dest_t& announced, Clock::time_point deadline,
                              int* cancel) {
    const auto msec =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (msec <= 0) {
        return "";
    }
    // libcups works on the destination's own options while it connects, so it is given a copy and
    // `announced` stays as it was.
    DestinationList copy;
    copy.count = cupsCopyDest(const_cast<cups_dest_t*>(&announced), 0, &copy.dests);
    std::string resolved;
    // Returning 1 lets libcups go on until it is about to connect. By then device-uri holds the
    // resolved address, which is copied out, and 0 gives the connection up. If that stage is never
    // reached, `resolved` stays empty, which callers take as a failure.
    const auto whenConnecting = [](void* uri, unsigned flags, cups_dest_t* dest) -> int {
        if ((flags & CUPS_DEST_FLAGS_CONNECTING) == 0) {
            return 1;
        }
        const char* now = cupsGetOption("device-uri", dest->num_options, dest->options);
        *static_cast<std::string*>(uri) = now != nullptr ? now : "";
        return 0;
    };
    char resource[1024];
    httpClose(cupsConnectDest(copy.dests, CUPS_DEST_FLAGS_DEVICE, static_cast<int>(msec), cancel,
                              resource, sizeof resource, whenConnecting, &resolved));
    // Still the service's name when it could not be resolved.
    return resolved.find("._tcp") == std::string::npos ? resolved : "";
}

std::string makeLocalQueue(SchedulerConnection& connection, const cups_dest_t& announced,
                           Clock::time_point deadline) {
    const char* known = cupsGetOption(kResolvedDeviceUri, announced.num_options, announced.options);
    int cancel = 0;
    const std::string deviceUri =
        known != nullptr ? known : resolvedDeviceUri(announced, deadline, &cancel);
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
    // ask() frees the request whatever comes of it, so `request` must not be touched after this
    // call.
    IppMessage answer = connection.ask(request, deadline);
    if (answer == nullptr || ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return connection.failure(kQueueChoiceBudget);
    }
    return "";
}

}  // namespace printing
