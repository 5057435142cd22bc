// The legacy units' long-lived dialogs: each made on first use and kept
// until FreeLegacyForms (called by FreeStartupForms).
#pragma once

class TAddressPicker_Form;
class TForm_UnitDetail;
class TLinkMapping_Form;
class TTheCompile_Form;

TTheCompile_Form* TheCompile_Form();
// The compile dialog; nullptr while none was made.
TTheCompile_Form* ExistingCompile_Form();
TAddressPicker_Form* TheAddressPicker_Form();
TForm_UnitDetail* TheUnitDetail_Form();
TLinkMapping_Form* TheLinkMapping_Form();
void FreeLegacyForms();
