// The communications-fail mapping dialog: when the source unit loses
// communication with the failed unit (one unit, an address, or any unit) it
// sets one of its own outputs. For a 240-C gateway the dialog sets the
// "Don't Send In Comms Fail" flag of the route to the failed unit instead.
//
// The dialog also runs unseen: a communications-fail mapping whose failed
// unit drives outputs of the source at further addresses is copied for each
// of them (PropagateCommsFail), after an I/O or poll mapping to that unit
// changed (RefreshCommsFailMappings).
#pragma once

#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/IOCommon.h"
#include "views/FormBase.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TLegacyRowsList;
class TMap;
class TMapping;
class TMaps;
class TRepeaterComboBox;
class TUnit;
class TUnitRowsList;

class TTheCommsMappingConfig_Form : public TForm_Base
{
    Q_OBJECT
public:
    static const QString Caption;        // "Communications Failure Mapping Configuration"
    static const QString GatewayCaption; // "\"Don't Send In Comms Fail\" Mapping Configuration"

    explicit TTheCommsMappingConfig_Form(QWidget* owner = nullptr);
    ~TTheCommsMappingConfig_Form() override;

    // The mapping edited (the edited row's), then the show step.
    void Prepare(TMapping* mapping);

    void FormShow();
    void FailedUnit_ListViewClick();
    void DestIO_ListViewClick();
    // Applies the mapping; the dialog's result is mrOk or mrCancel.
    void OK_BitBtnClick();
    int GetApplyResult() const { return FResult; }
    void DisplayPreviousSFPath(TUnit* failedUnit);

    // No other CommsFail mapping of the source's list has the mapping's
    // destination I/O and repeaters with this failed unit.
    bool CommsFailRouteIsUnique(TMapping* mapping, const QString& failedRef) const;
    // One copy of the mapping for every further address at which its failed
    // unit is reached; a copy never propagates again.
    void PropagateCommsFail(TMapping* mapping);

    // The mapping being edited (a replacement or the last copy after Apply).
    TMapping* GetMapping() const { return FMapping; }
    // The list the dialog keeps its rows in: the main window's mapping list,
    // or its own when the window shows none.
    ILegacyListView& MappingList();

    QLabel* SrcUnitName_Label = nullptr;
    QGroupBox* FailedUnit_GroupBox = nullptr;
    TUnitRowsList* FailedUnit_ListView = nullptr;
    QLineEdit* FailedUnit_Edit = nullptr;
    QGroupBox* DestIO_GroupBox = nullptr;
    TLegacyRowsList* DestIO_ListView = nullptr;
    QLineEdit* DestIO_Edit = nullptr;
    QGroupBox* Repeaters_GroupBox = nullptr;
    std::array<TRepeaterComboBox*, 4> SandF_ComboBox{};
    QLineEdit* MappingName_Edit = nullptr;
    QCheckBox* AutoName_CheckBox = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

private:
    // What Apply stores, read from the controls before anything changes.
    struct TChoice
    {
        // The failed unit's reference (the mapping's own when no row is
        // chosen).
        QString FailedRef;
        // The output: its type and number, or NONE with a typed "#" + n.
        TMappingIOType OutputType = TMappingIOType::NONE;
        int OutputNumber = -1;
        // The destination I/O name the output gives.
        QString DestinationIO;
    };

    bool SourceIsGateway() const;
    TMaps* SourceMaps() const;
    // A new mapping of the source's list with its row, made the edited one.
    TMap* AddMappingToList();
    void MakeCopyFor(const QString& addressText);
    // The controls' choice; the message that refuses it, as shown, when
    // they hold none.
    QString ReadControls(TChoice& choice) const;
    // Another CommsFail mapping of the list has the route (failed unit,
    // output, path). `own` is the mapping the route is for; with `replaced`
    // it goes before the route is stored, and the mappings it takes along
    // count no more than it does.
    static bool RouteTaken(const TMaps& maps, const QString& failedRef, const QString& destinationIO,
                           const std::array<QString, 5>& repeaters, const TMap* own, bool replaced);
    // Stores the choice in a CommsFail mapping of a driver-programmed unit.
    void StoreChoice(TMapping& mapping, const TChoice& choice);

    TMapping* FMapping = nullptr;
    TUnit* FSourceUnit = nullptr;
    bool FLoading = false;
    bool FNewMapping = false;
    bool FFailedUnitChanged = false;
    bool FDestinationChanged = false;
    bool FPropagating = false;
    QString FDestinationText;
    int FPreviousRow = -1;
    int FResult = 0;
    TLegacyListRows FOwnRows;
    bool FOwnRowsFilled = false;
};

// Re-applies the communications-fail mappings of the mapping's list whose
// failed unit is the mapping's destination, unseen (only for mappings of
// driver-programmed units).
void RefreshCommsFailMappings(TMapping* mapping);

// Made on first use, kept until FreeLegacyMappingDialogs.
TTheCommsMappingConfig_Form* TheCommsMappingConfig_Form();
