#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>

#include "Conversions.h"
#include "Modal.h"

namespace desktop::qt {
namespace {

// File names on the old desktop matched their patterns without regard to case: "*.hgl" also
// shows BOARD.HGL. Each letter of a pattern becomes a set of its two cases.
QString caseFoldedPatterns(std::string_view patterns) {
    QString folded;
    for (const QChar c : toQString(patterns)) {
        if (c == QLatin1Char(';')) {
            folded += QLatin1Char(' ');
        } else if (c.isLetter() && c.toLower() != c.toUpper()) {
            folded += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        } else {
            folded += c;
        }
    }
    return folded.simplified();
}

// The names in the dialog's name field, as the old dialog returned them: typed names of files
// that do not exist come back too. Qt's own answer keeps only those it could select in its
// list. Several names stand in double quotes: "a.hgl" "b.hgl".
QStringList namesTyped(const QFileDialog& dialog) {
    const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!field || field->text().trimmed().isEmpty()) {
        return dialog.selectedFiles();
    }
    const QString text = field->text();
    QStringList names;
    if (text.contains(QLatin1Char('"'))) {
        const QStringList parts = text.split(QLatin1Char('"'));
        for (qsizetype i = 1; i < parts.size(); i += 2) {
            if (!parts[i].isEmpty()) {
                names << parts[i];
            }
        }
    } else {
        names << text;
    }
    const QDir folder = dialog.directory();
    QStringList paths;
    for (QString name : names) {
        if (name.startsWith(QLatin1String("~/"))) {
            name = QDir::homePath() + name.mid(1);
        }
        paths << QDir::cleanPath(QFileInfo(name).isAbsolute() ? name : folder.filePath(name));
    }
    return paths;
}

}  // namespace

std::vector<std::string> runOpenFileDialog(const OpenFileRequest& request) {
    QFileDialog dialog;
    dialog.setObjectName(QStringLiteral("vantrelOpenFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The filter's descriptions are shown as the old dialog showed them, without the patterns.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setWindowTitle(toQString(request.title));
    // AnyFile takes typed names of files that do not exist; its views are then opened up for a
    // selection of several files, which Qt types into the name field as "a" "b".
    dialog.setFileMode(QFileDialog::AnyFile);
    if (request.multiSelect) {
        for (auto* view : dialog.findChildren<QAbstractItemView*>()) {
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        }
    }
    QStringList filters;
    for (const FileFilter& filter : request.filters) {
        filters << toQString(filter.description) + QStringLiteral(" (") +
                       caseFoldedPatterns(filter.pattern) + QLatin1Char(')');
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const auto index = request.filterIndex < static_cast<std::size_t>(filters.size())
                               ? static_cast<qsizetype>(request.filterIndex)
                               : 0;
        dialog.selectNameFilter(filters.at(index));
    }
    if (!request.initialDir.empty()) {
        dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(request.initialDir)));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    // Paths are the file system's bytes, which need not be the screen's UTF-8.
    std::vector<std::string> chosen;
    for (const QString& path : namesTyped(dialog)) {
        chosen.push_back(QFile::encodeName(path).toStdString());
    }
    return chosen;
}

}  // namespace desktop::qt
