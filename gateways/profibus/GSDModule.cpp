/*
 * Decodes Profibus configuration identifier bytes into lengths and flags, and encodes a dialog
 * layout back into such bytes. Both directions meet in SetIdentifier, which derives the decoded
 * fields from the bytes, so the two agree after each call. FromConfigBytes walks a byte sequence
 * by the TotalCount that each parse yields and hangs the later identifiers under the first, where
 * the length totals and GetAllCfgBytes add them up.
 */
#include "gateways/profibus/GSDModule.h"

#include "foundation/srecord/SRecordText.h"

#include <algorithm>

namespace {

// The byte length of a special-format length byte.
int LengthOf(quint8 lengthByte)
{
    // The low six bits hold the count less one: 0x43 gives 3 + 1 = 4 units, and the word bit
    // doubles that to 8 bytes.
    const int units = (lengthByte & 0x3F) + 1;
    return (lengthByte & 0x40) != 0 ? 2 * units : units;
}

// Inverse of LengthOf for 1 to 64 units. Zero cannot be expressed, as -1 masked with 0x3F would
// read back as 64, so DefineUniversal calls this only for lengths above 0.
quint8 LengthByte(int units, bool totalConsistency, bool words)
{
    return static_cast<quint8>((totalConsistency ? 0x80 : 0) | (words ? 0x40 : 0) | ((units - 1) & 0x3F));
}

} // namespace

std::unique_ptr<TGSDModule> TGSDModule::Parse(const QByteArray& bytes, int start)
{
    auto module = std::make_unique<TGSDModule>();
    module->SetIdentifier(bytes, start);
    return module;
}

// `start` must lie inside `bytes`, since the first byte is read without a check. The decoded
// fields are all set anew because DefineUniversal calls this on an object that already holds an
// identifier.
void TGSDModule::SetIdentifier(const QByteArray& bytes, int start)
{
    const int available = static_cast<int>(bytes.size()) - start;
    const auto at = [&](int n) { return static_cast<quint8>(bytes[start + n]); };
    FirstByte = at(0);
    SecondByte = 0;
    ThirdByte = 0;
    ManufacturerCount = 0;
    InputLength = 0;
    OutputLength = 0;
    InputWord = InputConsistency = OutputWord = OutputConsistency = -1;
    if ((FirstByte & 0x30) != 0) {
        // General format.
        HeaderCount = 1;
        TotalCount = 1;
        // 0x71 has both direction bits and the word bit set: 1 + 1 = 2 units, so 4 bytes of input
        // and 4 of output.
        const int units = (FirstByte & 0x0F) + 1;
        const int length = (FirstByte & 0x40) != 0 ? 2 * units : units;
        const int word = (FirstByte >> 6) & 1;
        const int consistency = (FirstByte >> 7) & 1;
        if ((FirstByte & 0x10) != 0) {
            InputLength = length;
            InputWord = word;
            InputConsistency = consistency;
        }
        if ((FirstByte & 0x20) != 0) {
            OutputLength = length;
            OutputWord = word;
            OutputConsistency = consistency;
        }
    } else {
        // Special format; a header cut short by the end of the bytes keeps
        // what is there.
        const int kind = FirstByte >> 6;
        const int header = 1 + (kind != 0 ? 1 : 0) + (kind == 3 ? 1 : 0);
        HeaderCount = std::min(header, available);
        int manufacturer = FirstByte & 0x0F;
        if (manufacturer == 15)
            manufacturer = 0;
        // Manufacturer bytes are taken all or not at all. For 0x42 0x01 0xAA the header is 2 bytes
        // and 2 more are announced, but only one remains, so TotalCount stays 2 and
        // FromConfigBytes parses 0xAA as the next identifier.
        if (HeaderCount == header && header + manufacturer <= available)
            ManufacturerCount = manufacturer;
        TotalCount = HeaderCount + ManufacturerCount;
        if (HeaderCount > 1)
            SecondByte = at(1);
        if (HeaderCount > 2)
            ThirdByte = at(2);
        const auto setInput = [&](quint8 lengthByte) {
            InputLength = LengthOf(lengthByte);
            InputWord = (lengthByte >> 6) & 1;
            InputConsistency = (lengthByte >> 7) & 1;
        };
        const auto setOutput = [&](quint8 lengthByte) {
            OutputLength = LengthOf(lengthByte);
            OutputWord = (lengthByte >> 6) & 1;
            OutputConsistency = (lengthByte >> 7) & 1;
        };
        if (kind == 1 && HeaderCount > 1)
            setInput(SecondByte);
        if (kind == 2 && HeaderCount > 1)
            setOutput(SecondByte);
        // The output length byte comes first, so a header cut to two bytes still yields the output
        // length.
        if (kind == 3 && HeaderCount > 1)
            setOutput(SecondByte);
        if (kind == 3 && HeaderCount > 2)
            setInput(ThirdByte);
    }
    Bytes = bytes.mid(start, TotalCount);
}

std::unique_ptr<TGSDModule> TGSDModule::FromConfigBytes(const QByteArray& bytes, const TGSDFile* file,
                                                        const QString& name)
{
    if (bytes.isEmpty())
        return nullptr;
    std::unique_ptr<TGSDModule> module = Parse(bytes, 0);
    module->File = file;
    module->Name = name;
    // Ends because each parse takes at least one byte: HeaderCount is 1 or more while `position`
    // is inside the bytes.
    for (int position = module->TotalCount; position < bytes.size();) {
        std::unique_ptr<TGSDModule> continuation = Parse(bytes, position);
        position += continuation->TotalCount;
        continuation->File = file;
        continuation->Name = name;
        continuation->Continuation = true;
        module->Continuations.push_back(std::move(continuation));
    }
    return module;
}

std::unique_ptr<TGSDModule> TGSDModule::CreateUniversal(const TGSDFile* file)
{
    std::unique_ptr<TGSDModule> module = Parse(QByteArray(1, '\0'), 0);
    module->File = file;
    module->Name = UniversalName;
    module->Universal = true;
    return module;
}

QString TGSDModule::CfgText() const
{
    QString text;
    for (int i = 0; i < Bytes.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += QStringLiteral("0x");
        AppendHexByte(text, static_cast<quint8>(Bytes[i]));
    }
    return text;
}

QByteArray TGSDModule::GetAllCfgBytes() const
{
    if (Continuation)
        return {};
    QByteArray bytes = Bytes;
    for (const auto& continuation : Continuations)
        bytes += continuation->Bytes;
    return bytes;
}

int TGSDModule::AllInputLength() const
{
    int length = InputLength;
    for (const auto& continuation : Continuations)
        length += continuation->InputLength;
    return length;
}

int TGSDModule::AllOutputLength() const
{
    int length = OutputLength;
    for (const auto& continuation : Continuations)
        length += continuation->OutputLength;
    return length;
}

QByteArray TGSDModule::ManufacturerBytes() const
{
    return Bytes.mid(HeaderCount, ManufacturerCount);
}

void TGSDModule::DefineUniversal(const TUniversalDefinition& definition)
{
    if (!Universal)
        return;
    const QByteArray manufacturer = definition.ManufacturerBytes.left(MaxManufacturerBytes);
    const int type = definition.IOType & 3;
    quint8 inputByte = 0;
    quint8 outputByte = 0;
    if (definition.InputLength > 0)
        inputByte = LengthByte(definition.InputLength, definition.InputTotalConsistency, definition.InputWords);
    if (definition.OutputLength > 0)
        outputByte = LengthByte(definition.OutputLength, definition.OutputTotalConsistency, definition.OutputWords);
    const int largest = std::max(definition.InputLength, definition.OutputLength);

    QByteArray bytes;
    // The one-byte general format has a four-bit length, hence at most 16 units, and a single
    // length and set of flags for both directions, hence equal bytes for type 3.
    const bool compact = manufacturer.isEmpty() && largest <= 16 && (type != 3 || inputByte == outputByte);
    if (compact) {
        // Up to 16 units leave bits 5-4 of the length byte clear for the direction. Four input
        // words without total consistency give 0x43, and type 1 adds 0x10, making 0x53.
        if (definition.InputLength <= 0 && definition.OutputLength <= 0)
            bytes.append('\0');
        else
            bytes.append(static_cast<char>((definition.InputLength > 0 ? inputByte : outputByte) | (type * 16)));
    } else {
        // The cap of 14 keeps the count below 15, which SetIdentifier reads as 0. Type 3 with two
        // manufacturer bytes starts with 0xC2 and takes five bytes in all.
        bytes.append(static_cast<char>((type * 64) | (manufacturer.size() & 0x0F)));
        if (type == 1)
            bytes.append(static_cast<char>(inputByte));
        if (type == 2)
            bytes.append(static_cast<char>(outputByte));
        if (type == 3) {
            bytes.append(static_cast<char>(outputByte));
            bytes.append(static_cast<char>(inputByte));
        }
        bytes += manufacturer;
    }
    SetIdentifier(bytes, 0);
}
