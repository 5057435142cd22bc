// The I/O mapping dialog: one legacy mapping from an input of the source
// unit (or a register of a 240-C gateway's image) to an output of the
// destination unit (or a register), through up to five store-and-forward
// repeaters (four from a gateway), with the invert flag. Several inputs and
// outputs chosen together, or a count of consecutive registers, make
// further mappings; a set of mappings with one destination can be edited
// together.
#pragma once

#include "legacy/display/LegacyDisplay.h"
#include "legacy/mappings/Mapping.h"
#include "project/units/IORegisterTypes.h"
#include "views/FormBase.h"

#include <QList>
#include <QStringList>

#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class QToolButton;
class TLegacyRowsList;
class TMapping;
class TRepeaterComboBox;
class TUnit;
class TUnitRowsList;

class TMappingConfig_Form : public TForm_Base
{
    Q_OBJECT
public:
    static constexpr int DisplayInterval = 50;
    // What the destination list holds.
    enum TDestinationMode
    {
        dmOutputs = 0,
        dmGatewayImage = 1,
        dmRegisters = 2,
    };
    // ApplyMapping's results.
    enum TApplyResult
    {
        arApplied = 0,
        arKeepOpen = 1,
        arFailed = 2,
    };

    explicit TMappingConfig_Form(QWidget* owner = nullptr);
    ~TMappingConfig_Form() override;

    // What the caller sets (the edited mapping, the multi-edit flag and the
    // set, its first mapping the edited one), then the show step.
    void Prepare(TMapping* mapping, bool multiEdit = false, const QList<TMapping*>& set = {});

    void FormShow();
    void DestUnit_ListViewClick();
    void OrigIO_ListViewClick();
    void DestIO_ListViewClick();
    void OK_BitBtnClick();
    void Cancel_BitBtnClick();
    void Invert_CheckBoxClick();
    void SandFn_ComboBoxSelect();
    void DestIO_EditChange();
    void OrigIO_EditChange();
    // Leaving a register box the user typed in checks the register.
    void DestIO_EditExit();
    void OrigIO_EditExit();
    void DestIO_EditKeyDown();
    // The "..." buttons: the gateway's image-location picker, or the
    // destination unit's register picker.
    void OrigImage_SpeedButtonClick();
    void DestImage_SpeedButtonClick();
    // The check of a typed register at the origin or destination end.
    void ImageLcnChange(bool origin);
    void DisplayTimerTimer();
    void ShowComboBox5(bool show);
    void DisplayPreviousSFPath();
    TUnit* ReturnSelectedDestUnit() const;
    void UpdateDestUnitSelection();
    void RefreshCommsFailMappings(TMapping* mapping);
    // One mapping applied from the dialog's controls.
    TApplyResult ApplyMapping(TMapping* mapping);

    TMapping* GetMapping() const { return FMapping; }
    TUnit* GetSourceUnit() const { return FSourceUnit; }
    TUnit* GetDestinationUnit() const { return FDestinationUnit; }
    TDestinationMode GetDestinationMode() const { return FDestinationMode; }
    // The mappings the last Apply made besides the edited one.
    const QList<TMapping*>& GetFurtherMappings() const { return FFurther; }
    // The list the dialog keeps rows in: the main window's mapping list, or
    // its own when the window shows none.
    ILegacyListView& MappingList();

    QLabel* SrcUnitName_Label = nullptr;
    TLegacyRowsList* OrigIO_ListView = nullptr;
    QLabel* OrigIO_Label = nullptr;
    QLineEdit* OrigIO_Edit = nullptr;
    TUnitRowsList* DestUnit_ListView = nullptr;
    QLineEdit* DestUnit_Edit = nullptr;
    TLegacyRowsList* DestIO_ListView = nullptr;
    QLabel* DestIO_Label = nullptr;
    QLineEdit* DestIO_Edit = nullptr;
    std::array<TRepeaterComboBox*, 5> SandF_ComboBox{};
    QLabel* Label_SandF5 = nullptr;
    QCheckBox* Invert_CheckBox = nullptr;
    QLabel* NumMappings_Label = nullptr;
    QSpinBox* NumMappings_SpinEdit = nullptr;
    QCheckBox* CheckBox_AcknowledgeMessage = nullptr;
    QToolButton* OrigImage_SpeedButton = nullptr;
    QToolButton* DestImage_SpeedButton = nullptr;
    QLineEdit* MappingName_Edit = nullptr;
    QCheckBox* AutoName_CheckBox = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;
    QTimer* DisplayTimer = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool SourceIsGateway() const;
    bool SourceIs240CType() const;
    // The path in the enabled boxes: unit names as IDs, typed 1..127 as
    // "#" references; anything else is left out.
    QStringList ReadEnabledPath() const;
    void ShowPath(const QStringList& path);
    void ApplyVirtualAddressRule();
    // Settles the address a "#n" destination gives a gateway; false when
    // the dialog must end cancelled.
    bool SettleGatewayAddress(TUnit* gateway);
    // A mapping as it stood before an Apply changed it: its fields and the
    // register of its link at a 240-C unit (a gateway or an N8 unit).
    struct TMappingBefore
    {
        QString Name;
        TMappingKind Kind = TMappingKind::IO;
        QString SourceUnit;
        QString SourceIOName;
        bool Invert = false;
        std::array<QString, 5> Repeaters;
        QString Destination;
        QString DestinationIO;
        TUnit* LinkedUnit = nullptr;
        QString LinkText;
    };
    // The first failure the controls give (the message the Apply shows);
    // empty when they make a mapping.
    QString CheckControls() const;
    // The mapping stood (it had a destination) when the dialog was shown:
    // a failed Apply leaves it as it was instead of deleting it.
    bool KeepsOnFailure(const TMapping* mapping) const;
    TMappingBefore MappingBefore(TMapping& mapping) const;
    void PutBack(TMapping& mapping, const TMappingBefore& before);
    // After a failure of the apply: a mapping that stood is put back as it
    // was, any other goes.
    void DropFailedMapping(TMapping* mapping, const TMappingBefore* before);
    // The controls into the mapping (the steps that change it).
    TApplyResult ApplyControls(TMapping* mapping, const TMappingBefore& before);
    bool StoreSourceIO(TMapping& mapping, QString& error);
    void SelectSourceIO();
    void ShowDestinationIO();
    void DeleteMapping(TMapping* mapping);
    // The source unit and the destination to the units to write again.
    void AddBothEndsToReprogram(const TUnit* destination) const;
    TMapping* NewFurtherMapping();
    // The mappings a successful apply makes besides the edited one; false
    // when one of them failed.
    bool ApplyFurtherMappings();
    // The register already linked to a mapping of the set at the gateway
    // end; empty when none.
    QString RegisterOfMapping(const TMapping* mapping, bool destination) const;
    // The mapping of the source's list with the ID; nil when none.
    TMapping* FindMappingByID(const QString& id) const;
    // The IDs of the set, the further mappings and the edited mapping, and
    // those mappings found again by them after the lists were loaded anew.
    QStringList SetIDs() const;
    void FindSetAgain(const QStringList& ids);
    // The gateway moves to a spare address; the lists the main window loads
    // again are followed.
    void MoveToSpareAddress(TUnit* gateway);
    // count-1 further mappings between two gateways on consecutive free
    // registers, going on after the destination gateway moved.
    void AddRegisterMappings(int count);
    // One further mapping of a run; false when the dialog must end.
    bool ApplyRunMapping(int index, const std::function<void()>& select);
    // The registers a picker marks: the selected rows of the other end's
    // list when 2 or more, else the mapping count when shown, else 1.
    int PickerCount(const TLegacyRowsList* otherList) const;
    // Selects the register row of the number (row 0 when none has it)
    // without running the row's click.
    void SelectRegisterRow(int reg);
    // The set's destination outputs selected again on a unit of the type
    // the set had.
    void ReselectSetOutputs();

    TMapping* FMapping = nullptr;
    bool FMultiEdit = false;
    QList<TMapping*> FSet;
    QList<TMapping*> FFurther;
    QStringList FKeptIDs;
    TUnit* FSourceUnit = nullptr;
    TUnit* FDestinationUnit = nullptr;
    TDestinationMode FDestinationMode = dmOutputs;
    bool FLoading = false;
    bool FRunning = false;
    bool FDestinationTyped = false;
    bool FOriginTyped = false;
    bool FDestinationKeyPressed = false;
    bool FInShow = false;
    bool FRetryThisOne = false;
    bool FAbortRun = false;
    bool FChecking = false;
    bool FListsReloaded = false;
    TIORegisterDescriptionArray FRegisterDescriptions;
    int FPreviousDestRow = -1;
    int FAllocatedAddress = -1;
    TUnit* FAllocatedUnit = nullptr;
    bool FCloseCancelled = false;
    TLegacyListRows FOwnRows;
    bool FOwnRowsFilled = false;
};

// Made on first use, kept until FreeLegacyMappingDialogs.
TMappingConfig_Form* TheMappingConfig_Form();
