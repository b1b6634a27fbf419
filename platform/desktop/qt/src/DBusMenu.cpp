/*
 * Exports a tray menu over D-Bus for a host that draws it itself, and turns the host's events into
 * the program's answer. When the host opens the menu or asks about it, askProgram plays a left
 * click, and the program's entries come in through run, which publishes them. stage_ decides what
 * run does next: return at once after a mere refresh, or block in a nested event loop until a
 * choice is made, the menu stays closed or this object goes. patience_ limits the wait for
 * entries, grace_ the wait for a choice after closing.
 */
#include "DBusMenu.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMetaType>
#include <QEventLoop>
#include <algorithm>

#include "Conversions.h"
#include "Modal.h"

namespace desktop::qt {

// Each child travels inside a variant, because a D-Bus signature cannot contain itself. Wrapping a
// child calls this operator again for its own children. The field order must match the reading
// operator below.
QDBusArgument& operator<<(QDBusArgument& out, const MenuLayoutItem& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.beginArray(qMetaTypeId<QDBusVariant>());
    for (const MenuLayoutItem& child : item.children) {
        out << QDBusVariant(QVariant::fromValue(child));
    }
    out.endArray();
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, MenuLayoutItem& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    in.beginArray();
    // The item may be reused by the caller, so old children must not stay in front of the new
    // ones.
    item.children.clear();
    while (!in.atEnd()) {
        QDBusVariant child;
        in >> child;
        item.children.push_back(qdbus_cast<MenuLayoutItem>(child.variant()));
    }
    in.endArray();
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const MenuItemProperties& item) {
    out.beginStructure();
    out << item.id << item.properties;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, MenuItemProperties& item) {
    in.beginStructure();
    in >> item.id >> item.properties;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const MenuItemPropertyNames& item) {
    out.beginStructure();
    out << item.id << item.names;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, MenuItemPropertyNames& item) {
    in.beginStructure();
    in >> item.id >> item.names;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const MenuEvent& event) {
    out.beginStructure();
    out << event.id << event.eventId << event.data << event.timestamp;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, MenuEvent& event) {
    in.beginStructure();
    in >> event.id >> event.eventId >> event.data >> event.timestamp;
    in.endStructure();
    return in;
}

namespace {

// A host that closes its menu as a choice is made may say so before it sends the choice.
constexpr int kChoiceAfterCloseMs = 500;
// The program builds its menu at once, within the second its printers may take; a click it
// does not answer (its icon has no menu) leaves the host's menu as it was.
constexpr int kBuildPatienceMs = 5000;
// How long a due refresh waits before it looks again whether a modal question is still running.
constexpr int kModalRetryMs = 250;

// An underscore marks a mnemonic in a dbusmenu label; ours are shown literally.
QString literalLabel(const std::string& caption) {
    return toQString(caption).replace(QLatin1Char('_'), QLatin1String("__"));
}

// Compares each field of MenuEntry; a field left out here could change without the host being
// told.
bool sameEntry(const MenuEntry& a, const MenuEntry& b) {
    return a.caption == b.caption && a.checked == b.checked && a.separator == b.separator;
}

// Keeps the named properties; an empty list of names asks for all of them.
QVariantMap only(QVariantMap properties, const QStringList& names) {
    if (names.isEmpty()) {
        return properties;
    }
    for (auto it = properties.begin(); it != properties.end();) {
        it = names.contains(it.key()) ? std::next(it) : properties.erase(it);
    }
    return properties;
}

}  // namespace

// The program's wait for a choice; it outlives the menu, which may go while the wait runs.
struct DBusMenu::Wait {
    QEventLoop loop;
    std::optional<std::size_t> chosen;
};

void DBusMenu::registerTypes() {
    // The static makes the registration run once per process, however many menus are created. The
    // lists need their own entries beside their element types.
    static const bool registered = [] {
        qDBusRegisterMetaType<MenuLayoutItem>();
        qDBusRegisterMetaType<MenuItemProperties>();
        qDBusRegisterMetaType<QList<MenuItemProperties>>();
        qDBusRegisterMetaType<MenuItemPropertyNames>();
        qDBusRegisterMetaType<QList<MenuItemPropertyNames>>();
        qDBusRegisterMetaType<MenuEvent>();
        qDBusRegisterMetaType<QList<MenuEvent>>();
        return true;
    }();
    (void)registered;
}

QDBusObjectPath DBusMenu::path() {
    return QDBusObjectPath(QStringLiteral("/MenuBar"));
}

DBusMenu::DBusMenu(QDBusConnection bus, TrayMouse click)
    : bus_(std::move(bus)), click_(std::move(click)) {
    // Comes before the object is exported, since Qt can marshal the slots' own types only once
    // they are registered.
    registerTypes();
    patience_.setSingleShot(true);
    patience_.setInterval(kBuildPatienceMs);
    connect(&patience_, &QTimer::timeout, this, [this] { giveUp(); });
    grace_.setSingleShot(true);
    grace_.setInterval(kChoiceAfterCloseMs);
    connect(&grace_, &QTimer::timeout, this, [this] { finish(std::nullopt); });
    refresh_.setSingleShot(true);
    connect(&refresh_, &QTimer::timeout, this, [this] {
        // A refresh that comes due while the menu is in use is dropped, not postponed. One that
        // meets a modal question tries again later, so that the simulated click does not reach the
        // program in the middle of it.
        if (stage_ != Stage::Idle) {
            return;
        }
        if (ModalScope::running()) {
            refresh_.start(kModalRetryMs);
            return;
        }
        askProgram(Stage::Refreshing);
    });
    bus_.registerObject(path().path(), this,
                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                            QDBusConnection::ExportAllProperties);
    // A host may show the menu before it asks for it.
    refreshSoon();
}

DBusMenu::~DBusMenu() {
    // Leaves the bus first, so that no new call comes in. Then the host gets its outstanding
    // reply, and a waiting run wakes with no choice.
    bus_.unregisterObject(path().path());
    answerAboutToShow(false);
    if (wait_) {
        wait_->loop.quit();
    }
}

// True from askProgram until the program calls run or giveUp ends the wait.
bool DBusMenu::awaitingEntries() const {
    return stage_ == Stage::Refreshing || stage_ == Stage::Opening;
}

// Publishes the entries and returns the index of the chosen one, or std::nullopt for none. After a
// refresh it returns at once without calling shown, which to the program looks like a menu the
// user dismissed.
std::optional<std::size_t> DBusMenu::run(const std::vector<MenuEntry>& entries,
                                         const std::function<void()>& shown) {
    patience_.stop();
    answerAboutToShow(setEntries(entries));
    if (stage_ == Stage::Refreshing) {
        stage_ = Stage::Idle;
        return std::nullopt;
    }
    shown();
    // The user was faster than the program: the click or the closing already happened on the
    // previous menu, so there is nothing to wait for. A click wins over a closing.
    if (clickedEarly_ || closedEarly_) {
        const std::optional<std::size_t> answer = earlyAnswer(entries);
        clickedEarly_.reset();
        closedEarly_ = false;
        stage_ = Stage::Idle;
        if (answer) {
            refreshSoon();
        }
        return answer;
    }
    stage_ = Stage::Showing;
    const auto wait = std::make_shared<Wait>();
    // The local pointer keeps the loop alive when finish drops wait_ or the menu is destroyed.
    // After exec returns, this object may be gone, so only the local may be used.
    wait_ = wait;
    wait->loop.exec();
    return wait->chosen;
}

// Takes over entries without waiting for a choice; neither the stage nor the timers change.
void DBusMenu::keep(const std::vector<MenuEntry>& entries) {
    setEntries(entries);
}

void DBusMenu::refreshSoon() {
    refresh_.start(0);
}

uint DBusMenu::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         MenuLayoutItem& layout) {
    if (!known(parentId)) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(parentId));
        return 0;
    }
    layout = itemOf(parentId, propertyNames);
    // The menu is flat, so any depth but 0 gives the full list of items.
    if (parentId == 0 && recursionDepth != 0) {
        for (const int id : ids_) {
            layout.children.push_back(itemOf(id, propertyNames));
        }
    }
    return revision_;
}

// An empty list of ids asks for the root and all items; unknown ids are left out without an error.
QList<MenuItemProperties> DBusMenu::GetGroupProperties(const QList<int>& ids,
                                                       const QStringList& propertyNames) {
    QList<int> wanted = ids;
    if (wanted.isEmpty()) {
        wanted.push_back(0);
        wanted.append(QList<int>(ids_.begin(), ids_.end()));
    }
    QList<MenuItemProperties> found;
    for (const int id : wanted) {
        if (known(id)) {
            found.push_back({id, propertiesOf(id, propertyNames)});
        }
    }
    return found;
}

QDBusVariant DBusMenu::GetProperty(int id, const QString& name) {
    const QVariantMap properties = known(id) ? propertiesOf(id, {name}) : QVariantMap();
    if (!properties.contains(name)) {
        sendErrorReply(QDBusError::InvalidArgs,
                       QStringLiteral("menu item %1 has no property %2").arg(id).arg(name));
        return {};
    }
    return QDBusVariant(properties.value(name));
}

void DBusMenu::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!known(id)) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(id));
        return;
    }
    handle(id, eventId);
}

// Each id is checked just before its event is handled, because handling an earlier event may have
// changed the menu. The call fails only when all ids are unknown; otherwise the unknown ones are
// returned.
QList<int> DBusMenu::EventGroup(const QList<MenuEvent>& events) {
    QList<int> unknown;
    for (const MenuEvent& event : events) {
        if (known(event.id)) {
            handle(event.id, event.eventId);
        } else {
            unknown.push_back(event.id);
        }
    }
    if (!events.isEmpty() && unknown.size() == events.size()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such menu items"));
    }
    return unknown;
}

bool DBusMenu::AboutToShow(int id) {
    if (!known(id)) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(id));
        return false;
    }
    // Only the root has items to build; while the host shows the menu it is current.
    if (id != 0 || stage_ == Stage::Showing) {
        return false;
    }
    if (stage_ == Stage::Idle) {
        askProgram(Stage::Refreshing);
    }
    // Only one delayed call is remembered, so an earlier one must get its answer before it is
    // overwritten.
    answerAboutToShow(false);
    // The reply is sent later by answerAboutToShow, when run has the entries or patience runs out;
    // the value returned below is not sent.
    setDelayedReply(true);
    aboutToShow_ = message();
    return false;
}

QList<int> DBusMenu::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    for (const int id : ids) {
        if (!known(id)) {
            idErrors.push_back(id);
        } else if (id == 0 && stage_ == Stage::Idle) {
            // LayoutUpdated tells the host when the new menu differs.
            askProgram(Stage::Refreshing);
        }
    }
    // Unlike AboutToShow, this replies at once and reports no item as needing an update.
    return {};
}

bool DBusMenu::known(int id) const {
    return id == 0 || indexOf(id).has_value();
}

std::optional<std::size_t> DBusMenu::indexOf(int id) const {
    const auto found = std::find(ids_.begin(), ids_.end(), id);
    if (found == ids_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - ids_.begin());
}

// The id must be known: an item's entry is looked up without a check. ids_ and entries_ run in
// parallel.
QVariantMap DBusMenu::propertiesOf(int id, const QStringList& names) const {
    QVariantMap properties;
    if (id == 0) {
        properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return only(properties, names);
    }
    const MenuEntry& entry = entries_[*indexOf(id)];
    if (entry.separator) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        return only(properties, names);
    }
    properties.insert(QStringLiteral("label"), literalLabel(entry.caption));
    // Only a checked item carries a check mark; the others show nothing in its place.
    if (entry.checked) {
        properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        properties.insert(QStringLiteral("toggle-state"), 1);
    }
    return only(properties, names);
}

MenuLayoutItem DBusMenu::itemOf(int id, const QStringList& names) const {
    return {id, propertiesOf(id, names), {}};
}

// Returns whether anything changed; equal entries cause neither a new revision nor a signal.
bool DBusMenu::setEntries(const std::vector<MenuEntry>& entries) {
    if (std::equal(entries.begin(), entries.end(), entries_.begin(), entries_.end(), sameEntry)) {
        return false;
    }
    std::vector<int> ids;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An entry keeps its id only if it is unchanged at the same position. With ids 4, 5, 6 and
        // nextId_ at 7, replacing the middle entry gives 4, 7, 6, so a late click on 5 is unknown
        // and cannot hit the new entry.
        const bool kept = i < entries_.size() && sameEntry(entries[i], entries_[i]);
        ids.push_back(kept ? ids_[i] : nextId_++);
    }
    ids_ = std::move(ids);
    entries_ = entries;
    ++revision_;
    Q_EMIT LayoutUpdated(revision_, 0);
    return true;
}

void DBusMenu::handle(int id, const QString& eventId) {
    if (id == 0 && eventId == QLatin1String("opened")) {
        // Opened again within the grace time: the earlier wait ends without a choice. finish sets
        // the stage to Idle, so the next test asks the program afresh.
        if (stage_ == Stage::Showing && grace_.isActive()) {
            finish(std::nullopt);
        }
        if (stage_ == Stage::Idle) {
            askProgram(Stage::Opening);
        } else if (stage_ == Stage::Refreshing) {
            // The entries already asked for will now be shown, so run must wait for a choice
            // instead of returning.
            stage_ = Stage::Opening;
        }
    } else if (id == 0 && eventId == QLatin1String("closed")) {
        if (stage_ == Stage::Showing) {
            // Not finished yet, since the click may still follow; only when grace_ runs out does
            // the closing count as no choice.
            grace_.start();
        } else if (stage_ == Stage::Opening) {
            closedEarly_ = true;
        }
    } else if (id != 0 && eventId == QLatin1String("clicked")) {
        // Both callers have checked the id with known, so the index exists.
        const std::size_t index = *indexOf(id);
        if (entries_[index].separator) {
            return;
        }
        if (stage_ == Stage::Showing) {
            finish(index);
            return;
        }
        // The entry is copied, not its index, because run may replace the entries before the
        // choice is looked up.
        clickedEarly_ = entries_[index];
        if (stage_ == Stage::Idle) {
            askProgram(Stage::Opening);
        } else {
            stage_ = Stage::Opening;
        }
    }
}

// The stage and the timer are set before the clicks, since a handler that calls run at once relies
// on the one and stops the other.
void DBusMenu::askProgram(Stage stage) {
    stage_ = stage;
    patience_.start();
    click_(MouseButton::Left, TrayAction::Press);
    click_(MouseButton::Left, TrayAction::Release);
}

void DBusMenu::answerAboutToShow(bool needUpdate) {
    if (aboutToShow_) {
        bus_.send(aboutToShow_->createReply(QVariant(needUpdate)));
        aboutToShow_.reset();
    }
}

// Ends the showing and hands the choice to the waiting run, which returns once its loop unwinds. A
// choice may change the program's check marks, so the entries are then fetched again.
void DBusMenu::finish(std::optional<std::size_t> chosen) {
    grace_.stop();
    stage_ = Stage::Idle;
    if (wait_) {
        wait_->chosen = chosen;
        wait_->loop.quit();
        wait_.reset();
    }
    if (chosen) {
        refreshSoon();
    }
}

// The program did not answer in time. Back in Idle, the next opening asks it again.
void DBusMenu::giveUp() {
    answerAboutToShow(false);
    clickedEarly_.reset();
    closedEarly_ = false;
    stage_ = Stage::Idle;
}

// The entry of the name chosen in the menu the host showed before the program's came.
std::optional<std::size_t> DBusMenu::earlyAnswer(const std::vector<MenuEntry>& entries) const {
    if (!clickedEarly_) {
        return std::nullopt;
    }
    // Matched by caption alone, since the check mark may have changed meanwhile. Of several equal
    // captions the first wins; a caption that is gone gives no choice.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].separator && entries[i].caption == clickedEarly_->caption) {
            return i;
        }
    }
    return std::nullopt;
}

}  // namespace desktop::qt
