// The floor of the desktop benchmark: the least a tray program on Qt 6 Widgets can be, an
// icon with a menu of ten items that opens when the icon is clicked.

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QMenu menu;
    for (int item = 1; item <= 10; ++item) {
        menu.addAction(QStringLiteral("Item %1").arg(item));
    }

    QPixmap picture(32, 32);
    picture.fill(Qt::yellow);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.setToolTip(QStringLiteral("Change printer"));
    icon.setContextMenu(&menu);
    QObject::connect(&icon, &QSystemTrayIcon::activated,
                     [&menu](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger) {
                             menu.popup(QCursor::pos());
                         }
                     });
    icon.show();
    return application.exec();
}
