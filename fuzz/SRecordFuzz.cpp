// S1 record text as modules send it back: every field read of any line
// raises the conversion error or gives a value, a line that validates is
// the record that its own fields build, and update-time words and texts
// convert without surprises.
#include "foundation/srecord/SRecordText.h"
#include "foundation/text/TextConversions.h"
#include "fuzz/FuzzSupport.h"

namespace {

void CheckLine(const QString& line)
{
    try {
        (void)SRecordSystemAddress(line);
        (void)SRecordUnitAddress(line);
    } catch (const EConvertError&) {
    }
    bool valid = false;
    try {
        valid = ValidateSRecord(line, 0, 0x10000);
        (void)ValidateImageSRecord(line);
    } catch (const EConvertError&) {
        return;
    }
    if (!valid)
        return;
    // Valid: count, address, data and checksum are hexadecimal digits, and
    // the record built from them is the line (up to the case of the digits).
    const int count = SRecordCount(line);
    QByteArray data;
    for (int i = 0; i < count - 3; ++i)
        data.append(char(SRecordDataByte(line, i)));
    const QString built = BuildS1Record(quint16(SRecordAddress(line)), data);
    fuzz::Require(line.mid(2, built.size() - 2).toUpper() == built.mid(2), "a valid line is not its own record");
    for (const QChar c : line.mid(2, built.size() - 2))
        fuzz::Require(c.isDigit() || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')),
                      "a valid line holds a character that is no hexadecimal digit");
}

void CheckUpdateTime(const QString& text, quint16 word)
{
    try {
        (void)EncodeUpdateTime(text);
    } catch (const EConvertError&) {
    } catch (const ESRecError&) {
    }
    // A decoded word encodes again, and stays the same text from then on.
    const QString decoded = DecodeUpdateTime(word);
    const QString again = DecodeUpdateTime(EncodeUpdateTime(decoded));
    fuzz::Require(DecodeUpdateTime(EncodeUpdateTime(again)) == again, "an update time does not settle");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    const QByteArray bytes = fuzz::Bytes(data, size);
    for (const QByteArray& line : bytes.split('\n')) {
        const QString text = QString::fromLatin1(line.endsWith('\r') ? line.chopped(1) : line);
        CheckLine(text);
        const quint16 word = line.size() >= 2 ? quint16((uchar(line[0]) << 8) | uchar(line[1])) : 0;
        CheckUpdateTime(text, word);
    }
    return 0;
}
