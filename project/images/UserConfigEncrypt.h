// The two small secrets of a project, each one fixed-size record of the
// project's UserCfg.bin:
//
// - the module security code (`TEncryptConfig`, key words 0 and 0): 8 bytes
//   the program writes into the project's modules as their encryption code.
//   It is programmed into units, so it must be recoverable: it is stored
//   (scrambled with one fixed byte, which hides it from a casual look and
//   nothing more);
// - the project password (`TPasswordConfig`, key words 0xFFFF and 0xFFFF):
//   it only has to be verified, so the record holds a salted PBKDF2 hash of
//   it. A record of the older form (the scrambled password itself) is still
//   read, and rewritten in the hashed form once a password matched it.
//
// The password guards the program's dialogs, not the project's files.
//
// Record (payload length = size + 2; every word high byte first):
//
//   offset 0   key word 1
//   offset 2   key word 2
//   offset 4   payload length                    32 bits
//   offset 8   used length                       16 bits
//   offset 10  the value bytes, each XOR the scrambling byte
//
// A record exists only while a value is set.
#pragma once

#include "foundation/core/Globals.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class IModuleLink;

// The security-code calls of a unit's driver library.
class ISecurityCodeDriver
{
public:
    virtual ~ISecurityCodeDriver();
    // Programs the five code words; false when the driver failed.
    virtual bool ProgramSecurity(const TWordArrayDynamic& words) = 0;
    // The module's state word (0: encryption on); 0xFFFF when the driver
    // cannot read it.
    virtual quint16 ReadSecurity() = 0;
};

// UserCfg.bin's bytes as one load read them whole, for the next load right
// after it, which then does not read the file again (none: it reads it).
using TRecordFileBytes = std::optional<QByteArray>;

class TEncryptBase
{
public:
    static constexpr quint8 ScrambleByte = 0xA5;
    static constexpr quint8 FillerByte = 0x20;

    virtual ~TEncryptBase();
    TEncryptBase(const TEncryptBase&) = delete;
    TEncryptBase& operator=(const TEncryptBase&) = delete;

    // Finds and reads the record. Without one, or with one of another
    // length (which is passed over silently): false, no value set. Any other
    // failure is shown in an error box (a record that cannot be read is
    // named with the file and its offset there): false, no value set.
    // With `read`: the bytes there when it holds them, else the file's,
    // which it then takes when they were read whole.
    bool LoadFromFile(TRecordFileBytes* read = nullptr);
    // Marks the project changed and replaces the record (removes it when no
    // value is set). File errors pass to the caller.
    void SaveToFile();

    // Takes the text's first `size` characters (as Latin-1 bytes), fills the
    // rest of the value with the filler byte, sets the value and saves. When
    // the file refuses the write, the value in force stays as it was and the
    // error passes to the caller.
    virtual void SetValue(const QString& text);
    // Clears the value and removes its record; a refused write leaves the
    // value in force and passes to the caller.
    void Disable();
    // The bytes in use, as Latin-1 characters.
    QString GetValue() const;
    bool GetEnabled() const { return FEnabled; }
    // Only the flag: Disable clears it and removes the record together.
    void SetEnabled(bool enabled) { FEnabled = enabled; }
    quint16 GetUsedLength() const { return FUsedLength; }
    quint16 GetSize() const { return FSize; }
    quint16 GetKeyWord1() const { return FKeyWord1; }
    quint16 GetKeyWord2() const { return FKeyWord2; }
    const QString& GetFileName() const { return FFileName; }

    // XOR of n bytes with the scrambling byte; each undoes the other.
    static void Scramble(char* buffer, int n);
    static void Unscramble(char* buffer, int n);

protected:
    // `projectFolder` ends with a separator; its UserCfg.bin is created
    // empty when missing (not looked for when `read` holds its bytes). The
    // derived constructor loads the record.
    // `recordName` names the record in messages ("project password").
    TEncryptBase(const QString& projectFolder, const QString& recordName, quint16 size, quint16 keyWord1,
                 quint16 keyWord2, const TRecordFileBytes* read = nullptr);
    // "The <name> record at offset <n> of "<file>"": the record being read.
    QString RecordText() const;

    // The stored used length and value bytes (unscrambled) into the value;
    // raises on a form it cannot take.
    virtual void DecodeRecord(quint16 usedLength, const QByteArray& valueBytes);
    // The other way round, for a set value.
    virtual void EncodeRecord(quint16& usedLength, QByteArray& valueBytes) const;

    // The value in force, kept while a change is saved.
    struct TKept
    {
        QByteArray Value;
        quint16 UsedLength = 0;
        bool Enabled = false;
        bool OlderForm = false;
    };
    virtual void Keep(TKept& kept) const;
    virtual void PutBack(const TKept& kept);
    // Runs `change`, then SaveToFile; when either raises, the value kept
    // before is put back and the error goes on.
    void ChangeAndSave(const std::function<void()>& change);

    QByteArray FValue; // size bytes
    quint16 FUsedLength = 0;
    bool FEnabled = false;

private:
    quint16 FKeyWord1;
    quint16 FKeyWord2;
    quint16 FSize;
    QString FFileName;
    QString FRecordName;
    // Offset of the record being read; -1 before it is found.
    qint64 FLoadedAt = -1;
};

// The module security code.
class TEncryptConfig : public TEncryptBase
{
public:
    static constexpr quint16 CodeAddress = 0xFFF0;
    static constexpr quint16 StateAddress = 0xFFF8;

    // Loads the record (LoadFromFile(read)).
    explicit TEncryptConfig(const QString& projectFolder, TRecordFileBytes* read = nullptr);

    // The module form: with a code, its 8 bytes as 4 words (the first byte
    // of a pair the high byte) and the state word 0; without one, five
    // words 0xFFFF.
    TWordArrayDynamic GetWords() const;
    // All 8 value bytes as characters, whatever the used length.
    QString GetCodeText() const;
    // 8 characters from the system's cryptographically secure generator,
    // each a printable character '!'..'~'.
    static QString GenerateRandomCode();
    // Programs GetWords through the driver; on failure the error box "Error
    // programming security code." and false.
    bool ProgramToModule(ISecurityCodeDriver& driver);
    // Compares the module's state word (0: encryption on) with the project
    // and warns on a mismatch.
    void CheckModuleEncryption(quint16 stateWord);
    // The same with the state word the driver reads; true.
    bool CheckModuleEncryptionByDriver(ISecurityCodeDriver& driver);
    // GetWords as one S1 record at 0xFFF0.
    QString ToSRecord() const;
    // Reads the module's state word at 0xFFF8 with 'r' and checks it; true.
    // Errors of the read pass to the caller.
    bool ReadFromModule(IModuleLink& link);
};

// The project password.
class TPasswordConfig : public TEncryptBase
{
public:
    static constexpr quint32 DefaultHashIterations = 600000;

    // Loads the record (LoadFromFile(read)).
    explicit TPasswordConfig(const QString& projectFolder, TRecordFileBytes* read = nullptr);
    ~TPasswordConfig() override;

    // Sets the password (its first 256 characters) as a salted hash and
    // saves.
    void SetValue(const QString& text) override;
    // The password cannot be read back.
    QString GetValue() const = delete;
    // True when a password is set and the text matches it. A match against
    // a record of the older form rewrites the record in the hashed form.
    bool Verify(const QString& text);
    // The record holds the older form.
    bool IsOlderForm() const { return FOlderForm; }

    // The work factor of new hashes (tests lower it).
    static void SetHashIterations(quint32 iterations);
    static quint32 HashIterations();

protected:
    void DecodeRecord(quint16 usedLength, const QByteArray& valueBytes) override;
    void EncodeRecord(quint16& usedLength, QByteArray& valueBytes) const override;
    void Keep(TKept& kept) const override;
    void PutBack(const TKept& kept) override;

private:
    bool FOlderForm = false;
};
