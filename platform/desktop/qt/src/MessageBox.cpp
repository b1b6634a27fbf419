/*
 * Asks the user a question in a modal box and returns the answer. The request is first turned into
 * a table that pairs Qt's standard buttons with answers; the same table fills the box and, once
 * exec() has returned, translates the clicked button back. A choice that the table does not hold
 * counts as closing the box.
 */
#include <QAbstractButton>
#include <QMessageBox>
#include <utility>
#include <vector>

#include "Conversions.h"
#include "Modal.h"

namespace desktop::qt {
namespace {

QMessageBox::Icon iconFor(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Stop:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Exclamation:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// The buttons in the old desktop's order; the first is the default. Escape and the close box
// give `onClose`.
struct ButtonSet {
    std::vector<std::pair<QMessageBox::StandardButton, MessageAnswer>> buttons;
    MessageAnswer onClose;
};

ButtonSet buttonsFor(MessageButtons buttons) {
    using B = QMessageBox;
    using A = MessageAnswer;
    switch (buttons) {
        case MessageButtons::Ok:
            return {{{B::Ok, A::Ok}}, A::Ok};
        case MessageButtons::OkCancel:
            return {{{B::Ok, A::Ok}, {B::Cancel, A::Cancel}}, A::Cancel};
        case MessageButtons::YesNo:
            return {{{B::Yes, A::Yes}, {B::No, A::No}}, A::No};
        case MessageButtons::YesNoCancel:
            return {{{B::Yes, A::Yes}, {B::No, A::No}, {B::Cancel, A::Cancel}}, A::Cancel};
        case MessageButtons::RetryCancel:
            return {{{B::Retry, A::Retry}, {B::Cancel, A::Cancel}}, A::Cancel};
        case MessageButtons::AbortRetryIgnore:
            return {{{B::Abort, A::Abort}, {B::Retry, A::Retry}, {B::Ignore, A::Ignore}}, A::Abort};
    }
    // A value outside the enumeration gets a plain OK box, so the table has at least one entry and
    // front() in runMessageBox is valid.
    return {{{B::Ok, A::Ok}}, A::Ok};
}

}  // namespace

MessageAnswer runMessageBox(std::string_view text, std::string_view caption, MessageIcon icon,
                            MessageButtons buttons) {
    QMessageBox box;
    box.setObjectName(QStringLiteral("vantrelMessageBox"));
    box.setWindowTitle(toQString(caption));
    // Left to itself, Qt guesses whether a text is rich text, and a message with tags in it would
    // lose them.
    box.setTextFormat(Qt::PlainText);
    box.setText(toQString(text));
    box.setIcon(iconFor(icon));
    const ButtonSet set = buttonsFor(buttons);
    for (const auto& [button, answer] : set.buttons) {
        box.addButton(button);
        // A button must be in the box before it can be made the escape button. For YesNo the
        // answer on closing is No, so Escape acts as No.
        if (answer == set.onClose) {
            box.setEscapeButton(button);
        }
    }
    box.setDefaultButton(set.buttons.front().first);
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    // With no button clicked this is NoButton, which matches no entry below, and the answer is
    // `onClose`.
    const QMessageBox::StandardButton chosen =
        clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    for (const auto& [button, answer] : set.buttons) {
        if (button == chosen) {
            return answer;
        }
    }
    return set.onClose;
}

}  // namespace desktop::qt
