// "Terminal Communications": a plain telnet console to an N8 unit. What the
// unit sends is shown through the character table (at most about a hundred
// lines); every key typed in the window goes to the unit at once, and the
// command line goes on Enter.
#pragma once

#include "views/n8connect/UnitTelnetForm.h"

#include <QStringList>

class QListWidget;

// The lines kept by the terminal.
constexpr int TerminalMaxLines = 100;

// Appends received text to the lines: before it the lines are cut back to
// `TerminalMaxLines` from the front; then NUL and CR are ignored, BS drops
// the current line's last two characters, TAB gives four spaces, LF starts a
// new line, 32..127 are appended, 128..255 as "[$hh]" and the other control
// characters by name ("<esc>"). The current line is the last one.
void AppendTerminalText(QStringList& lines, const QString& text);

class TForm_ViewUnitTerminal : public TForm_ViewUnitTelnet
{
    Q_OBJECT
public:
    TForm_ViewUnitTerminal(QWidget* owner, TObjectBasic* object);
    TForm_ViewUnitTerminal(QWidget* owner, TObjectListBase* list, TObjectBasic* item);

    // Connects first; the modal result is OK only after a positive connect
    // dialog.
    void LoadView() override;
    // The shown lines.
    QStringList Lines() const { return FLines; }

    QListWidget* lbTermWindow = nullptr;
    QLineEdit* Edit_TermCommandLine = nullptr;

protected:
    void ReceiveData(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Build();
    void ShowLines();

    QStringList FLines{QStringLiteral("Terminal"), QString()};
};
