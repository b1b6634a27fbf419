/*
 * Starts real display, tray and message-bus programs for tests as child processes that write to
 * files in a temporary folder. A started program is not ready at once, so constructors and start
 * methods poll until it shows itself through its output file, its socket or a helper command such
 * as xdotool or gdbus. When the time runs out the constructors throw and the start methods return
 * false, after which the log methods tell what the programs wrote. Tray and host are clients of
 * the server or daemon, so they are stopped before it.
 */
#include "testsupport/PrivateServices.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

// The condition is tested before the clock, so it runs at least once even with a timeout of zero.
// A slow condition is not cut short and can overrun the timeout by its own length.
bool pollFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Gives an empty string until the newline is there, so a poll never takes a half-written display
// number or address for the whole one.
std::string firstLine(const std::string& path) {
    const std::string text = ReadFile(path);
    const auto end = text.find('\n');
    return end == std::string::npos ? "" : text.substr(0, end);
}

// Whether the command exits with 0 within 5 s.
bool succeeds(const Launch& launch) {
    RunningProgram command(launch);
    // A command still running after 5 s gives std::nullopt, which does not equal 0 and so counts
    // as a failure; the program is stopped as the object goes.
    return command.waitForExit(std::chrono::seconds(5)) == 0;
}

// A property of the StatusNotifier watcher on the bus at `address`, as gdbus prints it, or
// std::nullopt while no watcher answers.
std::optional<std::string> watcherProperty(const std::string& address, const std::string& name) {
    // A folder for this query alone, so no answer of an earlier query can be read; it goes after
    // the answer has been copied into the result.
    const TempFolder folder;
    const std::string answer = folder.file("answer.txt");
    if (!succeeds(Launch{
            "/usr/bin/gdbus",
            {},
            answer,
            {"call", "--address", address, "--dest", "org.kde.StatusNotifierWatcher",
             "--object-path", "/StatusNotifierWatcher", "--method",
             "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher", name}})) {
        return std::nullopt;
    }
    return ReadFile(answer);
}

// Whether the StatusNotifier watcher on the bus at `address` knows of a host; std::nullopt
// while no watcher answers.
std::optional<bool> watcherKnowsHost(const std::string& address) {
    const auto reply = watcherProperty(address, "IsStatusNotifierHostRegistered");
    if (!reply) {
        return std::nullopt;
    }
    // The reply wraps the value, as in (<true>,), so the word is searched for rather than
    // compared.
    return reply->find("true") != std::string::npos;
}

}  // namespace

PrivateDisplay::PrivateDisplay(int width, int height) {
    // Xvfb writes the number of its display once it takes connections. Without -noreset it
    // starts afresh whenever its last client leaves, as each xdotool run does, and refuses a
    // client that connects meanwhile, such as a tray still starting.
    server_ = std::make_unique<RunningProgram>(
        Launch{"/usr/bin/Xvfb",
               {},
               folder_.file("display.txt"),
               {"-displayfd", "1", "-screen", "0",
                std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp",
                "-noreset"},
               folder_.file("xvfb.txt")});
    if (!pollFor([&] { return !firstLine(folder_.file("display.txt")).empty(); },
                 std::chrono::seconds(10))) {
        throw std::runtime_error("Xvfb did not start: " + ReadFile(folder_.file("xvfb.txt")));
    }
    // A first line of 99 becomes ":99", the form that DISPLAY takes for a local server.
    name_ = ":" + firstLine(folder_.file("display.txt"));
}

PrivateDisplay::~PrivateDisplay() {
    tray_.reset();
    server_.reset();
}

bool PrivateDisplay::startTray(const TrayDock& dock) {
    tray_ = std::make_unique<RunningProgram>(
        Launch{"/usr/bin/trayer",
               {{"DISPLAY", name_}},
               folder_.file("trayer.txt"),
               {"--edge", dock.edge, "--align", dock.align, "--widthtype", "request", "--height",
                "24", "--transparent", "false", "--tint", "0xc0c0c0"}});
    // The tray counts as started once the search for its window class succeeds. Each try may
    // itself take 5 s, so the wait can last about 15 s instead of 10.
    return pollFor(
        [&] {
            return succeeds(Launch{"/usr/bin/xdotool",
                                   {{"DISPLAY", name_}},
                                   folder_.file("search.txt"),
                                   {"search", "--classname", "trayer"}});
        },
        std::chrono::seconds(10));
}

std::string PrivateDisplay::trayLog() const {
    return ReadFile(folder_.file("trayer.txt"));
}

void PrivateDisplay::stopTray() {
    tray_.reset();
}

bool PrivateDisplay::setWorkArea(int x, int y, int width, int height) {
    // Position first, then size: 0, 0, 800, 576 leaves 24 rows free at the bottom of a screen 600
    // high. The format 32c makes xprop store the four as 32-bit cardinals.
    const std::string area = std::to_string(x) + ", " + std::to_string(y) + ", " +
                             std::to_string(width) + ", " + std::to_string(height);
    return succeeds(
        Launch{"/usr/bin/xprop",
               {{"DISPLAY", name_}},
               folder_.file("xprop.txt"),
               {"-root", "-format", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", area}});
}

PrivateBus::PrivateBus() {
    daemon_ = std::make_unique<RunningProgram>(
        Launch{"/usr/bin/dbus-daemon",
               {},
               folder_.file("address.txt"),
               {"--session", "--nofork", "--nopidfile", "--print-address=1"},
               folder_.file("daemon.txt")});
    // The daemon prints its address on descriptor 1, which is the file polled here; its errors go
    // to a separate file, so they cannot be mistaken for the address.
    if (!pollFor([&] { return !firstLine(folder_.file("address.txt")).empty(); },
                 std::chrono::seconds(10))) {
        throw std::runtime_error("dbus-daemon did not start: " +
                                 ReadFile(folder_.file("daemon.txt")));
    }
    address_ = firstLine(folder_.file("address.txt"));
}

PrivateBus::~PrivateBus() {
    host_.reset();
    watcher_.reset();
    daemon_.reset();
}

// gtk-sni-tray-standalone can run a watcher of its own (--watcher), but that one takes its
// name on the bus before it serves its object: a host that registers in between is refused
// (org.freedesktop.DBus.Error.UnknownObject), and the program ends. The watcher therefore runs
// as a program of its own, and the host starts once the watcher answers.
bool PrivateBus::startHost(const std::map<std::string, std::optional<std::string>>& display) {
    watcher_ = std::make_unique<RunningProgram>(Launch{"/usr/bin/status-notifier-watcher",
                                                       {{"DBUS_SESSION_BUS_ADDRESS", address_}},
                                                       folder_.file("watcher.txt")});
    std::optional<bool> answer;
    pollFor(
        [&] {
            // An answer of false is enough here: it shows that the watcher serves its object,
            // though no host has registered yet. The wait also ends early when the watcher has
            // exited.
            answer = watcherKnowsHost(address_);
            return answer.has_value() || !watcher_->running();
        },
        std::chrono::seconds(10));
    if (!answer) {
        return false;
    }
    // The caller's display settings are copied and the bus address set on top, so the host joins
    // this bus even if the caller's map names another. NO_AT_BRIDGE keeps GTK from looking for the
    // accessibility bus.
    auto environment = display;
    environment["DBUS_SESSION_BUS_ADDRESS"] = address_;
    environment["NO_AT_BRIDGE"] = "1";
    host_ = std::make_unique<RunningProgram>(
        Launch{"/usr/bin/gtk-sni-tray-standalone",
               environment,
               folder_.file("host.txt"),
               {"--bottom", "--center", "--length", "1 % 4", "--no-strut"}});
    pollFor([&] { return hostRegistered() || !host_->running(); }, std::chrono::seconds(15));
    // Asked anew, because the poll above also ends when the host exits or time runs out.
    return hostRegistered();
}

// Only the programs go; their output files stay in the folder, so the log can still be read
// afterwards.
void PrivateBus::stopHost() {
    host_.reset();
    watcher_.reset();
}

std::string PrivateBus::hostLog() const {
    return "the watcher wrote: " + ReadFile(folder_.file("watcher.txt")) +
           "\nthe host wrote: " + ReadFile(folder_.file("host.txt"));
}

bool PrivateBus::hostRegistered() const {
    return HostRegistered(address_);
}

// The type goes unchanged into the configuration, which must be written before the daemon starts
// and reads it. The policy lets any user connect, own any name and eavesdrop on messages.
OpenBus::OpenBus(const std::string& type) {
    const std::string socket = folder_.file("socket");
    folder_.write("bus.conf", R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>)" + type + R"(</type>
  <listen>unix:path=)" + socket + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)");
    // Every user reaches the socket through the folder.
    std::filesystem::permissions(
        folder_.path(), std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
        std::filesystem::perm_options::add);
    daemon_ = std::make_unique<RunningProgram>(
        Launch{"/usr/bin/dbus-daemon",
               {},
               folder_.file("daemon.txt"),
               {"--config-file=" + folder_.file("bus.conf"), "--nofork", "--nopidfile"}});
    // The socket's path is chosen here, so its appearance in the folder serves as the sign of
    // readiness and no printed address is needed.
    if (!pollFor([&] { return std::filesystem::exists(socket); }, std::chrono::seconds(10))) {
        throw std::runtime_error("dbus-daemon did not start: " +
                                 ReadFile(folder_.file("daemon.txt")));
    }
    address_ = "unix:path=" + socket;
}

OpenBus::~OpenBus() = default;

bool HostRegistered(const std::string& address) {
    // No answer from a watcher counts the same as a watcher without a host.
    return watcherKnowsHost(address).value_or(false);
}

std::vector<std::string> RegisteredItems(const std::string& address) {
    // gdbus prints them as (<['org.kde.StatusNotifierItem-1234-1', ':1.8']>,)
    const std::string reply =
        watcherProperty(address, "RegisteredStatusNotifierItems").value_or("");
    std::vector<std::string> items;
    // Takes the text between each pair of quotes, then looks for the next pair after the closing
    // one. The reply shown above gives two entries, the item's name and ":1.8"; no watcher gives
    // an empty list, and a quote left open ends the search.
    for (auto open = reply.find('\''); open != std::string::npos;) {
        const auto close = reply.find('\'', open + 1);
        if (close == std::string::npos) {
            break;
        }
        items.push_back(reply.substr(open + 1, close - open - 1));
        open = reply.find('\'', close + 1);
    }
    return items;
}

std::vector<std::string> ItemsOf(const std::string& address, pid_t pid) {
    std::vector<std::string> mine;
    for (const std::string& item : RegisteredItems(address)) {
        // The dashes on both sides keep a process id from matching part of a longer one: "-123-"
        // is not found in "org.kde.StatusNotifierItem-1234-1", while "-1234-" is.
        if (item.find("-" + std::to_string(pid) + "-") != std::string::npos) {
            mine.push_back(item);
        }
    }
    return mine;
}

}  // namespace testsupport
