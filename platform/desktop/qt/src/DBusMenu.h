#pragma once

// The icon's menu as com.canonical.dbusmenu, for the StatusNotifier hosts that draw an item's
// menu themselves (GNOME's AppIndicator extension, KDE Plasma, waybar, XFCE's panel): on
// Wayland the only way a tray menu stands at its icon. The program still builds its menu at a
// click and waits for the choice; here the host shows it and answers.
//
// The host opens its menu ("opened" on the root): the program is told of a click on the icon,
// builds its menu and hands the entries over, the layout goes to the host, and the host's
// "clicked" is the choice; "closed" without one is a dismissal. A host that asks only whether
// the layout is current (AboutToShow) gets a menu built afresh; one that sends a click
// without having opened the menu gets the entry of that name in a menu built afresh.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

#include "TrayProtocol.h"

namespace desktop::qt {

// An item with its properties and, for the root, its children: (ia{sv}av).
struct MenuLayoutItem {
    int id = 0;
    QVariantMap properties;
    QList<MenuLayoutItem> children;
};

// a(ia{sv}) and a(ias) of GetGroupProperties and ItemsPropertiesUpdated.
struct MenuItemProperties {
    int id = 0;
    QVariantMap properties;
};
struct MenuItemPropertyNames {
    int id = 0;
    QStringList names;
};

// (isvu) of EventGroup.
struct MenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

class DBusMenu final : public QObject, public HostMenu, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // Registers the types once, before the first object is exported.
    static void registerTypes();
    static QDBusObjectPath path();

    // Exports the menu at path() on `bus`; `click` tells the program of a click on the icon.
    DBusMenu(QDBusConnection bus, TrayMouse click);
    ~DBusMenu() override;
    DBusMenu(const DBusMenu&) = delete;
    DBusMenu& operator=(const DBusMenu&) = delete;

    bool awaitingEntries() const override;
    std::optional<std::size_t> run(const std::vector<MenuEntry>& entries,
                                   const std::function<void()>& shown) override;
    void keep(const std::vector<MenuEntry>& entries) override;
    void refreshSoon() override;

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   desktop::qt::MenuLayoutItem& layout);
    QList<desktop::qt::MenuItemProperties> GetGroupProperties(const QList<int>& ids,
                                                              const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<desktop::qt::MenuEvent>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

Q_SIGNALS:
    void ItemsPropertiesUpdated(const QList<desktop::qt::MenuItemProperties>& updated,
                                const QList<desktop::qt::MenuItemPropertyNames>& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    enum class Stage {
        Idle,
        Refreshing,  // the program builds its menu for the layout alone
        Opening,     // the host opens its menu and waits for the program's
        Showing,     // the host shows the program's menu, and the program waits for a choice
    };
    struct Wait;

    bool known(int id) const;
    std::optional<std::size_t> indexOf(int id) const;
    QVariantMap propertiesOf(int id, const QStringList& names) const;
    MenuLayoutItem itemOf(int id, const QStringList& names) const;
    // Whether the layout changed; LayoutUpdated tells the host when it did.
    bool setEntries(const std::vector<MenuEntry>& entries);
    void handle(int id, const QString& eventId);
    void askProgram(Stage stage);
    void answerAboutToShow(bool needUpdate);
    void finish(std::optional<std::size_t> chosen);
    void giveUp();
    std::optional<std::size_t> earlyAnswer(const std::vector<MenuEntry>& entries) const;

    QDBusConnection bus_;
    TrayMouse click_;
    std::vector<MenuEntry> entries_;
    // An entry keeps its id while it stays as it is; a changed one is a new item with a new
    // id, so that a host that reads only the layout's structure reads its properties anew.
    std::vector<int> ids_;
    int nextId_ = 1;
    uint revision_ = 1;
    Stage stage_ = Stage::Idle;
    std::optional<QDBusMessage> aboutToShow_;  // its reply waits for the program's menu
    std::optional<MenuEntry> clickedEarly_;    // chosen before the program's menu came
    bool closedEarly_ = false;
    std::shared_ptr<Wait> wait_;
    QTimer patience_;  // how long the program may take to build its menu
    QTimer grace_;     // how long a choice may come after the host's menu closed
    QTimer refresh_;
};

}  // namespace desktop::qt

Q_DECLARE_METATYPE(desktop::qt::MenuLayoutItem)
Q_DECLARE_METATYPE(desktop::qt::MenuItemProperties)
Q_DECLARE_METATYPE(desktop::qt::MenuItemPropertyNames)
Q_DECLARE_METATYPE(desktop::qt::MenuEvent)
