// "Mapping Linker": links an unknown input mapping of a 240-C gateway (a
// remote unit's input delivered into an image location, its source not
// known, as after the configuration was read back from the module) to a
// unit of the project. The user picks the source unit and its input or
// register; the source unit then gets the matching mapping to the gateway
// along the gateway mapping's repeater route.
#pragma once

#include "project/units/IORegisterTypes.h"
#include "views/FormBase.h"

#include <QList>

class QLineEdit;
class QListWidget;
class QPushButton;
class TMap240c;
class TRowListView;
class TUnit;
class TUnits;

class TLinkMapping_Form : public TForm_Base
{
    Q_OBJECT
public:
    // The row ahead of an N8 unit's registers.
    static const QString SelectRegisterRow; // "Select I/O Register"

    explicit TLinkMapping_Form(QWidget* owner = nullptr);
    ~TLinkMapping_Form() override;

    QListWidget* SourceUnit_ListView = nullptr;
    QLineEdit* SourceUnit_Edit = nullptr;
    TRowListView* SourceInput_ListView = nullptr;
    QLineEdit* SourceInput_Edit = nullptr;
    QPushButton* OrigImage_SpeedButton = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

    // Set by the caller before the dialog shows: the gateway mapping and the
    // units among which to choose (empty when there is no choice).
    TMap240c* Mapping = nullptr;
    QList<TUnit*> Candidates;

    TUnit* GetSourceUnit() const { return FSource; }
    TUnit* GetGateway() const { return FGateway; }
    int GetRegister() const { return FRegister; }
    // The units the list shows, in row order.
    const QList<TUnit*>& ListedUnits() const { return FListed; }

    void FormShow();
    // A click of the user on the unit list's row (-1 none).
    void SourceUnit_ListViewClick(int row);
    void SourceInput_ListViewClick(int row);
    void OrigImage_SpeedButtonClick();
    void OK_BitBtnClick();

    // The path of a route's repeaters 1 to 4 up to the first empty one.
    static QStringList RepeaterPath(const QStringList& repeaters);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TUnits* Units() const;
    void ListUnits(const QList<TUnit*>& units);
    void ListUnitsForGateway(TUnits& units, const std::function<bool(const TUnit&)>& ofClass = {});
    // Selects the row of the unit as the dialog itself (not a user click).
    void SelectUnitRow(TUnit* unit);
    void ChooseUnitRow(int row);
    void ShowRegisters(TUnit& unit);
    void SelectRegisterRowOf(int number);
    QString SourceIOText() const;
    bool IsN8(const TUnit* unit) const;

    TUnit* FGateway = nullptr;
    TUnit* FSource = nullptr;
    bool FMayChangeUnit = false;
    int FRegister = -1;
    TIORegisterDescriptionArray FDescriptions;
    int FLeadingRows = 1;
    int FPreviousRow = -1;
    bool FSelfSelect = false;
    bool FSelectingRowZero = false;
    // The input list's selection moved since the last mouse press on it.
    bool FInputMovedSincePress = false;
    QList<TUnit*> FListed;
};
