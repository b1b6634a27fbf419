#include "SchedulerConnection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "IppGroups.h"

namespace printing {
namespace {

// More than any listing of the printers that a menu can show.
constexpr std::size_t kMostAnswerBytes = 16 << 20;
// How often a wait for the answer looks at the deadline.
constexpr double kWaitSeconds = 0.1;

const char* neverAskPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// libcups hands back null for text it does not have, such as the reason of a reset.
std::string text(const char* maybe, std::string otherwise) {
    return maybe != nullptr && *maybe != '\0' ? maybe : otherwise;
}

std::string seconds(std::chrono::milliseconds time) {
    char text[32];
    // "%g" drops trailing zeros, so 750 ms is told as "0.75 s".
    std::snprintf(text, sizeof text, "%g s", std::chrono::duration<double>(time).count());
    return text;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

}  // namespace

SchedulerConnection::SchedulerConnection(Clock::time_point deadline)
    : server_(text(cupsServer(), "localhost")), deadline_(deadline) {
    // A tray program has no terminal to ask on; without a callback libcups would read one.
    cupsSetPasswordCB2(neverAskPassword, nullptr);
    const int msec = millisecondsUntil(deadline);
    spent_ = msec <= 0;
    if (!spent_) {
        http_ = httpConnect2(server_.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             msec, nullptr);
    }
    if (http_ != nullptr) {
        httpSetTimeout(http_, kWaitSeconds, keepWaiting, this);
    }
}

SchedulerConnection::~SchedulerConnection() {
    httpClose(http_);
}

int SchedulerConnection::keepWaiting(http_t*, void* context) {
    auto* connection = static_cast<SchedulerConnection*>(context);
    if (Clock::now() < connection->deadline_) {
        return 1;
    }
    connection->silent_ = true;
    return 0;
}

bool SchedulerConnection::reusable() const {
    return connected() && !broken_ && !silent_ && httpGetState(http_) == HTTP_STATE_WAITING &&
           !heardWithin(0) && server_ == text(cupsServer(), "localhost");
}

IppMessage SchedulerConnection::ask(ipp_t* request, Clock::time_point deadline, GroupLimit* limit) {
    refusal_.clear();
    spent_ = Clock::now() >= deadline;
    if (!connected() || silent() || broken_ || spent_) {
        ippDelete(request);
        return nullptr;
    }
    deadline_ = deadline;
    cutter_.arm(httpGetFd(http_), deadline + kCutAfterBudget);
    const bool sent = send(request);
    ippDelete(request);
    IppMessage answer = sent ? receive(limit) : nullptr;
    if (cutter_.disarm()) {
        cut_ = true;
        answer.reset();
    }
    if (answer == nullptr || silent_) {
        broken_ = true;
        answer.reset();
        if (error_ == 0) {
            error_ = httpError(http_);
        }
        return nullptr;
    }
    if (ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ipp_attribute_t* message = ippFindAttribute(answer.get(), "status-message", IPP_TAG_TEXT);
        refusal_ = text(message != nullptr ? ippGetString(message, 0, nullptr) : nullptr,
                        text(ippErrorString(ippGetStatusCode(answer.get())), "a refusal"));
    }
    return answer;
}

// Without "Expect: 100-continue", for which cupsSendRequest waits a second of its own before
// it waits for the answer.
bool SchedulerConnection::send(ipp_t* request) {
    httpClearFields(http_);
    httpSetField(http_, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    httpSetLength(http_, ippLength(request));
    if (httpPost(http_, "/") != 0) {
        return false;
    }
    // ippWrite() goes on from the state the message is in, so that is set back to the start; it
    // gives IPP_STATE_DATA once the whole message is written.
    ippSetState(request, IPP_STATE_IDLE);
    ipp_state_t state = IPP_STATE_IDLE;
    while ((state = ippWrite(http_, request)) != IPP_STATE_DATA) {
        if (state == IPP_STATE_ERROR) {
            return false;
        }
    }
    return true;
}

// libcups reads an answer field by field, with two polls and a read for each; here the answer
// is taken in whole blocks and then read in memory.
IppMessage SchedulerConnection::receive(GroupLimit* limit) {
    http_status_t status = HTTP_STATUS_CONTINUE;
    while ((status = httpUpdate(http_)) == HTTP_STATUS_CONTINUE) {
    }
    if (status != HTTP_STATUS_OK) {
        if (status != HTTP_STATUS_ERROR) {
            refusal_ = "HTTP " + std::to_string(static_cast<int>(status)) + " " +
                       text(httpStatus(status), "");
        }
        return nullptr;
    }
    std::string body;
    char block[32768];
    ssize_t got = 0;
    while ((got = httpRead2(http_, block, sizeof block)) > 0 && !silent_) {
        body.append(block, static_cast<std::size_t>(got));
        if (body.size() > kMostAnswerBytes) {
            refusal_ = "an answer of more than " + std::to_string(kMostAnswerBytes >> 20) + " MiB";
            return nullptr;
        }
    }
    if (got < 0 || silent_ || httpGetState(http_) != HTTP_STATE_WAITING) {
        return nullptr;
    }
    if (limit != nullptr) {
        body = firstGroups(std::move(body), limit->tag, limit->most, limit->leftOut);
    }
    std::string_view unread = body;
    auto readMemory = [](void* context, ipp_uchar_t* buffer, std::size_t bytes) -> ssize_t {
        auto* rest = static_cast<std::string_view*>(context);
        const std::size_t count = std::min(bytes, rest->size());
        std::memcpy(buffer, rest->data(), count);
        rest->remove_prefix(count);
        return static_cast<ssize_t>(count);
    };
    IppMessage answer(ippNew());
    if (ippReadIO(&unread, readMemory, 1, nullptr, answer.get()) != IPP_STATE_DATA) {
        refusal_ = "an answer that is not IPP";
        return nullptr;
    }
    return answer;
}

bool SchedulerConnection::heardWithin(int msec) const {
    pollfd watched{httpGetFd(http_), POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&watched, 1, msec)) < 0 && errno == EINTR) {
    }
    // Only poll()'s 0, the time run out, means still silent; a closed connection counts as heard.
    return ready != 0;
}

std::string SchedulerConnection::failure(std::chrono::milliseconds budget) const {
    const std::string scheduler = "the scheduler at " + server_;
    if (http_ == nullptr && !spent_) {
        // libcups tells every failed connection as "Host is down", which says nothing more.
        return "cannot connect to " + scheduler;
    }
    if (cut_) {
        return scheduler + " did not finish its answer within " + seconds(budget);
    }
    if (silent_ || spent_) {
        return scheduler + " did not answer within " + seconds(budget);
    }
    if (!refusal_.empty()) {
        return scheduler + " answered: " + refusal_;
    }
    // libcups tells a connection closed or reset by the other end as EPIPE.
    if (error_ != 0 && error_ != EPIPE) {
        return "the connection to " + scheduler + " failed: " + std::strerror(error_);
    }
    return scheduler + " ended the connection before its answer was whole";
}

}  // namespace printing
