// Modules of a GSD file: Profibus DP configuration identifiers.
//
// A module of a GSD file is its first identifier; further identifiers of the
// same Module line hang under it as continuation identifiers (same name,
// continuation flag set), which it owns.
//
// Identifier formats:
//   - general (bits 5-4 of the first byte not 00): one byte; length (bits
//     3-0) + 1, doubled for word data (bit 6); bit 4 input, bit 5 output
//     (both: input and output of that length); bit 7 consistency;
//   - special (bits 5-4 = 00): a header of 1 byte, plus a length byte when
//     bits 7-6 are not 00 (01 input, 10 output), plus a second one when they
//     are 11 (output, then input); bits 3-0 count manufacturer-specific bytes
//     after the header (15 counts as 0), taken only when that many remain. A
//     length byte gives (bits 5-0) + 1, doubled for word data (bit 6), bit 7
//     consistency. 0x00 is the empty identifier.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TGSDFile;

// A (byte offset, reference number) pair of a parameter reference line. The
// reference number is kept whole: files number their definitions well beyond
// 255.
struct TPrmReference
{
    int Offset = 0;
    qint64 Reference = 0;
};

// The layout the module dialog gives a Universal Module.
struct TUniversalDefinition
{
    enum TIOType
    {
        EmptySlot = 0,
        Input = 1,
        Output = 2,
        OutputAndInput = 3
    };
    int IOType = EmptySlot;
    // In units: words when the word flag is set.
    int InputLength = 0;
    bool InputTotalConsistency = false; // false: consistency over a unit
    bool InputWords = false;
    int OutputLength = 0;
    bool OutputTotalConsistency = false;
    bool OutputWords = false;
    // At most 14 are used.
    QByteArray ManufacturerBytes;
};

class TGSDModule
{
public:
    static constexpr int MaxManufacturerBytes = 14;
    static inline const QString UniversalName = QStringLiteral("Universal Module");

    TGSDModule() = default;
    TGSDModule(const TGSDModule&) = delete;
    TGSDModule& operator=(const TGSDModule&) = delete;

    // The identifier at the front of `bytes` from `start` (inside the bytes);
    // it takes at least one byte. No file, no name.
    static std::unique_ptr<TGSDModule> Parse(const QByteArray& bytes, int start);
    // The bytes of a Module line cut into identifiers: the first is the
    // module, the others its continuations. None for no bytes.
    static std::unique_ptr<TGSDModule> FromConfigBytes(const QByteArray& bytes, const TGSDFile* file,
                                                       const QString& name);
    // "Universal Module": one identifier byte 0x00, universal flag set.
    static std::unique_ptr<TGSDModule> CreateUniversal(const TGSDFile* file);

    // The identifier bytes as "0x13, 0x23".
    QString CfgText() const;
    // The first identifier's bytes and those of every continuation; empty for
    // a continuation identifier itself.
    QByteArray GetAllCfgBytes() const;
    // 1 + the number of continuations.
    int IdentifierCount() const { return 1 + static_cast<int>(Continuations.size()); }
    // Input and output bytes of the module with its continuations.
    int AllInputLength() const;
    int AllOutputLength() const;
    // The manufacturer-specific bytes after the header.
    QByteArray ManufacturerBytes() const;
    // Rebuilds the identifier bytes of a Universal Module from a layout;
    // nothing for any other identifier.
    void DefineUniversal(const TUniversalDefinition& definition);

    // ---- The identifier ----
    QByteArray Bytes;
    quint8 FirstByte = 0;
    quint8 SecondByte = 0; // the length bytes of the special format
    quint8 ThirdByte = 0;
    int ManufacturerCount = 0; // manufacturer-specific bytes taken
    int HeaderCount = 1;
    int TotalCount = 1;
    QString Name;
    // The file the identifier belongs to; nullptr for one rebuilt from stored
    // bytes that matched no file.
    const TGSDFile* File = nullptr;
    int InputLength = 0; // bytes
    int OutputLength = 0;
    // 0 or 1; -1 where the direction is absent.
    int InputWord = -1;
    int InputConsistency = -1;
    int OutputWord = -1;
    int OutputConsistency = -1;
    bool Universal = false;

    // ---- The module's parameters ----
    quint8 ExtModulePrmDataLen = 0;
    // Default values, ExtModulePrmDataLen bytes.
    QByteArray PrmBytes;
    std::vector<TPrmReference> PrmRefs;

    bool Continuation = false;
    std::vector<std::unique_ptr<TGSDModule>> Continuations;

private:
    void SetIdentifier(const QByteArray& bytes, int start);
};
