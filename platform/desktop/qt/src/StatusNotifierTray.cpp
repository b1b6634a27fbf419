/*
 * Puts icons into a StatusNotifier tray over D-Bus and tells the program when such a tray comes or
 * goes. Watch follows the watcher's name and its host on the shared session bus, and place() makes
 * an icon only while both are there. Each StatusNotifierIcon exports an ItemAdaptor on its own
 * connection and then asks the watcher to list it. A new look is stored first and then signalled,
 * so that the host reads it back as properties; clicks return through the TrayMouse callback. The
 * D-Bus types have to be registered before an icon is exported, which the StatusNotifierTray
 * constructor sees to.
 */
#include "StatusNotifierTray.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <QtEndian>
#include <atomic>

#include "DBusMenu.h"

namespace desktop::qt {
namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// A watcher that has just taken its name may not answer yet; a registration is tried again
// this often, for as long as the watcher keeps its name.
constexpr int kRegisterRetryMs = 250;
// 40 attempts have 39 waits of 250 ms between them, so registration is given up after about 9.75 s
// plus the time the calls take.
constexpr int kRegisterAttempts = 40;
constexpr int kQueryTimeoutMs = 1000;

}  // namespace

// The item's picture at one size: ARGB32 pixels in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;
};
using SniPixmaps = QList<SniPixmap>;

struct SniToolTip {
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString text;
};

}  // namespace desktop::qt

// The macro specialises a Qt template in the global namespace, so desktop::qt is closed here and
// opened again below. Qt covers QList of a declared type by itself.
Q_DECLARE_METATYPE(desktop::qt::SniPixmap)
Q_DECLARE_METATYPE(desktop::qt::SniToolTip)

namespace desktop::qt {

// The field order is the wire format: two ints and a byte array in a structure give the D-Bus
// signature (iiay).
QDBusArgument& operator<<(QDBusArgument& out, const SniPixmap& pixmap) {
    out.beginStructure();
    out << pixmap.width << pixmap.height << pixmap.argb;
    out.endStructure();
    return out;
}

// qDBusRegisterMetaType needs both directions; the reader must take the fields in the order in
// which they are written.
const QDBusArgument& operator>>(const QDBusArgument& in, SniPixmap& pixmap) {
    in.beginStructure();
    in >> pixmap.width >> pixmap.height >> pixmap.argb;
    in.endStructure();
    return in;
}

// Gives the signature (sa(iiay)ss); Qt's own QList operator writes the list and calls the
// SniPixmap operator for its elements.
QDBusArgument& operator<<(QDBusArgument& out, const SniToolTip& tip) {
    out.beginStructure();
    out << tip.iconName << tip.pixmaps << tip.title << tip.text;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, SniToolTip& tip) {
    in.beginStructure();
    in >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    in.endStructure();
    return in;
}

namespace {

// The static's initialiser runs once per process, however many trays are made. Unregistered, these
// types could not be marshalled for the IconPixmap and ToolTip properties.
void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<SniPixmap>();
        qDBusRegisterMetaType<SniPixmaps>();
        qDBusRegisterMetaType<SniToolTip>();
        return true;
    }();
    (void)registered;
}

// Renders one picture for each size the icon lists; an icon that lists none is rendered once, at
// 32 x 32.
SniPixmaps pixmapsOf(const QIcon& icon) {
    SniPixmaps pixmaps;
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty()) {
        sizes = {QSize(32, 32)};
    }
    for (const QSize& size : sizes) {
        // icon.pixmap() may return another size than the one asked for, so scaled() brings the
        // image to exactly that size, stretching it if the proportions differ.
        const QImage image =
            icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32).scaled(size);
        SniPixmap pixmap{image.width(), image.height(), {}};
        // Rows are packed at four bytes a pixel: 32 x 32 needs 4096 bytes. The buffer gets its
        // size before data() is taken, since a later resize could move it.
        pixmap.argb.resize(static_cast<qsizetype>(image.width()) * image.height() * 4);
        auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
        for (int y = 0; y < image.height(); ++y) {
            // Rows are read one by one, as QImage decides where each starts. A pixel 0xFF102030
            // ends up as the bytes FF 10 20 30 on any machine.
            const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                *out++ = qToBigEndian(line[x]);
            }
        }
        pixmaps.push_back(pixmap);
    }
    return pixmaps;
}

// What the item shows and answers; the host reads its properties and calls its methods.
class ItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(desktop::qt::SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(desktop::qt::SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    ItemAdaptor(QObject* item, const TrayIdentity& identity, const TrayLook& look, TrayMouse mouse)
        : QDBusAbstractAdaptor(item), identity_(identity), mouse_(std::move(mouse)) {
        setLook(look);
    }

    // Renders the pictures once, so that property reads only hand out the stored list. It sends no
    // signal; StatusNotifierIcon::show() does that afterwards.
    void setLook(const TrayLook& look) {
        pixmaps_ = pixmapsOf(look.picture);
        tip_ = look.tip;
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return identity_.id; }
    QString title() const { return identity_.title; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return {}; }
    SniPixmaps iconPixmap() const { return pixmaps_; }
    SniToolTip toolTip() const { return {{}, {}, tip_, {}}; }
    // The icon stands for its menu: a host that draws the menu opens it at a click, as the
    // program does; one that calls Activate or ContextMenu gets the program's own menu.
    bool itemIsMenu() const { return true; }
    QDBusObjectPath menu() const { return DBusMenu::path(); }

public Q_SLOTS:
    void Activate(int, int) { click(MouseButton::Left); }
    void ContextMenu(int, int) { click(MouseButton::Right); }
    void SecondaryActivate(int, int) { click(MouseButton::Middle); }
    void Scroll(int, const QString&) {}

Q_SIGNALS:
    void NewIcon();
    void NewToolTip();
    void NewTitle();
    void NewStatus(const QString& status);

private:
    void click(MouseButton button) {
        mouse_(button, TrayAction::Press);
        mouse_(button, TrayAction::Release);
    }

    TrayIdentity identity_;
    TrayMouse mouse_;
    SniPixmaps pixmaps_;
    QString tip_;
};

class StatusNotifierIcon final : public PlacedTrayIcon {
public:
    StatusNotifierIcon(const TrayIdentity& identity, const TrayLook& look, TrayMouse mouse)
        : connectionName_(uniqueName()),
          service_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(connectionName_.section(QLatin1Char('-'), -1))),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)) {
        // mouse is passed on here before the next line moves it away; in the other order the menu
        // would get a moved-from callback.
        menu_ = std::make_unique<DBusMenu>(bus_, mouse);
        adaptor_ = new ItemAdaptor(&item_, identity, look, std::move(mouse));
        // The object and the service name are in place before the watcher hears of them, so a host
        // that reads the item at once finds it.
        bus_.registerObject(kItemPath, &item_, QDBusConnection::ExportAdaptors);
        bus_.registerService(service_);
        registerWithWatcher(kRegisterAttempts);
    }

    ~StatusNotifierIcon() override {
        // The menu was built on bus_, so it goes while that connection is still open.
        menu_.reset();
        bus_.unregisterObject(kItemPath);
        bus_.unregisterService(service_);
        // This gives up the connection's name; the connection itself closes once the last
        // QDBusConnection handle to it, bus_ included, is gone.
        QDBusConnection::disconnectFromBus(connectionName_);
    }
    StatusNotifierIcon(const StatusNotifierIcon&) = delete;
    StatusNotifierIcon& operator=(const StatusNotifierIcon&) = delete;

    void show(const TrayLook& look) override {
        adaptor_->setLook(look);
        Q_EMIT adaptor_->NewIcon();
        Q_EMIT adaptor_->NewToolTip();
    }

    HostMenu* hostMenu() override { return menu_.get(); }

private:
    // connectToBus() hands back the existing connection for a name already in use, so each icon
    // needs a new one. The number also ends the service name: "vantrel-tray-item-3" in process
    // 4321 gives "org.kde.StatusNotifierItem-4321-3".
    static QString uniqueName() {
        static std::atomic<int> next{1};
        return QStringLiteral("vantrel-tray-item-%1").arg(next++);
    }

    // attemptsLeft counts the call made now, so a failure at 1 is the last. The call does not
    // block, and any error leads to another try.
    void registerWithWatcher(int attemptsLeft) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherInterface,
                                           QStringLiteral("RegisterStatusNotifierItem"));
        call << service_;
        auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), &item_);
        QObject::connect(pending, &QDBusPendingCallWatcher::finished, &item_,
                         [this, attemptsLeft](QDBusPendingCallWatcher* finished) {
                             finished->deleteLater();
                             if (finished->isError() && attemptsLeft > 1) {
                                 QTimer::singleShot(kRegisterRetryMs, &item_, [this, attemptsLeft] {
                                     registerWithWatcher(attemptsLeft - 1);
                                 });
                             }
                         });
    }

    // Declared before service_ and bus_, which are initialised from it; members are initialised in
    // this order.
    QString connectionName_;
    QString service_;
    QDBusConnection bus_;
    // Context of the pending calls and retry timers: destroying it drops them, so their lambdas
    // cannot run on a destroyed icon.
    QObject item_;
    ItemAdaptor* adaptor_ = nullptr;  // owned by item_
    std::unique_ptr<DBusMenu> menu_;
};

}  // namespace

// Follows the watcher on the session bus: whether one owns its name, and whether it knows of
// a host.
class StatusNotifierTray::Watch final : public QObject {
    Q_OBJECT

public:
    // Writes the first state straight into the fields instead of through setState(), so changed is
    // not called while the owner is still being constructed. Without a session bus nothing is
    // watched and available() stays false.
    explicit Watch(std::function<void()> changed)
        : bus_(QDBusConnection::sessionBus()), changed_(std::move(changed)) {
        if (!bus_.isConnected()) {
            return;
        }
        auto* names = new QDBusServiceWatcher(kWatcherService, bus_,
                                              QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(names, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) {
                    // What was known of a host belonged to the old watcher. When a watcher with a
                    // host is replaced, available() turns false and, if the new one reports a
                    // host, true again: two calls of changed_.
                    setState(owner, false);
                    if (!owner.isEmpty()) {
                        askForHost();
                    }
                });
        bus_.connect(kWatcherService, kWatcherPath, kWatcherInterface,
                     QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
        // Another host may remain when one leaves, so the watcher is asked rather than the flag
        // cleared.
        bus_.connect(kWatcherService, kWatcherPath, kWatcherInterface,
                     QStringLiteral("StatusNotifierHostUnregistered"), this, SLOT(askForHost()));

        // At start the answer is waited for, so that the first icon goes straight to the
        // tray that is there.
        const QDBusReply<QString> owner = bus_.interface()->serviceOwner(kWatcherService);
        if (owner.isValid()) {
            // An error or a timeout leaves host_ false though owner_ is set; a later
            // StatusNotifierHostRegistered signal still makes the tray available.
            const QDBusMessage reply = bus_.call(hostQuestion(), QDBus::Block, kQueryTimeoutMs);
            owner_ = owner.value();
            host_ = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
                    reply.arguments().first().value<QDBusVariant>().variant().toBool();
        }
    }

    bool connected() const { return bus_.isConnected(); }
    bool available() const { return !owner_.isEmpty() && host_; }

private Q_SLOTS:
    void hostRegistered() { setState(owner_, true); }

    void askForHost() {
        // If the watcher is replaced before it answers, the remembered owner no longer matches and
        // the late answer is dropped; the owner change has sent a question of its own.
        const QString asked = owner_;
        auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(hostQuestion()), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this, asked](QDBusPendingCallWatcher* finished) {
                    finished->deleteLater();
                    const QDBusPendingReply<QDBusVariant> reply = *finished;
                    if (asked == owner_) {
                        setState(owner_, reply.isValid() && reply.value().variant().toBool());
                    }
                });
    }

private:
    // Properties.Get answers with a variant, which is why both callers unwrap a QDBusVariant.
    static QDBusMessage hostQuestion() {
        QDBusMessage question = QDBusMessage::createMethodCall(
            kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        question << kWatcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
        return question;
    }

    // Reads the old availability before overwriting the fields and calls changed_ only when it
    // flips: a new watcher without a host, after none at all, passes silently.
    void setState(const QString& owner, bool host) {
        const bool wasAvailable = available();
        owner_ = owner;
        host_ = host;
        if (available() != wasAvailable) {
            changed_();
        }
    }

    QDBusConnection bus_;
    std::function<void()> changed_;
    QString owner_;  // the watcher's unique name; empty while there is none
    bool host_ = false;
};

StatusNotifierTray::StatusNotifierTray(TrayIdentity identity)
    : identity_(std::move(identity)), watch_(std::make_unique<Watch>([this] { trayChanged(); })) {
    registerTypes();
}

StatusNotifierTray::~StatusNotifierTray() = default;

bool StatusNotifierTray::available() const {
    return watch_->available();
}

// For use while available() is false; a missing watcher and a watcher without a host give the same
// second text.
std::string StatusNotifierTray::absence() const {
    if (!watch_->connected()) {
        return "no session bus for a StatusNotifier host";
    }
    return "no StatusNotifier host on the session bus";
}

// The icon is returned while its registration is still under way. identity_ is copied, not moved,
// as later icons need it too.
std::unique_ptr<PlacedTrayIcon> StatusNotifierTray::place(const TrayLook& look, TrayMouse mouse) {
    if (!available()) {
        return nullptr;
    }
    return std::make_unique<StatusNotifierIcon>(identity_, look, std::move(mouse));
}

}  // namespace desktop::qt

#include "StatusNotifierTray.moc"
