/*
 * Holds octet edits below 256 by remembering, for each edit, the last text that read as a number
 * under that limit. Every text change either renews that text or is rolled back to it, and leaving
 * an edit without a number fills in 255.
 */
#include "views/commslog/OctetEdits.h"

#include <QEvent>
#include <QLineEdit>

#include <algorithm>

TOctetEdits::TOctetEdits(QObject* parent) : QObject(parent) {}

TOctetEdits::~TOctetEdits() = default;

void TOctetEdits::Add(QLineEdit* edit)
{
    FUndo.insert(edit, edit->text());
    connect(edit, &QLineEdit::textChanged, this, [this, edit] { Change(edit); });
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] { Exit(edit); });
    // Only the pointer's value is used here, as the key; the line edit part is already destroyed.
    connect(edit, &QObject::destroyed, this, [this, edit] { FUndo.remove(edit); });
    edit->installEventFilter(this);
}

void TOctetEdits::Change(QLineEdit* edit)
{
    // The `setText` of the undo emits `textChanged` and comes back here.
    if (FUndoing)
        return;
    bool number = false;
    const int value = edit->text().trimmed().toInt(&number);
    if (!number)
        return;
    if (value < 256) {
        FUndo.insert(edit, edit->text());
        return;
    }
    // The last change is undone, the caret where the keystroke was.
    const QString undo = FUndo.value(edit);
    // Typing 6 after "25" gives "256" with the caret at 3; the text returns to "25", the caret to
    // 2.
    const int caret = std::max(0, edit->cursorPosition() - 1);
    FUndoing = true;
    edit->setText(undo);
    FUndoing = false;
    edit->setCursorPosition(std::min(caret, int(undo.size())));
}

void TOctetEdits::Exit(QLineEdit* edit)
{
    bool number = false;
    edit->text().trimmed().toInt(&number);
    if (!number)
        edit->setText(QStringLiteral("255"));
}

bool TOctetEdits::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && FUndo.contains(edit))
            Exit(edit);
    return QObject::eventFilter(watched, event);
}
