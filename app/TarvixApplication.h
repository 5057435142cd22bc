// The program's application object: Qt's, with one net under every event
// the program handles. An exception that leaves an event handler, a slot,
// a timer or a queued call is shown as a menu command's error is (a
// cancelled operation's to nobody) and the program goes on.
#pragma once

#include <QApplication>

class TTarvixApplication : public QApplication
{
    Q_OBJECT
public:
    TTarvixApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
