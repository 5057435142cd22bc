// The "Mapping" dialog: creates a mapping of an N8-family unit or edits one.
// It gathers the kind, the destination (a unit, a typed address or, for the
// mesh kinds, an IP device), the times, invert, acknowledge and
// change-of-state settings, the fail and force registers, the registers the
// mapping moves and up to five repeaters. Apply is enabled only while every
// part is valid and writes the whole mapping in one call to the model.
#pragma once

#include "n8model/mappings/Mapping2.h"
#include "views/FormView.h"
#include "views/dialogs/UnitViewList.h"

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TComboBox_IOSelector;
class TFrame_IPAddress;
class TFrame_ViewIOAssociation;
class TIOAssociationBase;
class TIOAssociationBlock;
class TIOAssociationRandom;
class TIOAssociationSingle;
class TFrame_TimeHMS;
class TMappingList;
class TMappings2;
class TNetwork;
class TUnit;

class TForm_ViewMapping : public TForm_View
{
    Q_OBJECT
public:
    // For a mapping to edit, or a container to add to.
    TForm_ViewMapping(QWidget* owner, TObjectBasic* object);
    TForm_ViewMapping(QWidget* owner, TObjectListBase* list, TObjectBasic* item);
    ~TForm_ViewMapping() override;

    static constexpr int MaxRepeaters = 5;

    QCheckBox* CheckBox_MappingEnabled = nullptr;
    QLabel* Label_MappingDisabled = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Edit_MappingName = nullptr;
    QLabel* Label_MappingType = nullptr;
    QComboBox* ComboBox_MappingType = nullptr;
    QLabel* Label_Destination = nullptr;
    QComboBox* ComboBox_Destination = nullptr;
    TFrame_IPAddress* Frame_IPAddress = nullptr;
    QLabel* Label_UpdateTime = nullptr;
    TFrame_TimeHMS* Frame_UpdateTime = nullptr;
    QLabel* Label_OffsetTime = nullptr;
    TFrame_TimeHMS* Frame_OffsetTime = nullptr;
    QWidget* Panel_ResponseTime = nullptr;
    QLabel* Label_ResponseTime = nullptr;
    TFrame_TimeHMS* Frame_ResponseTime = nullptr;
    QCheckBox* CheckBox_Invert = nullptr;
    QCheckBox* CheckBox_Acknowledge = nullptr;
    QGroupBox* GroupBox_ChangeOfState = nullptr;
    QCheckBox* CheckBox_COSEnabled = nullptr;
    QCheckBox* CheckBox_COSResetTimerEnable = nullptr;
    QLabel* Label_COSDelay = nullptr;
    QSpinBox* SpinEdit_COSDelay = nullptr;
    QLabel* Label_IOCount = nullptr;
    QSpinBox* SpinEdit_IOCount = nullptr;
    QLabel* Label_IOCountToLarge = nullptr;
    QLabel* Label_IO = nullptr;
    // The registers the mapping moves, shown through the association of the
    // kind.
    TFrame_ViewIOAssociation* Frame_IOAssociation = nullptr;
    QGroupBox* GroupBox_Registers = nullptr;
    QLabel* Label_FailReg = nullptr;
    QLabel* Label_ForceReg = nullptr;
    TComboBox_IOSelector* FailSelector = nullptr;
    TComboBox_IOSelector* ForceSelector = nullptr;
    QPushButton* BitBtn_FailRegister = nullptr;
    QPushButton* BitBtn_ForceRegister = nullptr;
    QWidget* Panel_Repeaters = nullptr;
    QLabel* Label_RptHeading = nullptr;
    std::array<QLabel*, MaxRepeaters> Label_Rpt{};
    std::array<QComboBox*, MaxRepeaters> ComboBox_Repeater{};
    QPushButton* BitBtn_OK = nullptr;
    QPushButton* BitBtn_Cancel = nullptr;

    void LoadView() override;
    int ShowModal() override;

    // The kind chosen in the type combo; 0 for none.
    int SelectedKind() const;
    // Selects the kind (nothing for a kind the combo does not offer).
    void SelectKind(int kind);
    TUnit* DestinationUnit() const { return FDestinationUnit; }
    TMapping2* Mapping() const { return FMapping; }
    TMappings2* Container() const { return FContainer; }
    // The mapping the last Apply created or changed.
    TMapping2* AppliedMapping() const { return FApplied; }
    bool UsageReleased() const { return FUsageReleased; }
    TIOAssociationSingle* SingleAssociation() const { return FSingle.get(); }
    TIOAssociationBlock* BlockAssociation() const { return FBlock.get(); }
    TIOAssociationRandom* RandomAssociation() const { return FRandom.get(); }
    // The association of the kind; nil for the poll kind and none.
    TIOAssociationBase* AssociationOfKind(int kind) const;

    // Runs the checks, enables Apply and shows "To many IO"; the answer is
    // whether Apply is enabled.
    bool Validate();
    // Whether the destination as chosen or typed is acceptable.
    bool DestinationValid() const;
    // The repeater path as Apply reads it (EMappings with "Error processing
    // repeater " and its number).
    QStringList RepeaterPath() const;
    // The values Apply hands the model (raises the Apply messages).
    TMappingEditorValues EditorValues() const;
    // Apply: true when the model took the values (the dialog then closes
    // with OK); a refusal is shown and the dialog stays open.
    bool ApplyClick();

    // The combo's changes, as the user makes them.
    void MappingTypeChange();
    void DestinationChange();
    void AcknowledgeClick();
    void RepeaterChange(int index);
    void IOCountChange();
    // A change of the shown association or its rows.
    void GridChange();
    // Shows and hides the controls for the chosen kind.
    void LayoutForKind();

protected:
    void done(int result) override;

private:
    void Build();
    void FillMappingTypes();
    void BuildDestinationLists();
    void FillDestinationCombos();
    void LoadMapping();
    void LoadDestination();
    void UpdateFailRegisterEnabled();
    bool RepeaterValid(int index) const;
    // The interface through which a mesh mapping reaches the unit: the one
    // the edited mapping names, where the unit has it, else the unit's
    // first; nil for a unit without IP interfaces.
    TNetwork* MeshDevice(const TUnit* unit) const;
    bool SelectRegister(TComboBox_IOSelector* selector, bool inputsFirst);
    bool GridVisible() const;
    bool RegisterCountAllowed() const;
    bool AssociationValid() const;
    TMappingList* ListOfKind(int kind) const;
    void AssignToMapping(TMapping2* mapping, const TMappingEditorValues& values);
    void CreateInList(int kind, const TMappingEditorValues& values);
    void RestoreUsage();

    TMapping2* FMapping = nullptr;
    TMappings2* FContainer = nullptr;
    TUnit* FUnit = nullptr;
    TUnit* FDestinationUnit = nullptr;
    TMapping2* FApplied = nullptr;
    std::vector<TListViewItemPtr> FRows;
    TUnitViewList FDestinations;
    TUnitViewList FRepeaters;
    std::unique_ptr<TIOAssociationSingle> FSingle;
    std::unique_ptr<TIOAssociationBlock> FBlock;
    std::unique_ptr<TIOAssociationRandom> FRandom;
    bool FRememberedAck = true;
    bool FUsageReleased = false;
    bool FLoaded = false;
    // The edited mapping's own values are being shown.
    bool FInLoad = false;
    bool FBusy = false;
};
