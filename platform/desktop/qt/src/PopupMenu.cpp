#include <QAction>
#include <QMenu>
#include <map>

#include "Conversions.h"
#include "Modal.h"

namespace desktop::qt {

std::optional<std::size_t> runPopupMenu(Point at, MenuAlignment alignment,
                                        const std::vector<MenuEntry>& entries) {
    QMenu menu;
    menu.setObjectName(QStringLiteral("vantrelPopupMenu"));
    std::map<const QAction*, std::size_t> indexOf;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& entry = entries[i];
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(literalMnemonicText(entry.caption));
        // Only a checked item carries a check mark; the others show nothing in its place.
        action->setCheckable(entry.checked);
        action->setChecked(entry.checked);
        indexOf[action] = i;
    }
    QPoint place(at.x, at.y);
    if (alignment == MenuAlignment::Right) {
        place.rx() -= menu.sizeHint().width();
    }
    const QAction* chosen = menu.exec(place);
    const auto found = indexOf.find(chosen);
    if (found == indexOf.end()) {
        return std::nullopt;
    }
    return found->second;
}

}  // namespace desktop::qt
