// What the model asks of the main window: the Ethernet page's hand-over of
// an image's IP address to the debug socket, the reload of every unit's
// mappings, and the unit page's address labels. The program's start-up
// installs them behind the model's seams (RegisterAppServices).
#pragma once

#include <QString>

class TEthernetConfig;
class TInputOutput;
class TProject;
class TServiceScope;
class TUnit;

// "Network Debug Options" of the Ethernet page: the page goes into the image
// (as when its tree node is left: read, then saved) unless `takePage` is
// false (the page holds nothing the user changed), the debug socket's
// settings dialog takes the image's IP address and the socket takes the
// dialog's settings.
void SetSocketIPAddress(TEthernetConfig& image, bool takePage = true);
// After a gateway's configuration was read over the debug socket: the parent
// of the selected tree node is selected (the settings page is left), the
// read unit's mapping references are resolved and its nodes and the shown
// page are made again from the model.
void RebuildAfterConfigurationRead();

// Every unit that has a mapping list gets a new empty one of its class; the
// open project's mapping tables then fill them again under the progress
// display, the main window disabled meanwhile. Nothing without a project.
void ReloadMappings();
// How many times the mapping lists were made anew: a caller that holds a
// list or mapping across a dialog compares it before and after.
int MappingsReloadCount();

// What the 240C mapping list asks of the main window's tree: the selection,
// unit nodes, its link-mapping nodes, the mapping reload and the rebuild of
// a unit's nodes (each does nothing without a main window).
struct T240cHost;
T240cHost MainForm240cHost();

// The main window's open project, or nullptr.
TProject* MainFormProject();
// A change to the open project's files: it is no longer backed up.
void MarkProjectChanged();
// The unit type dialog over the radio unit types: true on OK, with the
// chosen unit type (model text; empty when none was chosen).
bool ChooseUnitType(QString& typeName);

// The output selection dialog for a run of `count` outputs of the unit,
// preset with `first` (nil: none): the modal result; on OK `first` holds
// the chosen output (may be nil) and `number` the run's first address.
int SelectUnitOutputs(TUnit& unit, int count, TInputOutput*& first, int& number);
// The address picker for the unit in the mode (0 any, 1 radio, 2 virtual),
// `count` addresses from the picked one; true on OK with the address.
bool PickUnitAddressWithPicker(TUnit* unit, int mode, int count, bool newUnit, int& address);

// Installs the main window's answers: of the project host the mapping
// reload, the COM port in use, the program's version text, product string, brand word and
// title, and the password dialog's verify mode; the project-changed mark
// (clears the backed-up flag); the unit dialogs (the unit type dialog); the
// unit details dialog; the unit page's address labels; the value and
// selection dialogs (the two-value dialog, the 720R-MR's output selection,
// the number question of the units); the short beep that ends a run on a
// unit; the communications monitor's closing before a unit is deleted; what
// the legacy model asks (the units to reprogram, the mappings page's list,
// the set-point dialog) and the N8 legacy links' units to reprogram.
// Those that need the
// main window reach it when one exists.
void RegisterMainFormServices(TServiceScope& services);
