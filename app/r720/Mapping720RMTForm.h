// The 720R-MT's block mapping dialog ("Mapping Configuration") and the
// mappings table of its mapping page.
//
// The dialog edits one mapping of the unit's block-map image: up to 64
// inputs of the unit, the destination unit and its first output or
// register, up to five repeaters, the transmit count, delay, update and
// paralysis times and the Force Version 1 protocol switch. The image fills
// the dialog's form state, checks it when Apply is pressed and stores it;
// the dialog owns the lists, the 64-value limit, the repeater path, the
// destination choice and the timer controls.
#pragma once

#include "devices/r720/BlockMaps720RMT.h"
#include "project/unitlist/UnitGoing.h"
#include "project/units/IORegisterTypes.h"
#include "views/FormBase.h"

#include <QTreeWidget>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TRowListModel;
class TRowListView;
class TUnit;
class TUnit720RMT;

// A list of inputs the dialog's rows are dragged between.
class T720RMTInputList : public QTreeWidget
{
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    // Whether a drag from `source` may drop here, and the drop at the row
    // (nullptr: none under the mouse).
    std::function<bool(QObject* source)> AcceptsFrom;
    std::function<void(QObject* source, QTreeWidgetItem* target)> Dropped;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class TForm_720RMTMapping : public TForm_Base, public I720RMTMappingDialog
{
    Q_OBJECT
public:
    static constexpr int MaxInputs = 64;
    // Item data of the input rows.
    enum TInputRole
    {
        AddressRole = Qt::UserRole + 1,
        ScriptKindRole,
        InvertRole
    };

    explicit TForm_720RMTMapping(QWidget* owner = nullptr);
    ~TForm_720RMTMapping() override;

    // ---- I720RMTMappingDialog ----
    bool Run(T720RMTMappingForm& form, const std::function<bool(T720RMTMappingForm& form)>& validate) override;

    // The main window's settings (default on).
    std::function<bool()> RepeaterSupport;
    std::function<bool()> Version1ProtocolSupport;

    // ---- State ----
    TUnit720RMT* MappingUnit = nullptr;
    TUnit* DestinationUnit() const { return FDestinationUnit; }
    int DestListMode() const { return FDestListMode; }

    // ---- Operations ----
    void SetRepeatersVisible(bool visible);
    bool RepeatersVisible() const { return FRepeatersVisible; }
    void ResetForNewMapping();
    void FillAvailableInputs();
    void FillDestinationUnits();
    void FillRepeaterCombos();
    // A copy of the available row at `position` (appended at -1); false
    // with the limit's message when the list is full.
    bool AddAvailableInput(QTreeWidgetItem* available, int position = -1);
    // The selected available rows, in order, from `position` on; the first
    // refusal ends it.
    void AddSelectedAvailableInputs(int position = -1);
    // An input of a stored mapping; false (with its message) when the unit
    // has no input at the register.
    bool AddStoredInput(const T720RMTMappingInput& input);
    void SetTransmitCountCode(int code);
    int GetTransmitCountCode() const;
    void SetTimerEnabled(bool enabled);
    void SetParalysisEnabled(bool enabled);
    QComboBox* GetRepeaterCombo(int n) const;
    bool RepeaterPathCanRepeat() const;
    bool RepeaterPathHasNoGap() const;
    bool DestinationTakesBlocks() const;
    QString GetInputsText() const;
    // Raises Exception for a typed text that is not a number.
    int GetDestinationAddress() const;
    QString GetDestinationRef() const;
    void ApplyForceVersion1(TUnit* unit);
    // Selects the destination unit's row (nullptr: "Unknown Unit").
    void SelectDestinationUnit(TUnit* unit);
    void DoSelectDestIO();
    void SelectDestIO(int number);
    void SelectDestOutput(const QString& ioName);
    // The form state the image checks and stores.
    T720RMTMappingForm ReadForm() const;
    void LoadForm(const T720RMTMappingForm& form);

    // ---- Handlers ----
    void ListView_DestUnitSelectItem();
    void ListView_DestIOSelectItem();
    void Edit_DestIOChange();
    void DestImage_SpeedButtonClick();
    void CheckBox_DisableClick();
    void CheckBox_ParalysisDisableClick();
    void CheckBox_ForceType1MappingClick();
    void Invert1Click();
    void Context_SelectedInputDeleteClick();
    void OK_BitBtnClick();

    // ---- Controls ----
    QLineEdit* Edit_MappingName = nullptr;
    QLabel* Label_UnitName = nullptr;
    QFrame* Panel_Repeaters = nullptr;
    QComboBox* SandF1_ComboBox = nullptr;
    QComboBox* SandF2_ComboBox = nullptr;
    QComboBox* SandF3_ComboBox = nullptr;
    QComboBox* SandF4_ComboBox = nullptr;
    QComboBox* SandF5_ComboBox = nullptr;
    QLabel* Label_Repeater5 = nullptr;
    QTabWidget* PageControl = nullptr;
    T720RMTInputList* ListView_SelectedInputs = nullptr;
    T720RMTInputList* ListView_OrigIO = nullptr;
    QTreeWidget* ListView_DestUnit = nullptr;
    TRowListView* ListView_DestIO = nullptr;
    QLineEdit* Edit_DestUnit = nullptr;
    QLineEdit* Edit_DestIO = nullptr;
    QPushButton* DestImage_SpeedButton = nullptr;
    QSpinBox* SpinEdit_TransmitCount = nullptr;
    QLineEdit* Edit_Delay = nullptr;
    QLineEdit* Edit_TimerDays = nullptr;
    QLineEdit* Edit_TimerHours = nullptr;
    QLineEdit* Edit_TimerMinutes = nullptr;
    QLineEdit* Edit_TimerSeconds = nullptr;
    QCheckBox* CheckBox_Disable = nullptr;
    QLineEdit* Edit_ParalysisDays = nullptr;
    QLineEdit* Edit_ParalysisHours = nullptr;
    QLineEdit* Edit_ParalysisMinutes = nullptr;
    QLineEdit* Edit_ParalysisSeconds = nullptr;
    QCheckBox* CheckBox_ParalysisDisable = nullptr;
    QCheckBox* CheckBox_ForceType1Mapping = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;
    // The input lists' context menus (Space opens them at the current row).
    QMenu* SelectedInputsMenu = nullptr;
    QMenu* AvailableInputsMenu = nullptr;

    TRowListModel* DestIOModel() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowInvert(QTreeWidgetItem* row);
    // Opens the list's menu under its current row.
    void PopupAtCurrentRow(QTreeWidget* list, QMenu* menu);
    void FillRegisterDescriptions(TUnit& unit);
    int SelectedDestIORow() const;
    // GetDestinationAddress without raising: false for a typed text that
    // is not a number.
    bool TryGetDestinationAddress(int& address) const;
    void DroppedOnSelected(QObject* source, QTreeWidgetItem* target);
    void DroppedOnAvailable(QObject* source);

    TUnit* FDestinationUnit = nullptr;
    int FDestListMode = 0;
    TIORegisterDescriptionArray FRegisterDescriptions;
    bool FGuard = false;
    bool FRepeatersVisible = true;
    bool FRepeater5Locked = false;
    std::function<bool(T720RMTMappingForm& form)> FValidate;
    T720RMTMappingForm* FForm = nullptr;
};

// The list of a 720R-MT's block mappings with New, Edit and Delete.
class TFrame_720RMTMappingsTable : public QWidget
{
    Q_OBJECT
public:
    explicit TFrame_720RMTMappingsTable(QWidget* parent = nullptr);
    ~TFrame_720RMTMappingsTable() override;

    // The unit whose mappings the table lists (nil: none). The frame lets
    // go of the unit, and its image of the table, when the unit goes.
    void LoadUnit(TUnit* unit);
    TUnit720RMT* Unit() const { return FUnit.Get(); }
    // Hides "Rept5" .. "Rept1" where the columns carry them.
    void RemoveRepeaterColumns();
    // The image kept is the form's last use; the unit's image is written.
    std::function<void()> OnMappingsChanged;
    // The dialog New and Edit use.
    std::function<TForm_720RMTMapping*()> MappingForm;
    // The focus has left the frame for another control of its window (run
    // once the focus change is complete).
    std::function<void()> OnExit;

    void BitBtn_NewClick();
    void BitBtn_EditClick();
    void BitBtn_DeleteClick();

    TRowListView* ListView_Mappings = nullptr;
    QPushButton* BitBtn_New = nullptr;
    QPushButton* BitBtn_Edit = nullptr;
    QPushButton* BitBtn_Delete = nullptr;
    TRowListModel* Model() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The image changed: its file is written and the rows are drawn again
    // from its entries, `selected` (when given) selected.
    void Changed(const TUserConfigEntry* selected = nullptr);
    // The rows in the text order of their captions.
    void SortRows();
    // The image of the unit stops writing into the table.
    void DetachImage(TUnit720RMT& unit);

    TUnitPointer<TUnit720RMT> FUnit;
};
