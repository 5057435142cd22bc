// Program entry.
#include "foundation/ProgramVersion.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tarvix Configuration Utility"));
    window.setCentralWidget(new QLabel(QStringLiteral("Version " TARVIX_VERSION_TEXT)));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
