/*
 * Makes the carrier window at the first show() and reuses it afterwards: hide() only hides it, and
 * the destructor deletes it.
 */
#include "TaskbarButton.h"

#include <QGuiApplication>

#include "Conversions.h"

namespace desktop::qt {

TaskbarButton::~TaskbarButton() {
    // The QPointer is null if the widget was never made or is already gone, and deleting null does
    // nothing.
    delete carrier_.data();
}

void TaskbarButton::show(std::string_view title, const Image& icon) {
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        return;
    }
    if (!carrier_) {
        carrier_ = new QWidget(nullptr, Qt::Window);
        carrier_->setObjectName(QStringLiteral("vantrelTaskbarButton"));
        // Keeps this window from counting when Qt decides whether the last one has closed.
        carrier_->setAttribute(Qt::WA_QuitOnClose, false);
        carrier_->setAttribute(Qt::WA_ShowWithoutActivating);
        carrier_->setGeometry(-32000, -32000, 1, 1);
    }
    carrier_->setWindowTitle(toQString(title));
    carrier_->setWindowIcon(toQIcon(icon, 32));
    if (!carrier_->isVisible()) {
        carrier_->showMinimized();
    }
}

void TaskbarButton::hide() {
    if (carrier_) {
        carrier_->hide();
    }
}

}  // namespace desktop::qt
