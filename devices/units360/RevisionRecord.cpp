/*
 * Turns a unit's "rv" answer into a TRevisionRecord in two steps: CutRevisionReply strips the echo
 * and prompt, then ParseRevisionReply splits the rest at carriage returns and reads the fields by
 * line position. The start of the first line picks the model, the start of the second picks the
 * layout, and the layout decides how many lines are needed. The display text is built last, only
 * for an accepted reply.
 */
#include "devices/units360/RevisionRecord.h"

#include <QStringList>

namespace {

const QLatin1String Prefix720("KAVRO 720U-K V");
const QLatin1String Prefix730("KAVRO 730U-K V");
const QLatin1String FirmwareLine("Firmware:");
const QLatin1String HardwareLine("Hardware:");
constexpr int ModelPrefixLength = 14;
// Two characters more than "Firmware:" or "Hardware:" itself, so "Firmware: V1.2" gives "1.2".
constexpr int VersionLinePrefixLength = 11;

// The trimmed text after the first `count` characters.
QString After(const QString& line, int count)
{
    return line.mid(count).trimmed();
}

QString Line(const QStringList& lines, int number)
{
    return number <= lines.size() ? lines.at(number - 1) : QString();
}

} // namespace

QString CutRevisionReply(const QString& reply)
{
    QString text = reply;
    const qsizetype command = text.indexOf(QLatin1String("rv"));
    // For "rv\r1.2>" the kept length is 7 - 1 - 2 = 4, which leaves "\r1.2" before trimming.
    // Without "rv" the last character stays.
    if (command >= 0)
        text = text.mid(command + 2, qMax<qsizetype>(0, text.size() - 1 - (command + 2))).trimmed();
    const qsizetype prompt = text.indexOf(QLatin1Char('>'));
    if (prompt >= 0)
        text = text.left(prompt).trimmed();
    return text;
}

bool ParseRevisionReply(const QString& reply, TRevisionRecord& record)
{
    // Nothing of an earlier parse survives, and RawText is filled even when the answer is false.
    record = TRevisionRecord();
    record.RawText = reply;
    // Empty parts are skipped before the trimming, so a blank line sent as CR LF survives as an
    // empty entry and still counts as a line.
    QStringList lines = reply.trimmed().split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    if (lines.size() < 4)
        return false;
    const QString& first = lines.at(0);
    const QString& second = lines.at(1);
    // The "Hardware:" form: firmware in the first line, hardware in the
    // second, the further lines fourth and fifth.
    const auto hardwareForm = [&](const QString& model) {
        if (lines.size() < 5)
            return false;
        record.Model = model;
        record.FirmwareVersion = After(first, ModelPrefixLength);
        record.HardwareVersion = After(second, VersionLinePrefixLength);
        record.ExtraLine1 = Line(lines, 4);
        record.ExtraLine2 = Line(lines, 5);
        return !record.FirmwareVersion.isEmpty() && !record.HardwareVersion.isEmpty();
    };
    bool ok = false;
    if (first.startsWith(Prefix720)) {
        if (second.startsWith(FirmwareLine)) {
            if (lines.size() < 6)
                return false;
            // "KAVRO 720U-K V2" is thus a 730U-K, while any other text after the V stays a 720U-K.
            record.Model = After(first, ModelPrefixLength) == QLatin1String("2") ? QStringLiteral("730U-K")
                                                                                 : QStringLiteral("720U-K");
            record.FirmwareVersion = After(second, VersionLinePrefixLength);
            record.HardwareVersion = After(lines.at(2), VersionLinePrefixLength);
            record.ExtraLine1 = Line(lines, 5);
            record.ExtraLine2 = Line(lines, 6);
            ok = !record.FirmwareVersion.isEmpty() && !record.HardwareVersion.isEmpty();
        } else if (second.startsWith(HardwareLine)) {
            ok = hardwareForm(QStringLiteral("720U-K"));
        } else {
            // HardwareVersion stays empty in this form, which keeps the hardware line out of the
            // display text.
            record.Model = QStringLiteral("720U-K");
            record.FirmwareVersion = After(first, ModelPrefixLength);
            record.ExtraLine1 = Line(lines, 3);
            record.ExtraLine2 = Line(lines, 4);
            ok = true;
        }
    } else if (first.startsWith(Prefix730)) {
        ok = hardwareForm(QStringLiteral("730U-K"));
    }
    if (!ok)
        return false;
    const QString crlf = QStringLiteral("\r\n");
    record.DisplayText = record.FirmwareVersion + crlf + record.ExtraLine1 + crlf + record.ExtraLine2;
    if (!record.HardwareVersion.isEmpty())
        record.DisplayText += crlf + QStringLiteral("Hardware Version ") + record.HardwareVersion + QLatin1Char(' ');
    return true;
}
