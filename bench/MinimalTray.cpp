// The floor of the desktop benchmark: the least a tray program on Qt 6 Widgets can be, an
// icon with a menu of ten items that opens when the icon is clicked. Built with
// MINIMAL_TRAY_SPLASH, it also shows three lines of text for a second at its start, as a splash
// does, to tell what drawing text once costs an idle program.

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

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
#if defined(MINIMAL_TRAY_SPLASH)
    QLabel splash(QStringLiteral("Vantrel + HPGL fixer\n(c) The Vantrel authors\nVersion 2.00"));
    splash.setWindowFlags(Qt::SplashScreen);
    splash.show();
    QTimer::singleShot(1000, &splash, &QLabel::hide);
#endif
    return application.exec();
}
