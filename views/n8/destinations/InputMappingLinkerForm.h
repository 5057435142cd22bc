// The "Mapping Linker" dialog: links an unknown input mapping of an N8 unit
// (a legacy incoming mapping no source unit answers) to a source unit and a
// source I/O of that unit, creating the matching legacy mapping in the
// source unit.
#pragma once

#include "project/units/IORegisterTypes.h"
#include "views/FormView.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TMappingV1Incoming;
class TUnit;
class TUnits;

class TForm_ViewInputMappingLinker : public TForm_View
{
    Q_OBJECT
public:
    TForm_ViewInputMappingLinker(QWidget* owner, TObjectBasic* object);
    TForm_ViewInputMappingLinker(QWidget* owner, TObjectListBase* list, TObjectBasic* item);
    TForm_ViewInputMappingLinker(QWidget* owner, TObjectListBase* list, TObjectBasic* object,
                                 const TObjectArray& objects);

    // The text the locked source unit list shows as its tool tip.
    static const QString LockedHint;

    QGroupBox* GroupBox_SourceUnit = nullptr;
    QListWidget* SourceUnit_ListView = nullptr;
    QGroupBox* GroupBox_SourceIO = nullptr;
    QListWidget* ListView_SourceInput = nullptr;
    QLineEdit* SourceUnit_Edit = nullptr;
    QLineEdit* SourceInput_Edit = nullptr;
    QPushButton* OrigImage_SpeedButton = nullptr;
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;

    // Builds the view; raises Exception with "No source unit could be found"
    // or the "No source unit with ..." messages (the dialog is then not
    // shown).
    void LoadView() override;
    // LoadView, then the modal loop; a failure of LoadView passes on.
    int ShowModal() override;

    TUnit* ChosenUnit() const { return FChosen; }
    int ChosenRegister() const { return FRegister; }
    bool Locked() const { return FLocked; }
    void SelectSourceUnit(TUnit* unit);
    // The "..." button: the source unit's destination I/O selector.
    void ChooseRegister();
    void UpdateOK();
    void OKClick();

private:
    void Build();
    void SourceInputSelected(int row);
    void ShowChosenRegister();

    TMappingV1Incoming* FMapping = nullptr;
    TUnit* FN8Unit = nullptr;
    TUnits* FUnits = nullptr;
    TUnit* FSourceFound = nullptr;
    TUnit* FChosen = nullptr;
    int FRegister = -1;
    TIORegisterDescriptionArray FDescriptions;
    int FLeading = 0;
    bool FLocked = false;
    bool FBusy = false;
};
