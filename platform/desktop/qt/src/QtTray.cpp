#include "QtTray.h"

#include <chrono>
#include <cstdio>

#include "Conversions.h"

namespace desktop::qt {
namespace {

// How long the icon may wait for a tray before the program says that it cannot be seen.
constexpr std::chrono::seconds kPatience{10};

}  // namespace

QtTrayIcon::QtTrayIcon(TrayIcons& icons, const Image& picture, std::string_view tip,
                       TrayEvents events)
    : icons_(&icons), id_(0), look_{toQIcon(picture), toQString(tip)} {
    id_ = icons.add(*this, std::move(events));
    placeWith(icons.preferred());
}

QtTrayIcon::~QtTrayIcon() {
    placed_.reset();
    if (icons_) {
        icons_->remove(id_);
    }
}

void QtTrayIcon::update(const Image& picture, std::string_view tip) {
    look_ = {toQIcon(picture), toQString(tip)};
    if (placed_) {
        placed_->show(look_);
    }
}

void QtTrayIcon::placeWith(TrayProtocol* protocol) {
    placed_.reset();
    placedWith_ = protocol;
    if (protocol && icons_) {
        placed_ = protocol->place(look_, icons_->mouseFor(id_));
    }
}

TrayIcons::TrayIcons(std::vector<std::unique_ptr<TrayProtocol>> protocols, std::string programName)
    : protocols_(std::move(protocols)), programName_(std::move(programName)) {
    for (const auto& protocol : protocols_) {
        protocol->setTrayChangedHandler(
            [this, changed = protocol.get()] { trayChanged(*changed); });
    }
    patienceTimer_.setSingleShot(true);
    // A coarse timer may fire up to 5 % early, before the tray had its full time.
    patienceTimer_.setTimerType(Qt::PreciseTimer);
    connect(&patienceTimer_, &QTimer::timeout, this, [this] { warnIfUnplaced(); });
}

// Icons that outlive the desktop are left without a tray.
TrayIcons::~TrayIcons() {
    for (auto& [id, registered] : icons_) {
        registered.icon->placeWith(nullptr);
        registered.icon->icons_ = nullptr;
    }
    for (const auto& protocol : protocols_) {
        protocol->setTrayChangedHandler({});
    }
}

TrayProtocol* TrayIcons::preferred() const {
    for (const auto& protocol : protocols_) {
        if (protocol->available()) {
            return protocol.get();
        }
    }
    return nullptr;
}

HostMenu* TrayIcons::menuHost() const {
    const auto found = icons_.find(lastClicked_);
    if (found == icons_.end() || !found->second.icon->placed_) {
        return nullptr;
    }
    return found->second.icon->placed_->hostMenu();
}

std::uint64_t TrayIcons::add(QtTrayIcon& icon, TrayEvents events) {
    const std::uint64_t id = nextId_++;
    icons_[id] = {&icon, std::move(events)};
    if (!asked_) {
        asked_ = true;
        patienceTimer_.start(kPatience);
    }
    return id;
}

void TrayIcons::remove(std::uint64_t id) {
    icons_.erase(id);
}

TrayMouse TrayIcons::mouseFor(std::uint64_t id) {
    return [this, id](MouseButton button, TrayAction action) { enqueue({id, button, action}); };
}

// An icon placed through the protocol whose tray changed is placed again even when that
// protocol stays the preferred one: its tray may be a new one that has never seen it.
void TrayIcons::trayChanged(TrayProtocol& changed) {
    TrayProtocol* const best = preferred();
    for (auto& [id, registered] : icons_) {
        QtTrayIcon& icon = *registered.icon;
        if (icon.placedWith_ != best || icon.placedWith_ == &changed) {
            icon.placeWith(best);
        }
    }
}

void TrayIcons::warnIfUnplaced() {
    if (preferred()) {
        return;
    }
    std::string reasons;
    for (const auto& protocol : protocols_) {
        reasons += (reasons.empty() ? "" : " and ") + protocol->absence();
    }
    std::fprintf(stderr, "%s: the tray icon cannot be shown: %s; it appears when a tray starts\n",
                 programName_.c_str(), reasons.c_str());
    std::fflush(stderr);
}

void TrayIcons::enqueue(Pending pending) {
    pending_.push_back(pending);
    if (!deliveryPosted_) {
        deliveryPosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { deliverPending(); }, Qt::QueuedConnection);
    }
}

// The host's handlers run from the event loop, in order; one of them may open a modal loop,
// inside which later events are delivered by a fresh call.
void TrayIcons::deliverPending() {
    deliveryPosted_ = false;
    while (!pending_.empty()) {
        const Pending next = pending_.front();
        pending_.pop_front();
        const auto found = icons_.find(next.icon);
        if (found == icons_.end() || !found->second.events.mouse) {
            continue;
        }
        if (next.action != TrayAction::Move) {
            lastClicked_ = next.icon;
        }
        const auto mouse = found->second.events.mouse;
        mouse(next.button, next.action);
    }
}

}  // namespace desktop::qt
