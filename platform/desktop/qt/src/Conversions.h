#pragma once

// How the seam's values become Qt's.

#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>
#include <string>
#include <string_view>

#include "desktop/Desktop.h"

namespace desktop::qt {

QString toQString(std::string_view utf8);
std::string toUtf8(const QString& text);

// A deep copy, so that the Image may go away while Qt still shows the picture.
QImage toQImage(const Image& picture);

// An empty picture gives a transparent icon of the given size, so that Qt still has
// something to show and does not complain.
QIcon toQIcon(const Image& picture, int emptySize = 16);

// Button and menu texts treat "&" as a mnemonic; ours are shown literally.
QString literalMnemonicText(std::string_view caption);

QFont desktopFont(const std::string& family, int pixelHeight);

}  // namespace desktop::qt
