/*
 * Keeps how often an input or output is updated, as a "days:hours:minutes:seconds" text in a table
 * row found by unit ID and stored name. The constructor loads that row or writes a default one;
 * later changes go through SetUpdateTime, which writes the row and lets the owner's list share the
 * new text. Program and Load exchange the text with the driver under a code derived from the type.
 * An object marked not applicable has no row, and its programming and loading simply succeed. The
 * free functions at the end convert between such texts and seconds.
 */
#include "legacy/io/UpdateTime.h"

#include "foundation/core/Globals.h"
#include "foundation/services/Prompt.h"
#include "foundation/text/FixedFormats.h"
#include "foundation/text/TextConversions.h"
#include "legacy/display/LegacyDisplay.h"
#include "legacy/io/IOTableAccess.h"
#include "legacy/io/InputOutput.h"
#include "legacy/io/InputOutputs.h"
#include "project/folder/ProjectObject.h"
#include "project/folder/ProjectTables.h"
#include "project/units/LegacyDriver.h"
#include "project/units/UnitObject.h"

#include <algorithm>
#include <cmath>

// This is also the text for zero seconds, so SecondsToUpdateTimeText(0) yields a time that is
// shown as disabled.
const QString TUpdateTime::Disabled = QStringLiteral("00:00:00:00");
const QString TUpdateTime::NotSet = QStringLiteral("-1");

TUpdateTime::TUpdateTime(TInputOutput* owner, bool newUnit, bool notApplicable, const QString& unitID, int number,
                         TIOType type)
    : FOwner(owner), FNotApplicable(notApplicable)
{
    if (FNotApplicable)
        return;
    FUnitID = unitID;
    FIOType = type;
    FNumber = number;
    if (newUnit) {
        WriteNewRow(type);
        return;
    }
    // The lookup key is the stored type name with the number, so it must be built the same way as
    // in WriteNewRow, or saved rows would not be found.
    FStoredIOName = NameWithNumber(IOTypeStoredName(type), number);
    TUpdateTimesRecord record;
    TUpdateTimesDB* table = UpdateTimesDB();
    if (table && table->FindRecord(FUnitID, FStoredIOName, record)) {
        FRowID = record.ID;
        FTimeText = record.UPDATETIME;
        // Type and number are taken back from the name of the row, and the driver calls later rely
        // on them.
        ParseStoredName();
        return;
    }
    // The flag stays set although a default row is written below, so the object still shows that
    // its row was missing.
    FDatabaseError = true;
    const TUnit* unit = owner ? owner->GetOwnerUnit() : nullptr;
    ShowError(QStringLiteral("Unable to Locate UpdateTime for ") + FStoredIOName + QStringLiteral(" Unit ID '") +
              (unit ? unit->GetUnitName() : QString()) + QStringLiteral("' [ID: ") + FUnitID + QStringLiteral("]") +
              QStringLiteral(". Default value used."));
    WriteNewRow(type);
}

// The fields are days, hours, minutes and seconds: outputs start disabled, PINCOUNT and POT at one
// minute, and the rest at ten minutes.
QString TUpdateTime::DefaultTimeText(TIOType type)
{
    switch (type) {
    case TIOType::DOT:
    case TIOType::AOT:
    case TIOType::DIOOUTPUT:
        return Disabled;
    case TIOType::PINCOUNT:
    case TIOType::POT:
        return QStringLiteral("00:00:01:00");
    default:
        return QStringLiteral("00:00:10:00");
    }
}

void TUpdateTime::WriteNewRow(TIOType type)
{
    FRowID = MakeUniqueID(99);
    bool nameless = false;
    const QString stored = IOTypeStoredNameChecked(type, nameless);
    // A type without a stored name is flagged, yet its row is still written under whatever name
    // was returned.
    if (nameless)
        FDatabaseError = true;
    FStoredIOName = NameWithNumber(stored, FNumber);
    FTimeText = DefaultTimeText(type);
    WriteRow();
}

void TUpdateTime::WriteRow()
{
    if (TUpdateTimesDB* table = UpdateTimesDB())
        table->WriteRecord({FRowID, FUnitID, FStoredIOName, FTimeText});
}

void TUpdateTime::SetUpdateTime(const QString& text)
{
    // The comparison is by text, so the same duration spelled differently counts as a change. An
    // equal text ends here without a write or sharing.
    if (FNotApplicable || text == FTimeText)
        return;
    FTimeText = text;
    WriteRow();
    // The two words of a pulse count read one row: both show what it holds.
    if (const TInputOutputs* list = FOwner ? FOwner->GetOwnerList() : nullptr)
        list->ShareUpdateTime(*this);
}

void TUpdateTime::GetStoredName(TIOType type, QString& text) const
{
    // When not applicable, the caller's text is left untouched, so callers should pass in an empty
    // one, as TSetpoint::ApplyCompanionRule does.
    if (!FNotApplicable)
        text = IOTypeStoredName(type);
}

void TUpdateTime::ParseStoredName()
{
    if (!ParseStoredIOName(FStoredIOName, FIOType, FNumber))
        FDatabaseError = true;
}

bool ParseStoredIOName(const QString& storedName, TIOType& type, int& number)
{
    // Letters and digits are gathered separately: "ABC12" gives the name "ABC" and number 12.
    // Without digits the number is -1, and an empty name gives NONE and -1 but still counts as
    // valid.
    QString letters;
    QString digits;
    bool valid = true;
    for (const QChar c : storedName) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += c;
        } else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
            letters += c;
        } else {
            // Any character other than A to Z or 0 to 9, lower case included, makes the type NONE.
            // Digits read before it still form the number.
            letters.clear();
            valid = false;
            break;
        }
    }
    type = letters.isEmpty() ? TIOType::NONE : StoredNameToIOType(letters);
    number = digits.isEmpty() ? -1 : TextToIntDef(digits, -1);
    return valid;
}

void TUpdateTime::CopyToUnit(const QString& unitID)
{
    TUpdateTimesDB* table = UpdateTimesDB();
    if (FNotApplicable || !table)
        return;
    const QString id = MakeUniqueID(99);
    // The copy gets its own new ID: the row is appended under it first and then filled. This
    // object's own row is not touched.
    table->AppendWithID(id);
    table->WriteRecord({id, unitID, FStoredIOName, FTimeText});
}

void TUpdateTime::CopyFromUnit(const QString& unitID)
{
    TUpdateTimesDB* table = UpdateTimesDB();
    if (FNotApplicable || !table)
        return;
    TUpdateTimesRecord record;
    // If the other unit has no row of this name, the present time stays. Otherwise only the time
    // is taken over and written under this object's own row ID.
    if (!table->FindRecord(unitID, FStoredIOName, record))
        return;
    FTimeText = record.UPDATETIME;
    WriteRow();
}

void TUpdateTime::DeleteRecord()
{
    if (FNotApplicable)
        return;
    if (TUpdateTimesDB* table = UpdateTimesDB())
        table->DeleteByID(FRowID);
}

void TUpdateTime::AddListItem(ILegacyListView& view)
{
    if (FNotApplicable)
        return;
    QString caption;
    int image = 0;
    // An exception from the owner turns into an "ERROR" row, so the listing can go on. Caption and
    // picture are both reset because the owner may have set one before it threw.
    try {
        if (FOwner)
            FOwner->GetUpdateTimeRowLook(caption, image);
        else
            caption = QStringLiteral("ERROR");
    } catch (const std::exception&) {
        caption = QStringLiteral("ERROR");
        image = 0;
    }
    const int row = view.AddRow(this, caption, image);
    view.AddSubItem(row, FTimeText == NotSet     ? QStringLiteral("Not Set")
                         : FTimeText == Disabled ? QStringLiteral("Disabled")
                                                 : FTimeText);
}

QString TUpdateTime::ReportText() const
{
    // Unlike the list, the report gives an unset time as the plain "-1".
    return FTimeText == Disabled ? QStringLiteral("Disabled") : FTimeText;
}

// For these types the driver is given number 1 whatever number the object carries.
int TUpdateTime::DriverNumber() const
{
    switch (FIOType) {
    case TIOType::LOWVOLTS:
    case TIOType::LOWVOLTSOFF:
    case TIOType::MAINS:
    case TIOType::MAINSOFF:
    case TIOType::BATTVS:
    case TIOType::SOLAR:
        return 1;
    default:
        return FNumber;
    }
}

bool TUpdateTime::Program(ILegacyDriver* driver)
{
    if (FNotApplicable)
        return true;
    const int code = IOTypeToUpdateTimeDriverCode(FIOType);
    // A null driver or a type without a positive driver code counts as a failure, and the driver
    // is not called.
    return ReportDriverFailure(driver && code > 0 && driver->ProgramUpdateTime(FTimeText, code, DriverNumber()),
                               QStringLiteral("Error in Programming Update Time.  "), driver);
}

bool TUpdateTime::Load(ILegacyDriver* driver)
{
    if (FNotApplicable)
        return true;
    const int code = IOTypeToUpdateTimeDriverCode(FIOType);
    // The driver works on a copy, so a failed read leaves the stored time unchanged; a good one
    // goes through SetUpdateTime and is written only if it differs.
    QString text = FTimeText;
    if (driver && code > 0 && driver->ReadUpdateTime(text, code, DriverNumber())) {
        SetUpdateTime(text);
        return true;
    }
    return ReportDriverFailure(false, QStringLiteral("Error in Loading Update Time.  "), driver);
}

// ---- Seconds and texts ------------------------------------------------------------------------

void SplitSeconds(double seconds, int& days, int& hours, int& minutes, double& rest)
{
    // Each larger unit is taken off before the next is counted: 90061.5 gives 1 day, 1 hour, 1
    // minute and 1.5 seconds. The day count must fit an int, which the caller has to ensure.
    days = int(std::trunc(seconds / 86400));
    double r = seconds - double(days) * 86400;
    hours = int(std::trunc(r / 3600));
    r -= double(hours) * 3600;
    minutes = int(std::trunc(r / 60));
    rest = r - double(minutes) * 60;
}

QString SecondsToUpdateTimeText(double seconds)
{
    // Rounding after the split could carry a field to 60 ("00:00:00:60" for
    // 59.5 s); the whole seconds are split instead.
    // Beyond a trillion seconds (31 000 years) the day count would no longer
    // fit; such a time is written as that bound.
    constexpr double MaxSeconds = 1e12;
    // Negative, infinite and NaN input all become 0, which reads as disabled. With the usual
    // rounding mode, 59.5 becomes 60 and is written "00:00:01:00".
    const double whole = std::isfinite(seconds) && seconds > 0 ? std::nearbyint(std::min(seconds, MaxSeconds)) : 0;
    int days = 0, hours = 0, minutes = 0;
    double rest = 0;
    SplitSeconds(whole, days, hours, minutes, rest);
    // Two digits are a minimum, not a limit: 100 days are written "100:00:00:00".
    const auto field = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return field(days) + QLatin1Char(':') + field(hours) + QLatin1Char(':') + field(minutes) + QLatin1Char(':') +
           field(qint64(std::llround(rest)));
}

bool ParseUpdateTimeText(const QString& text, int& days, int& hours, int& minutes, double& seconds)
{
    // Everything is zeroed first, so a failed parse leaves defined values; fields read before the
    // failure keep theirs. "-1" has no colon and gives false with all zeros.
    days = hours = minutes = 0;
    seconds = 0;
    QString rest = text;
    int* fields[] = {&days, &hours, &minutes};
    for (int* field : fields) {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return false;
        qint32 value = 0;
        if (!TryTextToInt(rest.left(colon), value))
            return false;
        *field = value;
        rest = rest.mid(colon + 1);
    }
    double value = 0;
    // Only the last field may have a fraction. Fields are not limited to their usual range, so
    // "00:00:90:00" is accepted and joins to 5400 seconds.
    if (!TextToFiniteNumber(rest, value))
        return false;
    seconds = value;
    return true;
}

double JoinSeconds(int days, int hours, int minutes, double seconds)
{
    return double(days) * 86400 + double(hours) * 3600 + double(minutes) * 60 + seconds;
}

double UpdateTimeTextToSeconds(const QString& text)
{
    int days = 0, hours = 0, minutes = 0;
    double seconds = 0;
    // The result is not checked, so "-1" comes back as 0 seconds, the same as a disabled time. A
    // caller that must tell them apart has to look at the text.
    ParseUpdateTimeText(text, days, hours, minutes, seconds);
    return JoinSeconds(days, hours, minutes, seconds);
}
