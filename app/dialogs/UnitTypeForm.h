// The unit type dialog: the unit type of a new unit (from the radio or the
// serial unit types of the application settings) and, for driver-programmed
// types that offer them, a gateway protocol type; in its protocol-only mode
// a new protocol type for an existing unit. One instance lives for the
// program (TheUnitType_Form).
#pragma once

#include "views/FormView.h"

#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class TUnits;

// One entry of the protocol list: the protocol name and its number.
struct TProtocolEntry
{
    QString Name;
    int Number = -1;
};

// The protocols offered for a unit type (its model text): for each name P of
// PROTOCOL_TYPES, S := the value of P, U := key UserType of section S; P is
// offered with number U when a key of section S + "_TYPES" equals the type's
// model code (the value of the type's key in Unit_Types). Types the program
// programs itself offer none. The settings read are required (a missing one
// raises).
QList<TProtocolEntry> ProtocolListForUnitType(const QStringList& protocolNames, const QString& unitType);

// The width a window's title bar needs to show its caption whole: the
// caption in the title bar's font, bold, with room for the bar's icon and
// buttons on either side.
int TitleBarWidth(const QWidget& window);

class TTheUnitType_Form : public TForm_View
{
    Q_OBJECT
public:
    explicit TTheUnitType_Form(QWidget* owner = nullptr);
    ~TTheUnitType_Form() override;

    // List kinds of FillUnitTypes.
    static constexpr int NoList = 0;
    static constexpr int RadioList = 1;
    static constexpr int SerialList = 2;

    // Fills the type list of the kind from the open project's unit list and
    // selects `unitType` (trimmed, any case) when given; false when there is
    // no unit list with unit types.
    bool FillUnitTypes(const QString& unitType, int listKind);
    // The protocol list for the selected type (rebuilt); see
    // ProtocolListForUnitType.
    const QList<TProtocolEntry>& FillProtocolList();
    // The protocol box from the list; hidden with its label when empty.
    void ShowProtocolTypes();
    void SelectProtocolNumber(int number);

    // Set by the protocol change of the main window, reset after it.
    bool ProtocolOnly = false;

    // ---- Read after OK ----
    // The chosen unit type (model text); empty when none.
    const QString& GetUnitType() const { return FUnitType; }
    // The chosen protocol number; -1 for none.
    int GetProtocolNumber() const { return FProtocolNumber; }
    int GetListKind() const { return FListKind; }

    QLabel* UnitTypes_Label = nullptr;
    QComboBox* UnitTypes_ComboBox = nullptr;
    QLabel* ProtocolTypes_Label = nullptr;
    QComboBox* ProtocolTypes_ComboBox = nullptr;
    QPushButton* OK_BitBtn = nullptr;
    QPushButton* Cancel_BitBtn = nullptr;

    void FormShow();
    void FormClose();
    void OK_BitBtnClick();
    void UnitTypes_ComboBoxChange();
    void ProtocolTypes_ComboBoxChange();
    void DisplayUnitSelector();
    void DisplayProtocolSelector();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateOKButton();
    // At least as wide as the title bar needs for the caption.
    void FitTitle();
    // The model text of the selected displayed type; raises for one the
    // translations do not know.
    QString SelectedModelText() const;

    int FListKind = NoList;
    QString FUnitType;
    int FProtocolNumber = -1;
    QList<TProtocolEntry> FProtocols;
};
