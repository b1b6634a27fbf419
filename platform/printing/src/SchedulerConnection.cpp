/*
 * Carries IPP requests to the scheduler over one HTTP connection and keeps enough state to explain
 * a failure. ask() passes the request to send(), then receive() collects the answer and parses it
 * from memory. When libcups waits too long, giveUp() marks the connection silent; nothing clears
 * that mark, so a later ask() returns at once and a late answer is not taken for the answer to a
 * new request. failure() reads the state that these steps leave.
 */
#include "SchedulerConnection.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "SchedulerTimes.h"

namespace printing {
namespace {

const char* neverAskPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

std::string seconds(std::chrono::milliseconds time) {
    char text[32];
    // "%g" drops trailing zeros, so 750 ms is told as "0.75 s".
    std::snprintf(text, sizeof text, "%g s", std::chrono::duration<double>(time).count());
    return text;
}

}  // namespace

SchedulerConnection::SchedulerConnection() : server_(cupsServer()) {
    // A tray program has no terminal to ask on; without a callback libcups would read one.
    cupsSetPasswordCB2(neverAskPassword, nullptr);
    http_ = httpConnect2(server_.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                         static_cast<int>(kConnectWithin.count()), nullptr);
    if (http_ != nullptr) {
        // The callback gets `this`, so the object must stay at its address as long as http_ is
        // open.
        httpSetTimeout(http_, std::chrono::duration<double>(kAnswerWithin).count(), giveUp, this);
    }
}

SchedulerConnection::~SchedulerConnection() {
    httpClose(http_);
}

int SchedulerConnection::giveUp(http_t*, void* connection) {
    static_cast<SchedulerConnection*>(connection)->silent_ = true;
    // Zero tells libcups to stop waiting; another value would start the wait again.
    return 0;
}

IppMessage SchedulerConnection::ask(ipp_t* request) {
    refusal_.clear();
    if (http_ == nullptr || silent_) {
        ippDelete(request);
        return nullptr;
    }
    const bool sent = send(request);
    ippDelete(request);
    if (!sent) {
        return nullptr;
    }
    IppMessage answer = receive();
    // A refusal is still returned as an answer; its text is only kept for failure(), in the
    // scheduler's own words when it sent some.
    if (answer != nullptr && ippGetStatusCode(answer.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
        ipp_attribute_t* message = ippFindAttribute(answer.get(), "status-message", IPP_TAG_TEXT);
        refusal_ = message != nullptr ? ippGetString(message, 0, nullptr)
                                      : ippErrorString(ippGetStatusCode(answer.get()));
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
IppMessage SchedulerConnection::receive() {
    http_status_t status = HTTP_STATUS_CONTINUE;
    while ((status = httpUpdate(http_)) == HTTP_STATUS_CONTINUE) {
    }
    if (status != HTTP_STATUS_OK) {
        // A status such as 403 can come with a body, which is discarded so that it is not read as
        // part of a later answer.
        if (status != HTTP_STATUS_ERROR) {
            refusal_ = httpStatus(status);
            httpFlush(http_);
        }
        return nullptr;
    }
    std::string body;
    char block[32768];
    ssize_t got = 0;
    while ((got = httpRead2(http_, block, sizeof block)) > 0) {
        body.append(block, static_cast<std::size_t>(got));
    }
    if (got < 0) {
        return nullptr;
    }
    if (httpGetState(http_) != HTTP_STATE_WAITING) {
        httpFlush(http_);
    }
    std::string_view unread = body;
    auto readMemory = [](void* context, ipp_uchar_t* buffer, std::size_t bytes) -> ssize_t {
        auto* rest = static_cast<std::string_view*>(context);
        // At the end of the body this gives 0 bytes, so a message cut short fails to parse instead
        // of being read past its end.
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

std::string SchedulerConnection::failure() const {
    if (http_ == nullptr) {
        // libcups tells every failed connection as "Host is down", which says nothing more.
        return "cannot connect to the scheduler at " + server_;
    }
    // Silence is told before the other causes, since giving up a wait can also leave an error on
    // the connection.
    if (silent_) {
        return "the scheduler at " + server_ + " did not answer within " + seconds(kAnswerWithin);
    }
    if (!refusal_.empty()) {
        return "the scheduler at " + server_ + " answered: " + refusal_;
    }
    if (httpGetStatus(http_) == HTTP_STATUS_ERROR) {
        return "the connection to the scheduler at " + server_ +
               " failed: " + std::strerror(httpError(http_));
    }
    return "the scheduler at " + server_ + " answered: " + cupsLastErrorString();
}

}  // namespace printing
