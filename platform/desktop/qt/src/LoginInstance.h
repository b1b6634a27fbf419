#pragma once

// One program per login. The first start owns the application's id as a name on the session
// bus and answers org.freedesktop.Application's Activate there by showing itself; a later
// start finds the name taken, asks its owner to show itself, and ends.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace desktop::qt {

class LoginInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    // `id` is the application's id, such as "org.vantrel.Vantrel".
    explicit LoginInstance(const QString& id);
    ~LoginInstance() override;
    LoginInstance(const LoginInstance&) = delete;
    LoginInstance& operator=(const LoginInstance&) = delete;

    // Whether another start owns the name; it was asked to show itself then, and `unanswered`
    // says why it did not, or stays empty. Without a session bus every start runs on its own.
    bool runsElsewhere(QString& unanswered);

    void setReopenHandler(std::function<void()> reopen) { reopen_ = std::move(reopen); }

public Q_SLOTS:
    void Activate(const QVariantMap& platformData);

private:
    QString id_;
    QString path_;
    QDBusConnection bus_;
    bool owned_ = false;
    std::function<void()> reopen_;
};

}  // namespace desktop::qt
