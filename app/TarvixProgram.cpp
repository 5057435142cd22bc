#include "app/TarvixProgram.h"

#include "app/SplashForm.h"
#include "app/TarvixStartup.h"
#include "app/mainwindow/MainForm.h"

TTarvixProgram::TTarvixProgram() = default;

TTarvixProgram::~TTarvixProgram()
{
    Finish();
}

bool TTarvixProgram::Start()
{
    SetApplicationTitle(BuiltInApplicationTitle());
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
