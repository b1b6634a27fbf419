/*
 * Paints two simple controls by hand, a panel and a picture. Both hold what they need as members
 * and draw it afresh at each paint event, the panel in the order background, border, caption, so
 * that later layers lie on top.
 */
#include "ControlWidgets.h"

#include <QPainter>
#include <algorithm>
#include <utility>

namespace desktop::qt {

PanelWidget::PanelWidget(QWidget* parent, std::uint32_t background, int borderWidth)
    : QWidget(parent), background_(background), borderWidth_(borderWidth) {}

void PanelWidget::setCaption(const QString& caption) {
    caption_ = caption;
    update();
}

void PanelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Alpha 0 means the window's own colour, which shows through when nothing is painted.
    if ((background_ >> 24) != 0) {
        painter.fillRect(rect(), QColor::fromRgba(background_));
    }
    if (borderWidth_ > 0) {
        const QColor frame(Qt::black);
        // The border never exceeds the panel: a width of 5 on a panel 100 by 3 becomes 3, and the
        // strips below stay inside.
        const int w = std::min({borderWidth_, width(), height()});
        painter.fillRect(0, 0, width(), w, frame);
        painter.fillRect(0, height() - w, width(), w, frame);
        painter.fillRect(0, 0, w, height(), frame);
        painter.fillRect(width() - w, 0, w, height(), frame);
    }
    if (!caption_.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption_);
    }
}

PictureWidget::PictureWidget(QWidget* parent, QImage picture)
    : QWidget(parent), picture_(std::move(picture)) {}

void PictureWidget::paintEvent(QPaintEvent*) {
    // A null image leaves the widget unpainted.
    if (picture_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture_);
}

}  // namespace desktop::qt
