/*
 * Asks the scheduler for its printers and classes and turns the flat run of attributes in its
 * answer into a destination list. askQueues walks the answer once, gathering one queue's values in
 * a QueueAttributes, and hands each finished queue to addQueue, which files it with its options
 * and notes the default. The gathered strings point into the answer, so they are good only while
 * it lives.
 */
#include "SchedulerQueues.h"

#include <cstring>
#include <iterator>

#include "IppGroups.h"

namespace printing {
namespace {

// One queue's attributes in the scheduler's answer.
struct QueueAttributes {
    const char* name = nullptr;
    const char* makeAndModel = nullptr;
    const char* deviceUri = nullptr;
    bool isDefault = false;
};

void addQueue(const QueueAttributes& attributes, Queues& queues) {
    if (*attributes.name == '\0') {
        return;
    }
    DestinationList& list = queues.list;
    list.count = cupsAddDest(attributes.name, nullptr, list.count, &list.dests);
    // Adding can move the array and keeps it in order, so the new entry is looked up by name
    // instead of being taken from the end.
    cups_dest_t* queue = cupsGetDest(attributes.name, nullptr, list.count, list.dests);
    if (queue == nullptr) {
        return;
    }
    if (attributes.makeAndModel != nullptr) {
        queue->num_options = cupsAddOption("printer-make-and-model", attributes.makeAndModel,
                                           queue->num_options, &queue->options);
    }
    if (attributes.deviceUri != nullptr) {
        queue->num_options =
            cupsAddOption("device-uri", attributes.deviceUri, queue->num_options, &queue->options);
    }
    if (attributes.isDefault) {
        queues.schedulerDefault = attributes.name;
    }
}

const char* stringOf(ipp_attribute_t* attribute) {
    return ippGetCount(attribute) > 0 ? ippGetString(attribute, 0, nullptr) : nullptr;
}

}  // namespace

std::optional<Queues> askQueues(SchedulerConnection& connection, Clock::time_point deadline) {
    static const char* const kAttributes[] = {"printer-name", "printer-type",
                                              "printer-make-and-model", "device-uri"};
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    SchedulerConnection::GroupLimit limit{kPrinterAttributesTag, kMostQueues};
    IppMessage answer = connection.ask(request, deadline, &limit);
    if (answer == nullptr) {
        return std::nullopt;
    }
    Queues queues;
    queues.leftOut = limit.leftOut;
    const ipp_status_t status = ippGetStatusCode(answer.get());
    // CUPS reports having no queues at all this way. It must be told apart before the general test
    // below, which would turn an empty list into a failure.
    if (status == IPP_STATUS_ERROR_NOT_FOUND) {
        return queues;
    }
    if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
        return std::nullopt;
    }
    QueueAttributes queue;
    // The reset keeps one queue's model, address or default mark from passing to the next that
    // lacks them. It also makes a second call in a row harmless, as the name is then null.
    auto endOfQueue = [&] {
        if (queue.name != nullptr) {
            addQueue(queue, queues);
        }
        queue = {};
    };
    for (ipp_attribute_t* attribute = ippFirstAttribute(answer.get()); attribute != nullptr;
         attribute = ippNextAttribute(answer.get())) {
        const char* name = ippGetName(attribute);
        // libcups gives the break between two groups as an attribute without a name, which is what
        // parts one printer from the next.
        if (ippGetGroupTag(attribute) != IPP_TAG_PRINTER || name == nullptr) {
            endOfQueue();
        } else if (std::strcmp(name, "printer-name") == 0) {
            queue.name = stringOf(attribute);
        } else if (std::strcmp(name, "printer-make-and-model") == 0) {
            queue.makeAndModel = stringOf(attribute);
        } else if (std::strcmp(name, "device-uri") == 0) {
            queue.deviceUri = stringOf(attribute);
        } else if (std::strcmp(name, "printer-type") == 0) {
            queue.isDefault = (ippGetInteger(attribute, 0) & CUPS_PRINTER_DEFAULT) != 0;
        }
    }
    // No break need follow the last group, so its queue is filed here.
    endOfQueue();
    return queues;
}

}  // namespace printing
