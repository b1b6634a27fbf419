/*
 * Builds one IPP response when the object is made and sends it, or what the current fault puts in
 * its place, over plain sockets. One thread accepts, and each connection gets its own thread,
 * which reads a whole request, counts it, answers and reads again. Loops look at stopping_ between
 * short waits, so the destructor can raise it, cut the connections and join the threads before it
 * closes a socket.
 */
#include "FakeIppServer.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "testsupport/AcceptLoop.h"

namespace {

constexpr int kPollMsec = 20;

// The separator before each printer opens a new group; without it the attributes of all printers
// would run together. The bytes are built once, so answers carry the same request id whatever the
// request had.
std::string ippAnswer(const std::vector<std::string>& printers) {
    ipp_t* answer = ippNew();
    ippSetVersion(answer, 2, 0);
    ippSetStatusCode(answer, IPP_STATUS_OK);
    ippSetRequestId(answer, 1);
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr,
                 "utf-8");
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language",
                 nullptr, "en");
    for (const std::string& name : printers) {
        ippAddSeparator(answer);
        ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, name.c_str());
        ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-type", 0);
        ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-make-and-model", nullptr,
                     "Fake Printer");
        ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "file:/dev/null");
    }
    std::string bytes;
    // ippWriteIO takes a plain function pointer, so the lambda captures nothing and reaches the
    // string through the context.
    auto append = [](void* context, ipp_uchar_t* data, std::size_t size) -> ssize_t {
        static_cast<std::string*>(context)->append(reinterpret_cast<char*>(data), size);
        return static_cast<ssize_t>(size);
    };
    ippWriteIO(&bytes, append, 1, nullptr, answer);
    ippDelete(answer);
    return bytes;
}

std::string header(const std::string& status, std::size_t length) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: application/ipp\r\nContent-Length: " + std::to_string(length) +
           "\r\n\r\n";
}

}  // namespace

// Port 0, left by the zeroed address, lets the system pick a free one, and getsockname reads it
// back. The socket listens before the thread starts, so a client can connect as soon as the
// constructor returns.
FakeIppServer::FakeIppServer(std::vector<std::string> printers) : answer_(ippAnswer(printers)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error(std::string("the fake IPP server cannot listen: ") +
                                 std::strerror(errno));
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptConnections(); });
}

// Once the acceptor is joined nothing adds to clients_ or servers_. Shutdown then wakes a thread
// held in send or recv, and the descriptors are closed after the joins, so that no number is
// reused while a thread still works with it.
FakeIppServer::~FakeIppServer() {
    stopping_ = true;
    acceptor_.join();
    {
        const std::lock_guard lock(mutex_);
        for (int client : clients_) {
            ::shutdown(client, SHUT_RDWR);
        }
    }
    for (std::thread& server : servers_) {
        server.join();
    }
    for (int client : clients_) {
        ::close(client);
    }
    ::close(listener_);
}

std::string FakeIppServer::address() const {
    return "127.0.0.1:" + std::to_string(port_);
}

void FakeIppServer::acceptConnections() {
    testsupport::AcceptUntilStopped(listener_, stopping_, [this](int client) {
        ++connections_;
        const std::lock_guard lock(mutex_);
        clients_.push_back(client);
        servers_.emplace_back([this, client] { serve(client); });
    });
}

void FakeIppServer::serve(int client) {
    while (!stopping_ && readRequest(client)) {
        // Counted before the answer goes out, so a client that has its answer finds the request in
        // requests().
        ++requests_;
        answer(client);
        if (closesAfterAnswer_) {
            ::shutdown(client, SHUT_RDWR);
            return;
        }
    }
}

// The header up to its blank line, then as many bytes as Content-Length says.
bool FakeIppServer::readRequest(int client) {
    std::string request;
    std::size_t bodyAt = std::string::npos;
    std::size_t length = 0;
    while (!stopping_) {
        if (bodyAt == std::string::npos &&
            (bodyAt = request.find("\r\n\r\n")) != std::string::npos) {
            bodyAt += 4;
            // A missing field gives npos, which is past bodyAt, and so a length of 0. 15 is the
            // length of the name with its colon. With bodyAt 120 and a length of 80, the request
            // is whole at 200 bytes.
            const auto field = request.find("Content-Length:");
            length = field < bodyAt ? std::stoul(request.substr(field + 15)) : 0;
        }
        if (bodyAt != std::string::npos && request.size() >= bodyAt + length) {
            return true;
        }
        pollfd watched{client, POLLIN, 0};
        if (::poll(&watched, 1, kPollMsec) <= 0) {
            continue;
        }
        char block[4096];
        const ssize_t got = ::recv(client, block, sizeof block, 0);
        if (got <= 0) {
            return false;
        }
        request.append(block, static_cast<std::size_t>(got));
    }
    return false;
}

// send may take a part, so the loop goes on with the rest. MSG_NOSIGNAL turns a client that has
// gone into an error here, where SIGPIPE would end the test program.
bool FakeIppServer::sendAll(int client, std::string_view bytes) {
    while (!bytes.empty() && !stopping_) {
        const ssize_t sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return bytes.empty();
}

void FakeIppServer::answer(int client) {
    const std::string whole = header("200 OK", answer_.size()) + answer_;
    switch (fault_.load()) {
        case IppFault::None:
            sendAll(client, whole);
            break;
        case IppFault::ResetMidAnswer: {
            // The header promises the full length, so the client can tell that bytes are missing.
            sendAll(client, std::string_view(whole).substr(0, whole.size() / 2));
            const linger reset{1, 0};
            ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            ::shutdown(client, SHUT_RDWR);
            break;
        }
        case IppFault::Drip:
            // The header alone has over 60 bytes and so takes more than six seconds.
            for (char byte : whole) {
                if (!sendAll(client, std::string_view(&byte, 1))) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            break;
        case IppFault::EndlessAnswer:
            if (sendAll(client,
                        "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                        "Transfer-Encoding: chunked\r\n\r\n")) {
                // Chunk sizes are hexadecimal: 400 is 1024 bytes. No chunk of size 0 follows, so
                // the answer ends when a send fails or the server stops.
                const std::string chunk = "400\r\n" + std::string(0x400, '\x01') + "\r\n";
                while (sendAll(client, chunk)) {
                }
            }
            break;
        case IppFault::NotIpp: {
            const std::string noise(512, '\xa5');
            sendAll(client, header("200 OK", noise.size()) + noise);
            break;
        }
        case IppFault::NotHttp:
            sendAll(client, std::string(2048, '\xa5') + "\r\n\r\n");
            break;
        case IppFault::Silent:
            // Whatever else comes is read and left unanswered too, until the client goes.
            while (!stopping_) {
                // Bytes read here do not raise requests_, which stays at the request that led
                // here.
                pollfd watched{client, POLLIN, 0};
                char block[4096];
                if (::poll(&watched, 1, kPollMsec) > 0 &&
                    ::recv(client, block, sizeof block, 0) <= 0) {
                    break;
                }
            }
            break;
        case IppFault::ServerError:
            sendAll(client, header("500 Internal Server Error", 0));
            break;
        case IppFault::Redirect:
            // Names under .invalid never resolve, so a client that followed the redirect would
            // reach nobody.
            sendAll(client,
                    "HTTP/1.1 301 Moved Permanently\r\nLocation: http://elsewhere.invalid/\r\n"
                    "Content-Length: 0\r\n\r\n");
            break;
        case IppFault::Unauthorized:
            sendAll(client,
                    "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                    "Content-Length: 0\r\n\r\n");
            break;
    }
}
