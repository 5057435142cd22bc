// "Master Properties": the Profibus master's station address, baud rate,
// bus parameter profile and bus parameters, its SYNC and FREEZE groups, the
// I/O address mode and the storage format. The baud rate and the profile
// take effect as soon as they are chosen; Cancel, Escape and the close box
// put back everything the dialog stored.
#pragma once

#include "gateways/profibus/ProfibusEditing.h"
#include "views/FormBase.h"

#include <array>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TProfibusMstrConfig;

class TTheProfiMstrProperties_Form : public TForm_Base
{
    Q_OBJECT
public:
    explicit TTheProfiMstrProperties_Form(QWidget* owner = nullptr);
    ~TTheProfiMstrProperties_Form() override;

    // Fills the dialog from the configuration's database and shows it
    // modally; answers the modal result.
    int ShowFor(TProfibusMstrConfig& config);
    // Fills the dialog without showing it (what ShowFor does first).
    void Open(TProfibusMstrConfig& config);
    // What OK and Cancel do before the dialog closes. OK gives false (and
    // keeps the dialog open) when a bus parameter is no number of its width.
    // A change the bus parameters cannot be calculated for is refused whole
    // after its message: the record keeps the last set that could be, the
    // dialog shows it, and OK and Cancel close all the same.
    bool ApplyOK();
    void ApplyCancel();
    // Every way of closing without OK (Cancel, Escape, the close box) puts
    // back what the dialog stored.
    void reject() override;

    QListWidget* BaudRateList() const { return FBaudRate; }
    QListWidget* ProfileList() const { return FProfile; }
    QListWidget* NodeAddressList() const { return FNodeAddress; }
    QLineEdit* BusParameterEdit(const QString& name) const;
    QCheckBox* SyncBox(int group) const { return FSync.at(std::size_t(group)); }
    QCheckBox* FreezeBox(int group) const { return FFreeze.at(std::size_t(group)); }
    QTabWidget* Pages() const { return FPages; }

private:
    void ShowBusParameters();
    void EnableBusParameters();
    void OnBaudRateClicked();
    void OnProfileClicked();
    // The list's current row chosen: the change runs; a refused row is not
    // left current nor selected.
    void ChooseRow(QListWidget* list, const std::function<void()>& change);
    void OnRecalculate();
    // Runs a change; a refused one shows its message. Either way the
    // dialog shows what is stored.
    void RunChange(const std::function<void()>& change);
    void ShowStored();
    // The baud rate and profile lists select the stored rows (a refused row
    // is never left selected).
    void ShowStoredRows();
    // The edits are numbers of their widths; false after the message when
    // one is not (only with "User Defined").
    bool CheckBusParameterEdits();
    // Stores the checked edits (only with "User Defined").
    void TakeBusParameterEdits();

    TProfibusMstrConfig* FConfig = nullptr;
    std::unique_ptr<TMasterPropertiesEdit> FEdit;
    // Set while the dialog fills its lists: their rows are not the user's
    // choice then.
    bool FFilling = false;
    // The row of the list whose choice was just refused, until the list's
    // selection next changes.
    QListWidget* FRefusedList = nullptr;
    int FRefusedRow = -1;
    QTabWidget* FPages = nullptr;
    QListWidget* FNodeAddress = nullptr;
    QListWidget* FBaudRate = nullptr;
    QListWidget* FProfile = nullptr;
    QButtonGroup* FAddressMode = nullptr;
    QButtonGroup* FStorageFormat = nullptr;
    std::array<QCheckBox*, 8> FSync{};
    std::array<QCheckBox*, 8> FFreeze{};
    struct TEdit
    {
        QString Name;
        int Position;
        int Bits;
        QLineEdit* Edit;
    };
    std::vector<TEdit> FEdits;
    QLineEdit* FTtr = nullptr;
    QLineEdit* FDeltaTtr = nullptr;
    QLineEdit* FWatchdog = nullptr;
    QCheckBox* FRepeater = nullptr;
    QLabel* FTrdy = nullptr;
    QLabel* FTid1 = nullptr;
    QLabel* FTid2 = nullptr;
    QLabel* FTimersEquals = nullptr;
    QLabel* FWatchdogEquals = nullptr;
    QPushButton* FRecalculate = nullptr;
};

// The texts "0" to "125" without the addresses of `taken`.
QStringList FreeStationAddressTexts(const QList<int>& taken);
