// The 720R-MT's pages and dialogs in the main window: the mappings table
// (node kind 19) and the thermocouple tables (kind 24) as frames of the
// general page, the block mapping dialog behind MappingDialog720RMTSeam and
// the rotary set-point dialog behind R720FormsSeam().EditRotaryTables.
#pragma once

#include <functional>

class TForm_720RMTMapping;
class TForm_720RMTRotarySetPoint;
class TFrame_720RMTMappingsTable;
class TFrame_720RMTTables;
class TGeneralPage;
class TServiceScope;

// Installs the two dialogs (made on first use, freed with the scope).
void Register720RMTForms(TServiceScope& services);
// The dialogs; nullptr outside the services' scope.
TForm_720RMTMapping* The720RMTMapping_Form();
TForm_720RMTRotarySetPoint* The720RMTRotarySetPoint_Form();

// The two frames on the page for their kinds; `repeaterSupport` is the
// main window's setting.
void Install720RMTFrames(TGeneralPage& page, std::function<bool()> repeaterSupport);
// The frames once made (tests, the walker).
TFrame_720RMTTables* Tables720RMTFrame(TGeneralPage& page);
TFrame_720RMTMappingsTable* Mappings720RMTFrame(TGeneralPage& page);
