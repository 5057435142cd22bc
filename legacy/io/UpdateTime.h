// The update time of one legacy I/O point: a duration "DD:HH:MM:SS" that is
// programmed into the unit for that point ("00:00:00:00" shows as
// "Disabled", "-1" as "Not Set"). For outputs the same setting is the
// output's reset time.
//
// The value lives in the project's update-times table (UpdateTi), keyed by
// the unit ID and the stored I/O name: the stored name of the I/O type and
// the number (DINON1, LOWVOLTSON1, AOT2). Every change is written through
// at once.
//
// A point whose unit type has no update time for it holds a not-applicable
// object: no row, no list row, and programming and reading succeed without
// a driver call.
#pragma once

#include "foundation/objects/ObjectBasic.h"
#include "legacy/io/IOCommon.h"

#include <QString>

class ILegacyDriver;
class ILegacyListView;
class TInputOutput;

class TUpdateTime : public TObjectBasic
{
public:
    static const QString Disabled; // "00:00:00:00"
    static const QString NotSet;   // "-1"

    // A new point writes a row with the default time of its type; a loaded
    // one finds its row (a missing row is reported, and a new one written).
    TUpdateTime(TInputOutput* owner, bool newUnit, bool notApplicable, const QString& unitID, int number, TIOType type);

    // The default time of a new point or of a row not found: reset times of
    // DOT, AOT and DIOOUTPUT "00:00:00:00", PINCOUNT and POT "00:00:01:00",
    // every other type "00:00:10:00".
    static QString DefaultTimeText(TIOType type);

    TInputOutput* GetOwner() const { return FOwner; }
    bool IsNotApplicable() const { return FNotApplicable; }
    const QString& GetRowID() const { return FRowID; }
    const QString& GetUnitID() const { return FUnitID; }
    const QString& GetStoredIOName() const { return FStoredIOName; }
    const QString& GetUpdateTime() const { return FTimeText; }
    int GetNumber() const { return FNumber; }
    TIOType GetIOType() const { return FIOType; }
    // The row was not found, or the stored name was not one.
    bool HasDatabaseError() const { return FDatabaseError; }

    // Stores the text and writes the row when it differs.
    void SetUpdateTime(const QString& text);
    // The text in memory only.
    void Assign(const TUpdateTime& other) { FTimeText = other.FTimeText; }
    // The stored name of a type; a not-applicable object leaves the text.
    void GetStoredName(TIOType type, QString& text) const;
    // Type and number from the stored I/O name (capital letters, then digits).
    void ParseStoredName();

    // A copy of the row for another unit ID; this object keeps its own.
    void CopyToUnit(const QString& unitID);
    // Takes over the time of the same point of another unit, when it has one.
    virtual void CopyFromUnit(const QString& unitID);
    void DeleteRecord();

    // The row of the update-time lists: the owner's caption (with " On" or
    // " Off" for points with separate off points) and the time.
    void AddListItem(ILegacyListView& view);
    // The text the reports show: "Disabled" for "00:00:00:00".
    QString ReportText() const;

    // Through the unit's driver; failures are shown with the driver's text.
    bool Program(ILegacyDriver* driver);
    bool Load(ILegacyDriver* driver);

private:
    void WriteNewRow(TIOType type);
    void WriteRow();
    // The number the driver takes: 1 for the unit's single supply points.
    int DriverNumber() const;

    TInputOutput* FOwner;
    bool FNotApplicable;
    QString FRowID;
    QString FUnitID;
    QString FStoredIOName;
    QString FTimeText = NotSet;
    int FNumber = -1;
    TIOType FIOType = TIOType::NONE;
    bool FDatabaseError = false;
};

// "DD:HH:MM:SS" of a non-negative number of seconds, the seconds rounded to
// whole ones first (halves to even); each field at least two digits.
QString SecondsToUpdateTimeText(double seconds);
void SplitSeconds(double seconds, int& days, int& hours, int& minutes, double& rest);
// The seconds of a time text; the fields of an unreadable text count from
// the first that fails as 0.
double UpdateTimeTextToSeconds(const QString& text);
// Days, hours and minutes as integers, the rest after the third ':' as a
// number; false at the first field that is none (it and the later ones 0).
bool ParseUpdateTimeText(const QString& text, int& days, int& hours, int& minutes, double& seconds);
double JoinSeconds(int days, int hours, int minutes, double seconds);
// The type and number of a stored I/O name: capital letters, then digits.
// Any other character empties the letters and stops the reading (false);
// the type is NONE for no letters, the number -1 for no digits.
bool ParseStoredIOName(const QString& storedName, TIOType& type, int& number);
