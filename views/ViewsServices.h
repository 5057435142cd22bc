// The views' part of the program's start-up.
#pragma once

#include "foundation/services/Seam.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class TImageLcn_Form;
class TTheSocket_Form;
class TServiceScope;

// Installs the Qt dialogs behind the prompt (PromptSeam) and the hourglass
// cursor (HourglassSeam), the Profibus network editor
// (ProfibusNetworkEditorSeam), the debug socket's settings dialog
// (DebugSocketSettingsSeam), and registers the view classes model objects look
// up by name (ViewClasses) as they are built, among them the project tree's
// items (also in N8ViewClasses).
void RegisterViewsServices(TServiceScope& services);
// The view classes alone (part of RegisterViewsServices), for tests that
// build frames through the model.
void RegisterViewClasses(TServiceScope& services);
// The N8 unit's pages in N8ViewClasses and by name (part of
// RegisterViewClasses).
void RegisterN8ViewClasses(TServiceScope& services);

// The program's one register image dialog (made on first use), for the
// callers of its debug modes and configuration transfers; nullptr before
// the views' services are installed.
TImageLcn_Form* TheImageLcnForm();

// The dialog that edits one register of the register image dialog's grid:
// given the register's value and the grid's format, the 16-bit value
// entered, none when cancelled. The main window installs its "Modify I/O
// Register" dialog; empty, the image dialog asks with an input box.
using TImageRegisterEditor =
    std::function<std::optional<quint16>(QWidget* owner, quint16 value, int format, int location)>;
TSeam<TImageRegisterEditor>& ImageRegisterEditorSeam();

// What follows a gateway configuration read over the debug socket ("Loading
// Complete."): the main window rebuilds its views from the model. Empty,
// nothing follows.
using TConfigurationLoaded = std::function<void()>;
TSeam<TConfigurationLoaded>& ConfigurationLoadedSeam();

// The debug socket's settings dialog behind DebugSocketSettingsSeam (made on
// first use); nullptr before the views' services are installed.
TTheSocket_Form* TheSocketForm();
