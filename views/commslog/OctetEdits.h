// The octet edits of a dotted IP address, one byte each (the Ethernet
// settings page's four address panels and the debug socket settings): a
// change that makes a number of 256 or more is undone, a text that is no
// number is left as typed, any other number becomes the edit's new undo
// point; an edit left without a number reads "255".
#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QLineEdit;

class TOctetEdits : public QObject
{
    Q_OBJECT
public:
    explicit TOctetEdits(QObject* parent = nullptr);
    ~TOctetEdits() override;

    // The edit is handled from now on (changes and leaving it); its text is
    // its undo point.
    void Add(QLineEdit* edit);

    // A change of the edit's text (typed or set).
    void Change(QLineEdit* edit);
    // Leaving the edit.
    void Exit(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The last accepted text of each edit.
    QHash<QLineEdit*, QString> FUndo;
    bool FUndoing = false;
};
