// What the Profibus network editor and its property dialogs decide without
// widgets: the baud rate and alarm count lists, the checked forms of typed
// numbers, the catalogue's family of a GSD file, the node panels' places,
// and the master dialog's changes with what Cancel takes back.
#pragma once

#include "gateways/profibus/ProfibusDatabase.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class TGSDFile;
class TProfibusMstrConfig;

// ---- Baud rates ----
// "9.6 kBit/sec" .. "45.45 kBit/sec" (codes 5 and 10 are not offered).
const QStringList& ProfibusBaudRateTexts();
// The row of a Baud_Rate code; -1 for a code without one.
int BaudRateRow(int code);
// The code of a row; -1 outside the list.
int BaudRateCode(int row);

// ---- Alarms of DPV1 slaves ----
// "1 Alarm of each type" when the file has Alarm_Type_Mode_supp, then
// "n Alarms in total" for n = 2, 4, 8, 12, 16, 24, 32 up to the file's
// Alarm_Sequence_Mode_Count.
QStringList AlarmCountRows(const TGSDFile& file);
// The row of an alarm mode (bits 0-2 of DPV1_Status_3), and back.
int AlarmModeRow(const TGSDFile& file, int alarmMode);
int AlarmModeOfRow(const TGSDFile& file, int row);

// ---- Typed numbers ----
// The manufacturer-specific bytes typed as numbers of one or two
// hexadecimal digits (a third digit starts the next number, any other
// character separates), at most 14 of them.
QByteArray ParseManufacturerData(const QString& text);
// Each byte as two upper-case digits followed by ", ".
QString ManufacturerDataText(const QByteArray& bytes);
// A hexadecimal parameter byte: EConvertError for a text that is no number
// or a number above 0xFF.
quint8 ParseHexPrmByte(const QString& text);
// A decimal bus parameter of `bits` bits (8, 16 or 32): EConvertError for
// a text that is no number or does not fit.
quint32 ParseBusParameter(const QString& text, int bits);

// ---- The network editor ----
// The catalogue's family of a GSD file: its Slave_Family, families above
// 12 counting as 12 ("Unknown").
int CatalogueFamily(const TGSDFile& file);
// The top left corner of the master's panel and of slave i's panel for a
// catalogue `treeWidth` pixels wide (scaled by ScalePixels). Panels wider
// than the usual 78 pixels (scaled) move apart by what they have more.
QPoint MasterPanelPosition(int treeWidth);
QPoint SlavePanelPosition(int slave, int treeWidth, int panelWidth = -1);

// The master properties dialog's changes: a baud rate and the profile are
// stored as soon as they are chosen; Cancel (Escape, the close box) puts
// back everything the dialog stored since it opened. Each change is whole or
// not at all: when the bus parameters cannot be calculated for it (the
// watchdog is too long for its two factors), the master record, the watchdog
// and the profile stay as they were before it and the error is raised.
class TMasterPropertiesEdit
{
public:
    TMasterPropertiesEdit(TProfibusMstrConfig& config);
    int BaudRateAtOpening() const { return FBaudRateAtOpening; }
    // The row's code is stored (the database marked modified when it
    // differs) and the bus parameters are calculated again.
    void ChooseBaudRate(int row);
    // 0 "Single Master" (the bus parameters are calculated again), 1 "User
    // Defined".
    void ChooseProfile(int row);
    // The master record, the watchdog, the slaves' watchdog factors and the
    // profile as they were at the opening, and so are the modified flags.
    void Cancel();
    // Runs a change of the master record that ends with a calculation of the
    // bus parameters, as one.
    void Change(const std::function<void()>& change);

private:
    TProfibusMstrConfig* FConfig;
    int FBaudRateAtOpening;
    TProfibusDatabase::TMasterState FMasterAtOpening;
    int FProfileAtOpening;
    bool FConfigModifiedAtOpening;
    // WD_Fact_1 and WD_Fact_2 of each slave.
    std::vector<std::pair<quint8, quint8>> FSlaveWatchdogsAtOpening;
};
