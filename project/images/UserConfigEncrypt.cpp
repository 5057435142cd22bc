/*
 * Keeps a project's module security code and project password as two keyed records of UserCfg.bin,
 * and programs or checks the code in connected modules. Each constructor loads its record: the
 * value bytes are read, unscrambled and handed to DecodeRecord, which decides how they are held.
 * SetValue and Disable go through ChangeAndSave, which rewrites the record through EncodeRecord
 * and restores the earlier value if anything raises. The enabled flag decides whether SaveToFile
 * appends a new record or only removes the old one. Verify hashes a typed password again, or
 * compares it directly with a record of the older form and then converts that record.
 */
#include "project/images/UserConfigEncrypt.h"

#include "foundation/services/ModuleLink.h"
#include "foundation/services/Prompt.h"
#include "foundation/settings/IniFile.h"
#include "project/images/UserConfigBinFile.h"
#include "project/images/UserConfigObject.h"

#include <QDir>
#include <QRandomGenerator>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <atomic>
#include <optional>

namespace {

// The configuration images keep their records in this file too, so a save here may replace only
// the record with its own key words.
const QString RecordFileName = QStringLiteral("UserCfg.bin");

constexpr quint16 CodeSize = 8;
constexpr quint16 PasswordSize = 256;
constexpr quint16 PasswordKeyWord = 0xFFFF;

// The hashed password, inside the 256 value bytes:
//   0   magic "TXPBKDF2"
//   8   form version 1
//   9   digest 1 = SHA-256
//   10  iterations, 32 bits high byte first
//   14  salt length 16
//   15  key length 32
//   16  salt
//   32  derived key
//   64  zeros
// and the used length word 0xFFFF, which no record of the older form holds
// (its used length is at most 256).
constexpr quint16 HashedMarker = 0xFFFF;
const QByteArray HashMagic = QByteArrayLiteral("TXPBKDF2");
constexpr quint8 HashVersion = 1;
constexpr quint8 HashDigestSha256 = 1;
constexpr int SaltLength = 16;
constexpr int KeyLength = 32;
constexpr int IterationsAt = 10;
constexpr int SaltAt = 16;
constexpr int KeyAt = 32;
// Keeps the count within int, the type PKCS5_PBKDF2_HMAC takes (at most 2147483647), and bounds
// how long one Verify can run.
constexpr quint32 MaxIterations = 100000000;

// Applies to new hashes only. A stored hash carries its own count, so changing this leaves
// existing passwords verifiable.
std::atomic<quint32> GHashIterations{TPasswordConfig::DefaultHashIterations};

// The password as the hash sees it: its first 256 characters in UTF-8.
QByteArray PasswordBytes(const QString& text)
{
    // SetValue and Verify both cut the text here, so a 300-character password matches on its first
    // 256. The cut comes before the conversion, and the UTF-8 result can be longer than 256 bytes.
    return text.left(PasswordSize).toUtf8();
}

// Fills 32 bytes with PBKDF2 over HMAC-SHA-256. The same password, salt and count give the same
// key, which Verify relies on. A failure raises, because the zero-filled buffer must not be taken
// for a key.
QByteArray DeriveKey(const QByteArray& password, const QByteArray& salt, quint32 iterations)
{
    QByteArray key(KeyLength, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          static_cast<int>(iterations), EVP_sha256(), KeyLength,
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        throw EUserConfigError(QStringLiteral("The password hash could not be computed."));
    return key;
}

// The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both arrays. It
// goes through all of them wherever they differ, so the time taken does not tell how many leading
// bytes matched.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

// OPENSSL_cleanse is used because a plain fill of a buffer about to be dropped may be optimised
// away. The non-const data() detaches an array that shares its storage, so only this array is
// zeroed and a copy such as the one in TKept keeps its bytes.
void Wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
}

} // namespace

ISecurityCodeDriver::~ISecurityCodeDriver() = default;

// ---- TEncryptBase ----

TEncryptBase::TEncryptBase(const QString& projectFolder, const QString& recordName, quint16 size, quint16 keyWord1,
                           quint16 keyWord2, const TRecordFileBytes* read)
    : FValue(size, static_cast<char>(FillerByte)), FKeyWord1(keyWord1), FKeyWord2(keyWord2), FSize(size),
      FFileName(projectFolder + RecordFileName), FRecordName(recordName)
{
    if (!read || !*read)
        TBinFile::CreateIfMissing(FFileName);
}

TEncryptBase::~TEncryptBase()
{
    Wipe(FValue);
}

void TEncryptBase::Scramble(char* buffer, int n)
{
    // 'A' (0x41) becomes 0xE4, and 0xE4 XOR 0xA5 gives 0x41 again.
    for (int i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(static_cast<quint8>(buffer[i]) ^ ScrambleByte);
}

void TEncryptBase::Unscramble(char* buffer, int n)
{
    Scramble(buffer, n);
}

QString TEncryptBase::RecordText() const
{
    return QStringLiteral("The %1 record at offset %2 of \"%3\"")
        .arg(FRecordName, QString::number(FLoadedAt), QDir::toNativeSeparators(FFileName));
}

// The state is reset first and FEnabled is set only after DecodeRecord has taken the bytes, so a
// false return leaves no value enabled. Errors of the types caught below end in an error box,
// which lets the constructors finish after a failed read.
bool TEncryptBase::LoadFromFile(TRecordFileBytes* read)
{
    FEnabled = false;
    FLoadedAt = -1;
    try {
        std::optional<TBinFile> opened;
        if (read && *read) {
            opened.emplace(FFileName, **read);
        } else {
            opened.emplace(FFileName, TBinFile::fmOpenRead);
            if (read && opened->ReadBytes())
                *read = *opened->ReadBytes();
        }
        TBinFile& file = *opened;
        // FindRecord takes the second key word first, the reverse of AppendRecord. Both records
        // here have two equal words, so the order does not show, but a record with different words
        // would depend on it.
        if (!file.FindRecord(FKeyWord2, FKeyWord1))
            return false;
        // From here on a stream error means a damaged record and not an unreadable file. The
        // handler below tells them apart by this offset.
        FLoadedAt = file.RecordOffset();
        quint32 length = 0;
        ReadLongBE(file.Stream(), length, 4);
        // The payload is the used-length word plus the value: 2 + 8 = 10 bytes for the security
        // code, 2 + 256 = 258 for the password.
        if (length != quint32(FSize) + 2)
            return false;
        // The value is read only when the file holds it whole.
        if (file.Size() - file.Stream().pos() < qint64(length))
            throw EReadError(QString());
        quint16 used = 0;
        ReadWordsBE(file.Stream(), &used, 2);
        TWordArrayDynamic words(FSize / 2);
        ReadWordsBE(file.Stream(), words.data(), FSize);
        QByteArray bytes;
        bytes.reserve(FSize);
        for (const quint16 word : words)
            ByteArrayAppendWord(bytes, word);
        Unscramble(bytes.data(), static_cast<int>(bytes.size()));
        DecodeRecord(used, bytes);
        Wipe(bytes);
        FEnabled = true;
        return true;
    } catch (const EStreamError& e) {
        // The file could not be read at all, or the record found ends
        // before its length says.
        ShowError(FLoadedAt < 0 ? e.Message()
                                : RecordText() + QStringLiteral(" is damaged: it runs past the end of the file."));
        return false;
    } catch (const Exception& e) {
        ShowError(e.Message());
        return false;
    }
}

void TEncryptBase::DecodeRecord(quint16 usedLength, const QByteArray& valueBytes)
{
    FValue = valueBytes;
    // A used length beyond the value would read past it.
    FUsedLength = std::min(usedLength, FSize);
}

void TEncryptBase::EncodeRecord(quint16& usedLength, QByteArray& valueBytes) const
{
    usedLength = FUsedLength;
    valueBytes = FValue;
}

// The old record is deleted whatever the state, so a save replaces it and does not add a second
// one. Both steps come before the single Commit.
void TEncryptBase::SaveToFile()
{
    MarkProjectChangedQuietly();
    TBinFile file(FFileName, TBinFile::fmOpenReadWrite);
    file.DeleteRecord(FKeyWord2, FKeyWord1);
    if (FEnabled) {
        quint16 used = 0;
        QByteArray bytes;
        EncodeRecord(used, bytes);
        // Pads with zeros or cuts to exactly FSize bytes, since LoadFromFile passes over a record
        // of any other length.
        bytes = bytes.leftJustified(FSize, '\0', true);
        Scramble(bytes.data(), static_cast<int>(bytes.size()));
        TWordArrayDynamic payload;
        payload.append(used);
        payload.append(BytesToWords(bytes));
        Wipe(bytes);
        file.AppendRecord(FKeyWord1, FKeyWord2, payload);
    } else {
        // GetValue cuts the value at the used length, so it returns an empty text from now on.
        FUsedLength = 0;
    }
    file.Commit();
}

void TEncryptBase::Keep(TKept& kept) const
{
    kept.Value = FValue;
    kept.UsedLength = FUsedLength;
    kept.Enabled = FEnabled;
}

void TEncryptBase::PutBack(const TKept& kept)
{
    Wipe(FValue);
    FValue = kept.Value;
    FUsedLength = kept.UsedLength;
    FEnabled = kept.Enabled;
}

// Keep and PutBack are virtual: a class with state of its own must add it to TKept and override
// both, as TPasswordConfig does, or a refused write would restore only part of the value.
void TEncryptBase::ChangeAndSave(const std::function<void()>& change)
{
    TKept kept;
    Keep(kept);
    try {
        change();
        SaveToFile();
    } catch (...) {
        // What the file still holds stays in force: the units are never
        // programmed with a value the project could not keep.
        PutBack(kept);
        Wipe(kept.Value);
        throw;
    }
    Wipe(kept.Value);
}

void TEncryptBase::SetValue(const QString& text)
{
    ChangeAndSave([&] {
        // With a size of 8, "ABC" gives a used length of 3 and a value of those three bytes
        // followed by five fillers.
        const QByteArray bytes = text.left(FSize).toLatin1();
        FUsedLength = static_cast<quint16>(bytes.size());
        Wipe(FValue);
        FValue = QByteArray(FSize, static_cast<char>(FillerByte));
        FValue.replace(0, bytes.size(), bytes);
        FEnabled = true;
    });
}

void TEncryptBase::Disable()
{
    ChangeAndSave([&] { FEnabled = false; });
}

QString TEncryptBase::GetValue() const
{
    return QString::fromLatin1(FValue.left(FUsedLength));
}

// ---- TEncryptConfig ----

TEncryptConfig::TEncryptConfig(const QString& projectFolder, TRecordFileBytes* read)
    : TEncryptBase(projectFolder, QStringLiteral("security code"), CodeSize, 0, 0, read)
{
    LoadFromFile(read);
}

TWordArrayDynamic TEncryptConfig::GetWords() const
{
    // Four code words and the state word make (8 + 2) / 2 = 5. The code "12345678" gives 0x3132,
    // 0x3334, 0x3536, 0x3738 and 0.
    const int count = (GetSize() + 2) / 2;
    TWordArrayDynamic words;
    if (!FEnabled) {
        words.fill(0xFFFF, count);
        return words;
    }
    words = BytesToWords(FValue.left(GetSize()));
    words.append(0); // the state word: encryption on
    return words;
}

QString TEncryptConfig::GetCodeText() const
{
    return QString::fromLatin1(FValue.left(GetSize()));
}

QString TEncryptConfig::GenerateRandomCode()
{
    QString code;
    // The upper bound of bounded() is exclusive: '~' - '!' + 1 is 94, so the offsets 0 to 93 reach
    // from '!' to '~'. A space, which is also the filler byte, cannot occur.
    for (int i = 0; i < CodeSize; ++i)
        code += QLatin1Char(static_cast<char>('!' + QRandomGenerator::system()->bounded('~' - '!' + 1)));
    return code;
}

bool TEncryptConfig::ProgramToModule(ISecurityCodeDriver& driver)
{
    if (driver.ProgramSecurity(GetWords()))
        return true;
    ShowError(QStringLiteral("Error programming security code."));
    return false;
}

// Only 0 counts as on; any other state word, 0xFFFF included, is off. Nothing is shown when module
// and project agree, and neither of them is changed here.
void TEncryptConfig::CheckModuleEncryption(quint16 stateWord)
{
    const bool moduleOn = stateWord == 0;
    const QString reprogram = QStringLiteral("\n\rReprogram the module for compatibility with the current project.");
    if (moduleOn && !FEnabled)
        MessageDlg(QStringLiteral("The connected module has encryption enabled, but the current project does not.") +
                       reprogram,
                   TMsgDlgType::mtWarning, mbOK);
    else if (!moduleOn && FEnabled)
        MessageDlg(QStringLiteral("The connected module has encryption disabled, but the current project has "
                                  "encryption enabled.") +
                       reprogram,
                   TMsgDlgType::mtWarning, mbOK);
}

bool TEncryptConfig::CheckModuleEncryptionByDriver(ISecurityCodeDriver& driver)
{
    CheckModuleEncryption(driver.ReadSecurity());
    return true;
}

QString TEncryptConfig::ToSRecord() const
{
    return WordsToSRecord(GetWords(), CodeAddress);
}

bool TEncryptConfig::ReadFromModule(IModuleLink& link)
{
    // StateAddress is CodeAddress plus the 8 code bytes, the place of the fifth word of GetWords,
    // so these 2 bytes tell the state without reading the code.
    const TWordArrayDynamic words = SRecordToWords(link.ReadMemorySRecord('r', StateAddress, 2));
    if (words.isEmpty())
        throw ESRecError(QStringLiteral("Invalid S-Record Read"));
    CheckModuleEncryption(words[0]);
    return true;
}

// ---- TPasswordConfig ----

TPasswordConfig::TPasswordConfig(const QString& projectFolder, TRecordFileBytes* read)
    : TEncryptBase(projectFolder, QStringLiteral("project password"), PasswordSize, PasswordKeyWord, PasswordKeyWord,
                   read)
{
    // Called here and not in the base constructor, where the DecodeRecord override of this class
    // is not yet in effect and a hashed record would be taken as plain text.
    LoadFromFile(read);
}

TPasswordConfig::~TPasswordConfig() = default;

void TPasswordConfig::SetHashIterations(quint32 iterations)
{
    // DecodeRecord refuses a count of 0 or above MaxIterations, so the clamp ensures that a hash
    // made with this setting can be loaded again.
    GHashIterations = std::clamp<quint32>(iterations, 1, MaxIterations);
}

quint32 TPasswordConfig::HashIterations()
{
    return GHashIterations;
}

// The used length alone tells the two forms apart. A hashed record that does not fit raises before
// any member changes, and LoadFromFile shows the text and leaves no password set.
void TPasswordConfig::DecodeRecord(quint16 usedLength, const QByteArray& valueBytes)
{
    if (usedLength != HashedMarker) {
        // The older form: the password itself.
        TEncryptBase::DecodeRecord(usedLength, valueBytes);
        FOlderForm = true;
        return;
    }
    // The fixed positions read below are within range, as LoadFromFile hands over all 256 value
    // bytes.
    const quint32 iterations = LongAt(valueBytes, IterationsAt);
    if (!valueBytes.startsWith(HashMagic) || quint8(valueBytes[8]) != HashVersion ||
        quint8(valueBytes[9]) != HashDigestSha256 || quint8(valueBytes[14]) != SaltLength ||
        quint8(valueBytes[15]) != KeyLength || iterations == 0 || iterations > MaxIterations)
        throw EUserConfigError(RecordText() + QStringLiteral(" is of an unknown form."));
    FValue = valueBytes;
    FUsedLength = HashedMarker;
    FOlderForm = false;
}

void TPasswordConfig::EncodeRecord(quint16& usedLength, QByteArray& valueBytes) const
{
    // For a hashed value this is the marker 0xFFFF and not a length. It has to be written
    // unchanged, as it selects the hashed form at the next load.
    usedLength = FUsedLength;
    valueBytes = FValue;
}

void TPasswordConfig::SetValue(const QString& text)
{
    // Four 32-bit numbers make the 16 salt bytes. The salt is drawn anew on each call, so setting
    // the same password twice gives different keys.
    quint32 random[SaltLength / 4];
    QRandomGenerator::system()->fillRange(random);
    const QByteArray salt(reinterpret_cast<const char*>(random), SaltLength);
    const quint32 iterations = GHashIterations;
    QByteArray password = PasswordBytes(text);
    QByteArray key = DeriveKey(password, salt, iterations);
    Wipe(password);

    QByteArray value(GetSize(), '\0');
    value.replace(0, HashMagic.size(), HashMagic);
    value[8] = static_cast<char>(HashVersion);
    value[9] = static_cast<char>(HashDigestSha256);
    PutLong(value, IterationsAt, iterations);
    value[14] = static_cast<char>(SaltLength);
    value[15] = static_cast<char>(KeyLength);
    value.replace(SaltAt, SaltLength, salt);
    value.replace(KeyAt, KeyLength, key);
    Wipe(key);

    // The key derivation, which can raise, is over by now, so only the assignments and the save
    // are left to undo.
    ChangeAndSave([&] {
        Wipe(FValue);
        FValue = std::move(value);
        FUsedLength = HashedMarker;
        FOlderForm = false;
        FEnabled = true;
    });
}

// The form flag has to travel with the value: if a plain password were put back without it, Verify
// would read its bytes as salt and key.
void TPasswordConfig::Keep(TKept& kept) const
{
    TEncryptBase::Keep(kept);
    kept.OlderForm = FOlderForm;
}

void TPasswordConfig::PutBack(const TKept& kept)
{
    TEncryptBase::PutBack(kept);
    FOlderForm = kept.OlderForm;
}

bool TPasswordConfig::Verify(const QString& text)
{
    if (!FEnabled)
        return false;
    if (FOlderForm) {
        // The older form holds the password as the project's other texts,
        // Windows-1252: a character that code page lacks matches nothing.
        const QString typed = text.left(PasswordSize);
        if (!TIniFile::CharactersOutsideWindows1252(typed).isEmpty())
            return false;
        QByteArray given = TIniFile::EncodeWindows1252(typed);
        // FValue is padded to its full size, so only the used part is compared. A text that is
        // just the beginning of the password fails on the size.
        const bool match = SameBytes(given, FValue.left(FUsedLength));
        Wipe(given);
        if (match) {
            // Once matched, the older form gives way to the hash. Should the
            // file refuse the write, the older form stays (SetValue puts it
            // back) and the next match tries again.
            try {
                SetValue(text);
            } catch (const Exception&) {
            }
        }
        return match;
    }
    // The count and salt come from the record and not from the current setting, because only they
    // reproduce the stored key.
    const quint32 iterations = LongAt(FValue, IterationsAt);
    QByteArray password = PasswordBytes(text);
    QByteArray key = DeriveKey(password, FValue.mid(SaltAt, SaltLength), iterations);
    Wipe(password);
    const bool match = SameBytes(key, FValue.mid(KeyAt, KeyLength));
    Wipe(key);
    return match;
}
