// Dotted version numbers ("2.1.0.7") that compare part by part.
#pragma once

#include <QList>
#include <QString>

class TVersionObj
{
public:
    TVersionObj() = default;
    // Parses the text (see Parse); an unusable text leaves what parsed.
    explicit TVersionObj(const QString& text) { Parse(text); }

    // True when the whole text is a dotted version of one to four parts,
    // each a decimal number that fits a 32-bit integer. Otherwise false and
    // ErrorPos is the 1-based position of the offending character (the
    // length plus 1 at the end); the parts stored before it remain.
    bool Parse(const QString& text);
    // The parts joined by "." (empty for no parts).
    QString ToText() const;
    int PartCount() const { return static_cast<int>(FParts.size()); }
    const QList<qint32>& Parts() const { return FParts; }
    // Where the last Parse failed; 0 after a successful one.
    int ErrorPos() const { return FErrorPos; }

    // -1, 0 or 1: the first differing part decides; when the common parts
    // are equal the version with more parts is higher (1.0 < 1.0.0).
    static int Compare(const TVersionObj& a, const TVersionObj& b);
    // -1 when the text is no version, else Compare(this, text).
    int CompareWithText(const QString& text) const;

    // The part, or -1 outside 0..3 or at or beyond PartCount.
    qint32 GetPart(int index) const;
    // Nothing outside 0..3; otherwise the parts are extended with zeros up
    // to the index and the part is set.
    void SetPart(int index, qint32 value);
    // Index 0..3: the trimmed text as the part; an empty, non-integer or
    // negative text leaves exactly `index` parts (cut, or extended with
    // zeros).
    void SetPartText(int index, const QString& text);

    static constexpr int MaxParts = 4;

private:
    QList<qint32> FParts;
    int FErrorPos = 0;
};

// 0 when only `a` is no version, 1 when only `b` is none, 2 when neither
// is one; else 3 when a is lower, 4 when equal, 5 when a is higher.
int CompareVersionTexts(const QString& a, const QString& b);
