#include "app/TarvixProgram.h"

#include "app/SplashForm.h"
#include "app/TarvixStartup.h"
#include "app/mainwindow/MainForm.h"
#include "foundation/text/FixedFormats.h"

#include <QApplication>

TTarvixProgram::TTarvixProgram() = default;

TTarvixProgram::~TTarvixProgram()
{
    Finish();
}

bool TTarvixProgram::Start()
{
    // Numbers take the point on screen as in the files, whatever the user's
    // regional settings (the application object has just taken them).
    FixProgramNumberFormat();
    SetApplicationTitle(BuiltInApplicationTitle());
    // Only the main window's close ends the program (its close handler ends
    // the message loop): closing a dialog, a message box or a tool window,
    // whoever owns it, never counts as closing the last window.
    QApplication::setQuitOnLastWindowClosed(false);
    // Window ghosting is switched off on Windows only; there is nothing to do here.
    FMainForm = std::make_unique<TTheMainForm>();
    if (FMainForm->Terminated()) {
        FExitCode = 1;
        return false;
    }
    FSplash = std::make_unique<TSplash_Form>();
    FMainForm->Splash = FSplash.get();
    FMainForm->show();
    return true;
}

void TTarvixProgram::Finish()
{
    FMainForm.reset();
    FSplash.reset();
    FreeStartupForms();
}
