// The long-lived forms created once at the main window's first show and kept
// until the program ends, each reached through one global reference.
#pragma once

class TAboutBox;
class TForm_BubbleHint;
class TForm_EditValues;
class TForm_RBXConfigure;
class TForm_UnitIOMultiSelect;
class TForm_UnitsList;
class TNewProject_Form;
class TTheComms_Form;
class TTheFilterComms_Form;
class TTheLoopback_Form;
class TPasswordForm;
class TTheProgress_Form;
class TTheUnitDetails_Form;
class TTheUnitType_Form;

// Creates the forms (once; a second call does nothing) and installs the
// progress form as the program's progress display (ProgressSeam) and the
// error balloon as the frames' balloon (BubbleHintSeam): the services that
// exist only once the main window shows.
void TarvixStartup();
// Frees them again (program end, tests); the display from before takes
// over.
void FreeStartupForms();

// The progress form; nullptr before TarvixStartup.
TTheProgress_Form* TheProgress_Form();
// The RBX configuration window; nullptr before TarvixStartup.
TForm_RBXConfigure* TheRBXConfigure_Form();
// The communications log window: made with the other forms at start-up (or
// on first use before that), kept until FreeStartupForms.
TTheComms_Form* TheComms_Form();
// The same, nullptr while none was made.
TTheComms_Form* ExistingComms_Form();
// The gateway loopback test, the comms-log filter dialog and the about box,
// each made on first use and kept until FreeStartupForms.
TTheLoopback_Form* TheLoopback_Form();
TTheFilterComms_Form* TheFilterComms_Form();
TAboutBox* TheAboutBox();

// The main window's project and unit dialogs, each made on first use and
// kept until FreeStartupForms.
TNewProject_Form* TheNewProject_Form();
TTheUnitType_Form* TheUnitType_Form();
TTheUnitDetails_Form* TheUnitDetails_Form();
TPasswordForm* ThePasswordForm();
// The value and selection dialogs, made on first use likewise.
TForm_EditValues* TheEditValues_Form();
TForm_UnitIOMultiSelect* TheUnitIOMultiSelect_Form();
TForm_UnitsList* TheUnitsList_Form();
// The error balloon every frame shows its errors in; nullptr before
// TarvixStartup.
TForm_BubbleHint* Form_BubbleHint();
