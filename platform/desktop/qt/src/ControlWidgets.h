#pragma once

// The controls that Qt has no ready widget for: a panel with a plain border and a picture.

#include <QImage>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace desktop::qt {

class PanelWidget final : public QWidget {
public:
    PanelWidget(QWidget* parent, std::uint32_t background, int borderWidth);
    void setCaption(const QString& caption);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::uint32_t background_;
    int borderWidth_;
    QString caption_;
};

class PictureWidget final : public QWidget {
public:
    PictureWidget(QWidget* parent, QImage picture);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};

}  // namespace desktop::qt
