#pragma once

// An IPP server of the test's own on the loopback, which answers every request with its list
// of printers, or with the fault it is set to, and counts what it was asked. It ends with the
// object, cutting off whatever it still serves.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class IppFault {
    None,
    ResetMidAnswer,  // half the answer, then a reset
    Drip,            // the answer a byte every 100 ms
    EndlessAnswer,   // chunks without end
    NotIpp,          // HTTP 200 with bytes that are not IPP
    NotHttp,         // bytes that are not HTTP
    Silent,          // the request read, never answered
    ServerError,     // HTTP 500
    Redirect,        // HTTP 301 to another server
    Unauthorized,    // HTTP 401, asking for a password
};

class FakeIppServer {
public:
    explicit FakeIppServer(std::vector<std::string> printers = {"Alpha", "beta", "Gamma"});
    FakeIppServer(const FakeIppServer&) = delete;
    FakeIppServer& operator=(const FakeIppServer&) = delete;
    ~FakeIppServer();

    // What CUPS_SERVER names to reach it: "127.0.0.1:PORT".
    std::string address() const;
    int port() const { return port_; }

    void setFault(IppFault fault) { fault_ = fault; }
    // Whether it ends each connection after its answer, as a scheduler does when it restarts.
    void setClosesAfterAnswer(bool closes) { closesAfterAnswer_ = closes; }

    int connections() const { return connections_; }
    int requests() const { return requests_; }

private:
    void acceptConnections();
    void serve(int client);
    bool readRequest(int client);
    void answer(int client);
    bool sendAll(int client, std::string_view bytes);

    std::string answer_;  // the HTTP body: the printers as CUPS-Get-Printers answers them
    int listener_ = -1;
    int port_ = 0;
    std::atomic<IppFault> fault_{IppFault::None};
    std::atomic<bool> closesAfterAnswer_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    std::vector<int> clients_;
    std::vector<std::thread> servers_;
    std::thread acceptor_;
};
