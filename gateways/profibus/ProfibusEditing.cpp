/*
 * Turns what is picked or typed in the Profibus dialogs into stored codes and bytes, and back. The
 * free functions keep no state: rows and codes meet through fixed tables, and a typed parameter
 * outside its range raises EConvertError. TMasterPropertiesEdit writes into the live database at
 * once and relies on two snapshots, one taken before each change for errors and one taken at
 * construction for Cancel. It must therefore be created before the dialog stores anything.
 */
#include "gateways/profibus/ProfibusEditing.h"

#include "foundation/core/Exceptions.h"
#include "foundation/core/Rescale.h"
#include "gateways/profibus/GSDFile.h"
#include "gateways/profibus/ProfibusMasterConfig.h"

#include <algorithm>
#include <array>

namespace {

// The index is the list row, so the order must match ProfibusBaudRateTexts entry by entry: row 5
// is code 6, "1500 kBit/sec".
constexpr std::array<int, 10> BaudRateCodes{0, 1, 2, 3, 4, 6, 7, 8, 9, 11};
// Must stay ascending: the rows offered are then the first ones of this table, and AlarmModeRow
// can find a row by counting alone.
constexpr std::array<int, 7> AlarmTotals{2, 4, 8, 12, 16, 24, 32};
constexpr int MaxManufacturerBytes = 14;
constexpr int LastFamily = 12;

int HexDigitValue(QChar c)
{
    const int digit = QStringLiteral("0123456789ABCDEF").indexOf(c.toUpper());
    return c.isNull() ? -1 : digit;
}

} // namespace

const QStringList& ProfibusBaudRateTexts()
{
    static const QStringList texts{
        QStringLiteral("9.6 kBit/sec"),   QStringLiteral("19.2 kBit/sec"), QStringLiteral("93.75 kBit/sec"),
        QStringLiteral("187.5 kBit/sec"), QStringLiteral("500 kBit/sec"),  QStringLiteral("1500 kBit/sec"),
        QStringLiteral("3000 kBit/sec"),  QStringLiteral("6000 kBit/sec"), QStringLiteral("12000 kBit/sec"),
        QStringLiteral("45.45 kBit/sec"),
    };
    return texts;
}

int BaudRateRow(int code)
{
    for (std::size_t row = 0; row < BaudRateCodes.size(); ++row)
        if (BaudRateCodes[row] == code)
            return static_cast<int>(row);
    return -1;
}

int BaudRateCode(int row)
{
    return row >= 0 && row < int(BaudRateCodes.size()) ? BaudRateCodes[std::size_t(row)] : -1;
}

QStringList AlarmCountRows(const TGSDFile& file)
{
    QStringList rows;
    if (file.AlarmTypeModeSupp)
        rows << QStringLiteral("1 Alarm of each type");
    for (const int total : AlarmTotals)
        if (total <= file.AlarmSequenceModeCount)
            rows << QString::number(total) + QStringLiteral(" Alarms in total");
    return rows;
}

int AlarmModeRow(const TGSDFile& file, int alarmMode)
{
    // Mode 0 belongs to the row of one alarm per type; without that row the totals move up by one.
    // Mode 2 is "4 Alarms in total" either way, as row 2 with it and row 1 without. Mode 0 without
    // it gives -1, no row.
    return file.AlarmTypeModeSupp ? alarmMode : alarmMode - 1;
}

int AlarmModeOfRow(const TGSDFile& file, int row)
{
    return file.AlarmTypeModeSupp ? row : row + 1;
}

QByteArray ParseManufacturerData(const QString& text)
{
    QByteArray bytes;
    int value = -1; // none pending
    int digits = 0;
    // Closes the pending number, if there is one. Numbers after the fourteenth are dropped while
    // the scan runs on to the end.
    const auto flush = [&] {
        if (value >= 0 && bytes.size() < MaxManufacturerBytes)
            bytes.append(static_cast<char>(value));
        value = -1;
        digits = 0;
    };
    for (const QChar c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            flush();
            continue;
        }
        // Closing the byte before a third digit keeps the value within 0xFF: "1A2" gives 1A and
        // 02.
        if (digits == 2)
            flush();
        value = (value < 0 ? 0 : value * 16) + digit;
        ++digits;
    }
    // The text may end in a digit, with no separator behind it to close the last number.
    flush();
    return bytes;
}

QString ManufacturerDataText(const QByteArray& bytes)
{
    QString text;
    // The cast keeps bytes from 0x80 up from being formatted as negative numbers where char is
    // signed.
    for (const char byte : bytes)
        text += QStringLiteral("%1, ").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

quint8 ParseHexPrmByte(const QString& text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    if (!ok || value > 0xFF)
        throw EConvertError(QStringLiteral("'%1' is not a valid parameter byte").arg(text));
    return static_cast<quint8>(value);
}

quint32 ParseBusParameter(const QString& text, int bits)
{
    bool ok = false;
    // Read as 64 bits so that a number just above 32 bits, such as 4294967296, reaches the limit
    // check. The limit is 255 for 8 bits and 65535 for 16.
    const qulonglong value = text.trimmed().toULongLong(&ok, 10);
    const qulonglong limit = bits >= 32 ? 0xFFFFFFFFull : (1ull << bits) - 1;
    if (!ok || value > limit)
        throw EConvertError(QStringLiteral("'%1' is not a valid value (0 to %2)").arg(text, QString::number(limit)));
    return static_cast<quint32>(value);
}

int CatalogueFamily(const TGSDFile& file)
{
    return std::min<int>(file.SlaveFamily, LastFamily);
}

QPoint MasterPanelPosition(int treeWidth)
{
    return {ScalePixels(10) + treeWidth, ScalePixels(10)};
}

QPoint SlavePanelPosition(int slave, int treeWidth, int panelWidth)
{
    const bool odd = slave % 2 != 0;
    const int wider = panelWidth < 0 ? 0 : std::max(panelWidth - ScalePixels(78), 0);
    // The default panelWidth of -1 and panels up to the usual width add nothing.
    const int steps = slave % 2 + slave / 2;
    // Even slaves form the upper row and odd ones the lower, each odd one about midway between its
    // neighbours. Unscaled, with treeWidth 0 and usual panels, slaves 0, 1 and 2 get left 83, 129
    // and 176: slave 1 has the same step count as slave 2, and the correction below pulls it back
    // by 42.
    int left = (ScalePixels(83) + wider) * steps + ScalePixels(5 * slave) + ScalePixels(73) + wider + treeWidth + 10;
    if (odd)
        left -= ScalePixels(2) + ScalePixels(39) + wider / 2 + 1;
    return {left, ScalePixels(75) + (odd ? ScalePixels(65) : 0)};
}

TMasterPropertiesEdit::TMasterPropertiesEdit(TProfibusMstrConfig& config)
    : FConfig(&config), FBaudRateAtOpening(config.Database().GetBaudRate()),
      FMasterAtOpening(config.Database().SaveMasterState()), FProfileAtOpening(config.GetBusParameterProfile()),
      FConfigModifiedAtOpening(config.IsModified())
{
    const TProfibusDatabase& database = config.Database();
    // The factors lie in the slave records, outside the master state, so they are noted
    // separately, by slave index.
    for (int n = 0; n < database.SlaveCount(); ++n)
        FSlaveWatchdogsAtOpening.emplace_back(database.GetSlave(n)->GetRecordByte(ProfibusSlave::WDFact1),
                                              database.GetSlave(n)->GetRecordByte(ProfibusSlave::WDFact2));
}

void TMasterPropertiesEdit::Change(const std::function<void()>& change)
{
    TProfibusDatabase& database = FConfig->Database();
    const TProfibusDatabase::TMasterState master = database.SaveMasterState();
    const int profile = FConfig->GetBusParameterProfile();
    try {
        change();
    } catch (...) {
        // The slaves' factors need no restoring here, because a failing CalcBusParameters leaves
        // them as they were.
        database.RestoreMasterState(master);
        if (FConfig->GetBusParameterProfile() != profile)
            FConfig->SetBusParameterProfile(profile);
        throw;
    }
}

void TMasterPropertiesEdit::ChooseBaudRate(int row)
{
    const int code = BaudRateCode(row);
    if (code < 0)
        return;
    Change([this, code] {
        TProfibusDatabase& database = FConfig->Database();
        if (database.GetBaudRate() != code) {
            // The code is stored first because the calculation reads it from the master record.
            database.SetBaudRate(code);
            database.SetModified(true);
        }
        database.CalcBusParameters();
    });
}

void TMasterPropertiesEdit::ChooseProfile(int row)
{
    Change([this, row] {
        FConfig->SetBusParameterProfile(row);
        // The calculation takes the defaults of the profile just set. "User Defined" keeps the
        // present values as the starting point for editing.
        if (row == 0)
            FConfig->Database().CalcBusParameters();
    });
}

void TMasterPropertiesEdit::Cancel()
{
    // The dialog adds and removes no slaves: the factors it changed are
    // those of the slaves it opened with.
    TProfibusDatabase& database = FConfig->Database();
    database.RestoreMasterState(FMasterAtOpening);
    const int slaves = std::min(database.SlaveCount(), int(FSlaveWatchdogsAtOpening.size()));
    for (int n = 0; n < slaves; ++n) {
        database.GetSlave(n)->SetRecordByte(ProfibusSlave::WDFact1, FSlaveWatchdogsAtOpening[std::size_t(n)].first);
        database.GetSlave(n)->SetRecordByte(ProfibusSlave::WDFact2, FSlaveWatchdogsAtOpening[std::size_t(n)].second);
    }
    database.SetModified(FMasterAtOpening.Modified);
    FConfig->SetBusParameterProfile(FProfileAtOpening);
    // Set after the profile, so that a mark left by storing the profile does not outlast the
    // cancellation.
    FConfig->SetModified(FConfigModifiedAtOpening);
}
