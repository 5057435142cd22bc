// "Module Properties": for a slave its station address, activation,
// watchdog, DPV1 settings and user parameters; for a module slot its I/O
// start addresses, the layout of a Universal Module, its manufacturer bytes
// and its parameter bytes. "Group Assignment": the groups of a slave.
#pragma once

#include "views/FormBase.h"

#include <QPointer>

#include <array>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidgetItem;
class TModule;
class TProfibusDatabaseEntry;
class TProfibusListWidget;

class TTheProfiGroups_Form : public TForm_Base
{
    Q_OBJECT
public:
    explicit TTheProfiGroups_Form(QWidget* owner = nullptr);
    int ShowFor(TProfibusDatabaseEntry& slave);
    void Open(TProfibusDatabaseEntry& slave);
    void ApplyOK();
    QCheckBox* GroupBox(int group) const { return FGroups.at(std::size_t(group)); }

private:
    TProfibusDatabaseEntry* FSlave = nullptr;
    QLabel* FName = nullptr;
    QCheckBox* FSyncSupp = nullptr;
    QCheckBox* FFreezeSupp = nullptr;
    std::array<QCheckBox*, 8> FSync{};
    std::array<QCheckBox*, 8> FFreeze{};
    std::array<QCheckBox*, 8> FGroups{};
};

class TTheProfiModuleProperties_Form : public TForm_Base
{
    Q_OBJECT
public:
    enum TAlarm
    {
        Diagnostic,
        Process,
        PullPlug,
        Status,
        Update,
        ManufacturerSpecific,
        CheckConfigMode,
        AlarmCount
    };

    explicit TTheProfiModuleProperties_Form(QWidget* owner = nullptr);
    ~TTheProfiModuleProperties_Form() override;

    int ShowForSlave(TProfibusDatabaseEntry& slave);
    int ShowForModule(TModule& module);
    void OpenSlave(TProfibusDatabaseEntry& slave);
    void OpenModule(TModule& module);
    // What OK and Cancel do before the dialog closes. OK answers false after
    // the message when the change was refused whole (a module whose I/O the
    // bus parameters cannot be calculated for): the dialog closes all the
    // same, rejected. Cancel puts back what the dialog stored while open
    // (parameter bytes, the groups) and marks a Universal Module's areas
    // again.
    bool ApplyOK();
    void ApplyCancel();
    // Every way of closing without OK (Cancel, Escape, the close box) runs
    // ApplyCancel.
    void reject() override;

    QTabWidget* Pages() const { return FPages; }
    QListWidget* NodeAddressList() const { return FNodeAddress; }
    QCheckBox* AlarmBox(TAlarm alarm) const { return FAlarms.at(std::size_t(alarm)); }
    QCheckBox* DPV1Box() const { return FDPV1; }
    QComboBox* AlarmCountList() const { return FAlarmCount; }
    TProfibusListWidget* ParameterList() const { return FParameters; }
    TProfibusListWidget* HexList() const { return FHex; }
    QComboBox* IOTypeList() const { return FIOType; }
    QLineEdit* InputStartEdit() const { return FInputStart; }
    QLineEdit* InputEndEdit() const { return FInputEnd; }
    QSpinBox* InputLengthEdit() const { return FInputLength; }
    QComboBox* InputUnitList() const { return FInputUnit; }
    QGroupBox* InputGroup() const { return FInputGroup; }
    QGroupBox* OutputGroup() const { return FOutputGroup; }
    QLineEdit* ManufacturerDataEdit() const { return FManSpecific; }

    // The in-place editors of the parameter lists (what a press on a value
    // cell or a byte cell opens).
    void EditParameterValue(int row);
    void EndParameterValueEdit();
    void EditHexByte(int row, int column);
    void EndHexByteEdit();
    QComboBox* ValueEditor() const { return FValueEditor; }
    QLineEdit* HexEditor() const { return FHexEditor; }

    // The input or output fields were left (the start, the length or the
    // unit changed).
    void InputFieldsChanged() { IOFieldsChanged(true); }
    void OutputFieldsChanged() { IOFieldsChanged(false); }
    void ManufacturerDataLeft();

protected:
    // Each showing takes the size of what the dialog shows.
    void showEvent(QShowEvent* event) override;

private:
    struct TIOFields;
    void ShowParameters();
    void ShowPage(QWidget* page, bool shown);
    void GrowToLists();
    // The size the shown pages ask for, within the screen's work area.
    QSize ContentsSize();
    void FitToContents();
    void ConnectValueText();
    void IOTypeChanged();
    void IOFieldsChanged(bool input);
    void ShowGroup(bool input, bool visible, bool reset);
    void ApplySlave();
    void ApplyModule();

    TProfibusDatabaseEntry* FSlave = nullptr;
    TModule* FModule = nullptr;
    bool FFilling = false;
    QTabWidget* FPages = nullptr;
    QWidget* FGeneralPage = nullptr;
    QWidget* FCommonPage = nullptr;
    QWidget* FDPV1Page = nullptr;
    QWidget* FParameterPage = nullptr;
    // General
    QListWidget* FNodeAddress = nullptr;
    QLabel* FGSD = nullptr;
    QLabel* FVendor = nullptr;
    QLabel* FFamily = nullptr;
    QLabel* FModel = nullptr;
    QLabel* FMaxBaud = nullptr;
    QLineEdit* FSlaveName = nullptr;
    QCheckBox* FAutoBaud = nullptr;
    QCheckBox* FSyncSupp = nullptr;
    QCheckBox* FFreezeSupp = nullptr;
    QCheckBox* FActivate = nullptr;
    QCheckBox* FWatchdog = nullptr;
    QPushButton* FGroupAssignment = nullptr;
    // DPV1
    QCheckBox* FDPV1 = nullptr;
    QGroupBox* FDPV1Group = nullptr;
    QSpinBox* FMaxChannelDataLen = nullptr;
    QSpinBox* FDiagUpdDelay = nullptr;
    std::array<QCheckBox*, AlarmCount> FAlarms{};
    std::array<bool, AlarmCount> FRequired{};
    QButtonGroup* FExtraAlarmSAP = nullptr;
    QGroupBox* FExtraAlarmSAPBox = nullptr;
    QComboBox* FAlarmCount = nullptr;
    // Parameters
    TProfibusListWidget* FParameters = nullptr;
    TProfibusListWidget* FHex = nullptr;
    QComboBox* FValueEditor = nullptr;
    // The text field of the value box whose leaving ends the edit.
    QPointer<QLineEdit> FValueText;
    QLineEdit* FHexEditor = nullptr;
    int FValueRow = -1;
    int FHexByte = -1;
    // Common (modules)
    QComboBox* FIOType = nullptr;
    QGroupBox* FInputGroup = nullptr;
    QLineEdit* FInputStart = nullptr;
    QLineEdit* FInputEnd = nullptr;
    QSpinBox* FInputLength = nullptr;
    QComboBox* FInputUnit = nullptr;
    QComboBox* FInputConsistent = nullptr;
    QGroupBox* FOutputGroup = nullptr;
    QLineEdit* FOutputStart = nullptr;
    QLineEdit* FOutputEnd = nullptr;
    QSpinBox* FOutputLength = nullptr;
    QComboBox* FOutputUnit = nullptr;
    QComboBox* FOutputConsistent = nullptr;
    QLineEdit* FManSpecific = nullptr;
    // The remembered values of each side: start, length, unit.
    std::array<int, 2> FStart{};
    std::array<int, 2> FLength{};
    std::array<int, 2> FUnit{};
    std::array<int, 2> FStartAtOpening{};
    // A Universal Module's areas are unmarked while its dialog is open.
    bool FAreasUnmarked = false;
    // What the dialog may store before OK, as it was at the opening: the
    // slave's record bytes, or the module's parameter bytes; and whether
    // the database was modified.
    QByteArray FBytesAtOpening;
    bool FModifiedAtOpening = false;
};
