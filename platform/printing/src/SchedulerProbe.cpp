/*
 * Works out which scheduler CUPS is set to use and tests whether something there begins an HTTP
 * answer, without calling libcups. configuredScheduler settles the server name first and then the
 * port, and schedulerAnswers connects there, sends a small hand-built IPP request and reads just
 * enough to recognize a status line. A server that starts with "/" is a Unix socket path
 * throughout, and anything else is a host. The sockets never block, so waiting happens in waitFor,
 * against a fixed point in time rather than a span per call.
 */
#include "printing/SchedulerProbe.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "SchedulerTimes.h"
#include "caseatoz/CaseAtoZ.h"

namespace printing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kIppPort = 631;
// Where the scheduler of this system listens when nothing else is configured.
constexpr const char* kLocalSocket = "/run/cups/cups.sock";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    // For " a b " the first kept character is at 1 and the last at 3, so 3 - 1 + 1 = 3 characters
    // remain.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The last ServerName of a client.conf; a "#" starts a comment.
std::optional<std::string> serverNameIn(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> name;
    char* buffer = nullptr;
    std::size_t capacity = 0;
    while (::getline(&buffer, &capacity, file) >= 0) {
        std::string_view line(buffer);
        // Without a "#", find gives npos and substr keeps the whole line. "ServerName
        // printhost:8631 # lab" is cut to "ServerName printhost:8631".
        line = trimmed(line.substr(0, line.find('#')));
        const auto blank = line.find_first_of(" \t");
        // The line is trimmed, so a keyword without a value has no blank in it and is passed over,
        // leaving an earlier name in force.
        if (blank != std::string_view::npos &&
            caseatoz::equal(line.substr(0, blank), "ServerName")) {
            // The name is copied because getline reuses the buffer that `line` points into.
            name = std::string(trimmed(line.substr(blank)));
        }
    }
    std::free(buffer);
    std::fclose(file);
    return name;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string configuredName() {
    // The first source that gives a name wins: the environment, the user's client.conf, the
    // server's client.conf, then the local socket if it is readable. A client.conf without a
    // ServerName counts as absent, and an empty variable as unset.
    if (std::string server = environment("CUPS_SERVER"); !server.empty()) {
        return server;
    }
    if (std::string home = environment("HOME"); !home.empty()) {
        if (auto name = serverNameIn(home + "/.cups/client.conf")) {
            return *name;
        }
    }
    std::string root = environment("CUPS_SERVERROOT");
    if (auto name = serverNameIn((root.empty() ? "/etc/cups" : root) + "/client.conf")) {
        return *name;
    }
    return ::access(kLocalSocket, R_OK) == 0 ? kLocalSocket : "localhost";
}

bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // The time left is worked out anew on each turn, so signals cannot stretch the wait.
        // Rounding up turns 0.4 ms into 1, where 0 would make poll return at once.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left));
        // poll also reports errors and hang-ups here, so true means only that the next socket call
        // will not block; callers still check its result.
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

// A socket connected to `address`, or -1.
int connectTo(const sockaddr* address, socklen_t length, Clock::time_point deadline) {
    const int fd = ::socket(address->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, address, length) == 0) {
        return fd;
    }
    int error = errno;
    // Becoming writable shows only that the attempt has ended. SO_ERROR then tells whether it
    // succeeded, and `error` is reused to receive it.
    if (error == EINPROGRESS && waitFor(fd, POLLOUT, deadline)) {
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) {
            return fd;
        }
    }
    ::close(fd);
    return -1;
}

int connectTo(const SchedulerAddress& scheduler, Clock::time_point deadline) {
    if (scheduler.server.starts_with('/')) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The path needs room for its closing zero byte, which the copy below includes, so a path
        // exactly as long as the array is refused.
        if (scheduler.server.size() >= sizeof address.sun_path) {
            return -1;
        }
        std::memcpy(address.sun_path, scheduler.server.c_str(), scheduler.server.size() + 1);
        return connectTo(reinterpret_cast<const sockaddr*>(&address), sizeof address, deadline);
    }
    std::string host = scheduler.server;
    // getaddrinfo takes an IPv6 address without brackets, so "[::1]" becomes "::1". Only this copy
    // is changed; httpRequest still needs the brackets before the port.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(scheduler.port).c_str(), &hints, &found) != 0) {
        return -1;
    }
    int fd = -1;
    // The addresses are tried in turn until one connects. They share one deadline, so a host with
    // many addresses gets no more time than a host with one.
    for (const addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
        fd = connectTo(at->ai_addr, at->ai_addrlen, deadline);
    }
    ::freeaddrinfo(found);
    return fd;
}

// The parts of an IPP request (RFC 8010, section 3.1) that the probe sends, by the names that
// the IPP documents give them.
constexpr char kIppVersion2_0[] = {'\x02', '\x00'};
// An operation of CUPS's own, in the range that IPP leaves to vendors.
constexpr std::uint16_t kCupsGetDefault = 0x4001;
// Never compared with the answer's, since the probe reads no further than the start of the HTTP
// status line.
constexpr std::uint32_t kRequestId = 1;
constexpr char kOperationAttributesTag = '\x01';
constexpr char kEndOfAttributesTag = '\x03';
constexpr char kCharsetTag = '\x47';
constexpr char kNaturalLanguageTag = '\x48';

// Big-endian, as every number of the protocol.
void appendNumber(std::string& body, std::uint32_t number, int bytes) {
    // The highest byte goes first: 0x4001 in two bytes gives 0x40 at shift 8, then 0x01 at shift
    // 0. `shift` must be signed, as the loop ends when it falls below zero.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        body += static_cast<char>((number >> shift) & 0xff);
    }
}

// CUPS-Get-Default with the two attributes that every IPP request carries.
std::string ippRequest() {
    // The length is given because the second byte is zero, and a string built from the bare
    // pointer would stop before it.
    std::string body(kIppVersion2_0, sizeof kIppVersion2_0);
    appendNumber(body, kCupsGetDefault, 2);
    appendNumber(body, kRequestId, 4);
    body += kOperationAttributesTag;
    const auto attribute = [&body](char tag, std::string_view name, std::string_view value) {
        body += tag;
        appendNumber(body, static_cast<std::uint32_t>(name.size()), 2);
        body += name;
        appendNumber(body, static_cast<std::uint32_t>(value.size()), 2);
        body += value;
    };
    // IPP wants the charset first and the language second, so these two calls must keep their
    // order. The body comes to 8 + 1 + 28 + 34 + 1 = 72 bytes.
    attribute(kCharsetTag, "attributes-charset", "utf-8");
    attribute(kNaturalLanguageTag, "attributes-natural-language", "en");
    body += kEndOfAttributesTag;
    return body;
}

std::string httpRequest(const SchedulerAddress& scheduler) {
    const bool socket = scheduler.server.starts_with('/');
    // A socket path is no host name, so "localhost" stands in for it in the Host header.
    const std::string host =
        socket ? "localhost" : scheduler.server + ":" + std::to_string(scheduler.port);
    const std::string body = ippRequest();
    return "POST / HTTP/1.1\r\nHost: " + host +
           "\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

bool sendAll(int fd, const std::string& bytes, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL makes a connection closed by the other end an error here; otherwise SIGPIPE
        // could end the whole program.
        const ssize_t now = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (now > 0) {
            // send may take only part of the bytes, so the next turn goes on from where this one
            // stopped.
            sent += static_cast<std::size_t>(now);
        } else if (now < 0 && errno == EINTR) {
            continue;
        } else if (now < 0 && errno == EAGAIN && waitFor(fd, POLLOUT, deadline)) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

SchedulerAddress configuredScheduler() {
    SchedulerAddress scheduler{configuredName()};
    if (!scheduler.server.starts_with('/')) {
        // "host:port/version=1.1": the IPP version, then the port.
        if (const auto slash = scheduler.server.rfind('/'); slash != std::string::npos) {
            scheduler.server.resize(slash);
        }
        const auto colon = scheduler.server.rfind(':');
        // "printhost:8631" splits into the host and port 8631. In "[::1]" the last colon has a "]"
        // after it and so belongs to the address, whereas in "[::1]:8631" it starts the port.
        if (colon != std::string::npos && colon + 1 < scheduler.server.size() &&
            scheduler.server.find(']', colon) == std::string::npos &&
            std::isdigit(static_cast<unsigned char>(scheduler.server[colon + 1]))) {
            scheduler.port = std::atoi(scheduler.server.c_str() + colon + 1);
            scheduler.server.resize(colon);
        }
    }
    if (scheduler.port <= 0) {
        // atoi gives 0 for an unset or non-numeric IPP_PORT, which leads on to the default port.
        // Socket paths get a port here too, but connecting to them does not use it.
        scheduler.port = std::atoi(environment("IPP_PORT").c_str());
    }
    if (scheduler.port <= 0) {
        scheduler.port = kIppPort;
    }
    return scheduler;
}

bool schedulerAnswers(const SchedulerAddress& scheduler) {
    const int fd = connectTo(scheduler, Clock::now() + kConnectWithin);
    if (fd < 0) {
        return false;
    }
    // The answer's time starts only now, so a slow connection does not use it up.
    const auto deadline = Clock::now() + kAnswerWithin;
    // An HTTP status line, whatever it says, comes from a scheduler.
    constexpr std::string_view kStatusLine = "HTTP/";
    char answer[kStatusLine.size()];
    std::size_t got = 0;
    bool sent = sendAll(fd, httpRequest(scheduler), deadline);
    // The five bytes may arrive in pieces, so reading goes on until all are there. A closed
    // connection, an error other than an interruption or the deadline leaves `got` short, and the
    // result is false.
    while (sent && got < sizeof answer && waitFor(fd, POLLIN, deadline)) {
        const ssize_t now = ::recv(fd, answer + got, sizeof answer - got, 0);
        if (now <= 0 && !(now < 0 && errno == EINTR)) {
            break;
        }
        got += now > 0 ? static_cast<std::size_t>(now) : 0;
    }
    ::close(fd);
    return got == sizeof answer && std::string_view(answer, got) == kStatusLine;
}

}  // namespace printing
