/*
 * Claims an id on the session bus, and the outcome picks one of two paths. The winner exports its
 * slots, so a later start's Activate call reaches the reopen handler; the loser makes that call
 * and waits for the reply. A won claim is recorded in owned_, which the destructor reads to undo
 * it.
 */
#include "LoginInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace desktop::qt {
namespace {

constexpr int kAnswerTimeoutMs = 2000;

}  // namespace

// Dots become slashes, so org.vantrel.Vantrel gets the object path /org/vantrel/Vantrel.
LoginInstance::LoginInstance(const QString& id)
    : id_(id),
      path_(QLatin1Char('/') + QString(id).replace(QLatin1Char('.'), QLatin1Char('/'))),
      bus_(QDBusConnection::sessionBus()) {}

LoginInstance::~LoginInstance() {
    if (owned_) {
        bus_.unregisterObject(path_);
        bus_.unregisterService(id_);
    }
}

bool LoginInstance::runsElsewhere(QString& unanswered) {
    if (!bus_.isConnected() || !bus_.interface()) {
        return false;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim =
        bus_.interface()->registerService(id_, QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    // A claim that fails with a bus error also ends in false, with owned_ false: the program runs
    // on without the name.
    if (!claim.isValid() || claim.value() != QDBusConnectionInterface::ServiceNotRegistered) {
        owned_ = claim.isValid();
        if (owned_) {
            bus_.registerObject(path_, this, QDBusConnection::ExportAllSlots);
        }
        return false;
    }
    QDBusMessage activate = QDBusMessage::createMethodCall(
        id_, path_, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    activate << QVariantMap();
    const QDBusMessage reply = bus_.call(activate, QDBus::Block, kAnswerTimeoutMs);
    // An error still returns true, because the name is taken; only `unanswered` tells the cases
    // apart.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        unanswered = reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NoReply")
                         ? QStringLiteral("no answer within %1 s").arg(kAnswerTimeoutMs / 1000)
                         : reply.errorMessage();
    }
    return true;
}

void LoginInstance::Activate(const QVariantMap&) {
    if (reopen_) {
        reopen_();
    }
}

}  // namespace desktop::qt
