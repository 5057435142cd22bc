// The views' part of the program's start-up.
#pragma once

class TServiceScope;

// Installs the Qt dialogs behind the prompt (PromptSeam) and the hourglass
// cursor (HourglassSeam), the Profibus network editor
// (ProfibusNetworkEditorSeam), and registers the view classes model objects look
// up by name (ViewClasses) as they are built.
void RegisterViewsServices(TServiceScope& services);
