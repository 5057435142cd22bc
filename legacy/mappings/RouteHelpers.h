// Helpers of mapping routes shared by the legacy mappings, the 240C gateway
// image and the N8 unit model: repeater paths as string arrays, their
// reversal and padding, and comparisons of unit references by the address
// they stand for (through the project's unit list).
//
// A repeater path lists the store-and-forward units of a route in the order
// a message passes them; "-1" is an empty position, and a path ends at the
// first none reference (empty, "-1" or "NONE").
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct TRmts240cRecord;
struct TMappingV1InputRecord;

// The text of a reference to nothing (a route position, a unit or an I/O).
inline const QString NoneRef = QStringLiteral("-1");
// The start of a register's I/O text ("I/O Reg 10").
inline const QString RegisterPrefix = QStringLiteral("I/O Reg ");

// The address text a unit reference stands for; empty when it has none.
QString AddressTextOf(const QString& reference);

void ReverseStringArray(QStringList& array);
void CopyReversedStringArray(const QStringList& array, QStringList& copy);
void CopyReversedIntegerArray(const QList<int>& array, QList<int>& copy);
// A copy lengthened to n entries with "-1" when shorter.
void PadStringArray(const QStringList& array, int n, QStringList& copy);
void ReverseV1InputPath(TMappingV1InputRecord& record);
// The gateway route of an incoming record whose path is already reversed
// (nearest the destination first): the destination's ID, the reference the
// sender sends to, the sender, its no-acknowledge flag and the first four
// repeaters ("-1" where missing).
TRmts240cRecord V1InputRecordToRmtRecord(const TMappingV1InputRecord& record);
// The used repeaters reversed in place: u is the last position whose text
// is neither "-1" nor "0"; the first u positions are reversed, the rest
// become "-1".
void NormaliseRepeaterFields(QString& r1, QString& r2, QString& r3, QString& r4);
void NormaliseRepeaterRecord(TRmts240cRecord& record);

// The repeaters up to the first none reference.
QStringList BuildRepeaterPath(const QString& r1, const QString& r2, const QString& r3, const QString& r4,
                              const QString& r5);

// Elements 0..3 of the path, "-1" where it is shorter; a fifth is ignored.
void SplitRepeaterPath(const QStringList& path, QString& r1, QString& r2, QString& r3, QString& r4);
// Every element from `start` on is a none reference.
bool AllRefsNone(int start, const QStringList& array);
// The units name the same address, the texts are equal, and the paths name
// the same addresses as far as the shorter goes, the rest of the longer
// being none references.
bool MatchesRouteFields(const QString& unitA, const QString& unitB, const QString& textA, const QString& textB,
                        const QStringList& pathA, const QStringList& pathB);

// The two destinations name the same address, the two I/O texts are equal,
// and the repeaters 1..5 name the same addresses position by position (a
// list shorter than five counts as "-1" beyond its end).
bool MatchesRemoteFields(const QString& unitA, const QString& unitB, const QString& textA, const QString& textB,
                         const QStringList& repeatersA, const QStringList& repeatersB);
// The unit the reference names (by ID, else by its address) has no outputs;
// false when it names no unit of the project.
bool UnitHasNoOutputsByRef(const QString& reference);

// Both references give the same address text.
bool SameUnitRef(const QString& a, const QString& b);
// The reference's address text is the number.
bool UnitRefIsAddress(const QString& reference, int address);
bool SameStringArrays(const QStringList& a, const QStringList& b);
bool SameStringIntegerArrays(const QStringList& references, const QList<int>& addresses);
bool SameDestinationAndPath(const QString& refA, const QString& refB, const QStringList& pathA,
                            const QStringList& pathB);
bool SameDestinationAddressAndPath(const QString& reference, int address, const QStringList& path,
                                   const QList<int>& addresses);
