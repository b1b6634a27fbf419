/*
 * Turns the desktop interface's plain values into Qt strings, images, icons and fonts, and Qt text
 * back into UTF-8. Icons build on the image conversion, and captions and font names on the string
 * one. The functions keep no state between calls.
 */
#include "Conversions.h"

#include <QFontDatabase>
#include <QPixmap>
#include <algorithm>
#include <cstring>

namespace desktop::qt {

QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string toUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QImage toQImage(const Image& picture) {
    if (picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    const auto pixelCount =
        static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    // Pixels that the source does not supply stay transparent, since a new QImage starts out
    // uninitialised.
    image.fill(Qt::transparent);
    const std::size_t available = std::min(pixelCount, picture.pixels.size());
    for (int y = 0; y < picture.height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::size_t first =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
        if (first >= available) {
            break;
        }
        // The last row may be partial. For a 4 by 3 picture with 6 pixels, row 0 copies 4, row 1
        // copies 2, and row 2 would start at 8, so the loop has ended.
        const std::size_t count =
            std::min(static_cast<std::size_t>(picture.width), available - first);
        std::memcpy(line, picture.pixels.data() + first, count * sizeof(std::uint32_t));
    }
    return image;
}

QIcon toQIcon(const Image& picture, int emptySize) {
    QImage image = toQImage(picture);
    if (image.isNull()) {
        image = QImage(emptySize, emptySize, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
    }
    return QIcon(QPixmap::fromImage(image));
}

QString literalMnemonicText(std::string_view caption) {
    // Qt draws a doubled ampersand as one, so `A & B` becomes `A && B` and shows as written.
    return toQString(caption).replace(QLatin1Char('&'), QLatin1String("&&"));
}

QFont desktopFont(const std::string& family, int pixelHeight) {
    QFont font;
    // "System" names the desktop's own font. Its regular weight is used: designs measured
    // against the old system font's average width still fit, which a bold face would not.
    if (family.empty() || family == "System") {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    } else {
        font.setFamily(toQString(family));
        font.setStyleHint(QFont::SansSerif);
    }
    // Qt accepts only pixel sizes above zero, so smaller heights become 1.
    font.setPixelSize(std::max(1, pixelHeight));
    return font;
}

}  // namespace desktop::qt
