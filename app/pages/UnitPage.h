// The page of a legacy unit's node: its name, type, protocol, address and
// secondary address, the serial expansion box and warnings of a host or
// serial unit, and the unit's command buttons.
//
// The page edits the unit's name, address and protocol type and its gateway
// image's serial expansion; the command buttons (program, load, firmware,
// tone reversals, Tx power, frequency, read inputs, diagnostics, summaries)
// are enabled by the unit's command flags here and wired by the unit
// commands' controller.
#pragma once

#include "app/pages/PageHost.h"
#include "project/unitlist/UnitGoing.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TTreeNode;
class TUnit;

class TUnitPage : public TPage
{
    Q_OBJECT
public:
    explicit TUnitPage(TPageHost& host, QWidget* parent = nullptr);
    ~TUnitPage() override;

    // ShowUnitPage for the node's unit.
    void ShowForNode(TTreeNode* node) override;
    void ReleaseNode() override;
    // The page filled for the unit (nil: nothing is shown).
    void ShowUnit(TUnit* unit);
    TUnit* Unit() const;
    // The protocol label, the serial expansion box and the protocol
    // button's state.
    void ShowProtocolType();
    // The host warning of a host with serial units, or the availability of
    // a serial unit's host.
    void ShowSerialHostWarning();
    // The warning about the host's serial expansion in the label; hidden
    // when the host polls and sends comms; nothing without a host.
    static void ShowSerialHostAvailability(QLabel& label, TUnit* host);

    // ---- Handlers ----
    void UnitName_EditChange();
    void UnitName_EditExit();
    void ChangeAddr_BitBtnClick();
    void ChangeProtocol_ButtonClick();
    void KAVROSerial_CheckBoxClick();

    // ---- Controls ----
    QScrollArea* Unit_ScrollBox = nullptr; // the page's scroll box
    QLabel* Unit_Label = nullptr;
    QLineEdit* UnitName_Edit = nullptr;
    QLabel* UnitType_Label = nullptr;
    QFrame* ProtocolType_Panel = nullptr;
    QLabel* ProtocolType_Label = nullptr;
    QPushButton* ChangeProtocol_Button = nullptr;
    QFrame* Panel_UnitAddress = nullptr;
    QLabel* UnitAddress_Label = nullptr;
    QPushButton* ChangeAddr_BitBtn = nullptr;
    QLabel* SecAddr_Label = nullptr;
    QFrame* SecAddr_Panel = nullptr;
    QLabel* SecAddrVal_Label = nullptr;
    QFrame* SecAddrVal_Panel = nullptr;
    QCheckBox* KAVROSerial_CheckBox = nullptr;
    QLabel* Label_SerialHostWarning = nullptr;
    // The unit commands (their handlers belong to the unit commands).
    QPushButton* ProgramUnit_BitBtn = nullptr;
    QPushButton* LoadUnit_BitBtn = nullptr;
    QPushButton* FirmwareVersion_BitBtn = nullptr;
    QPushButton* UnitToneReversals_BitBtn = nullptr;
    QPushButton* Frequency_BitBtn = nullptr;
    QPushButton* TxPower_BitBtn = nullptr;
    QPushButton* ReadInputs_BitBtn = nullptr;
    QPushButton* Diagnostics_BitBtn = nullptr;
    QPushButton* UnitSummary_BitBtn = nullptr;
    QPushButton* MappingSummary_BitBtn = nullptr;
    QPushButton* DeleteUnit_BitBtn = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowCommandButtons(const TUnit& unit);

    TUnitPointer<TUnit> FUnit;
    // Set while the page fills its controls: their handlers stay quiet.
    bool FFilling = false;
};

// The protocol types the unit may change to (through the unit type dialog);
// empty when none or when the settings cannot tell.
int UnitProtocolChoiceCount(TUnit& unit);
