// Record files of a project (UserCfg.bin and its kin): whatever lies in the
// project folder, loading an image, the password or the security code raises
// a clear error or succeeds, and a save is either refused, the file left byte for byte as
// it was, or found as written by the next load, every other record of the
// file kept.
#include "fuzz/FuzzSupport.h"
#include "project/images/UserConfigBinFile.h"
#include "project/images/UserConfigEncrypt.h"
#include "project/images/UserConfigObject.h"

#include <QMap>

#include <exception>

namespace {

struct TKey
{
    quint16 Type;
    quint16 Unit;
    bool operator<(const TKey& other) const { return Type != other.Type ? Type < other.Type : Unit < other.Unit; }
    bool operator==(const TKey&) const = default;
};

class TFuzzUnit : public IUserConfigUnit
{
public:
    explicit TFuzzUnit(quint16 addressWord) : FAddressWord(addressWord) {}
    quint16 GetAddressWord() const override { return FAddressWord; }
    bool Is240G() const override { return false; }
    QString GetTypeSection() const override { return QStringLiteral("240C"); }
    QString GetProjectFolder() const override { return fuzz::ScratchDir().path() + QLatin1Char('/'); }

private:
    quint16 FAddressWord;
};

// Six header words (the count in word 1) and entries of two words; loaded
// when made (a bad record is shown and dropped).
class TFuzzImage : public TUserConfig
{
public:
    TFuzzImage(TFuzzUnit& unit, quint16 typeWord) : TUserConfig(&unit, false, Setup(typeWord))
    {
        SetHeaderSize(12);
        SetCountOffset(2);
        SetMaxCount(100);
        SetEntrySize(4);
        LoadFromFile();
    }

private:
    static TUserConfigSetup Setup(quint16 typeWord)
    {
        TUserConfigSetup setup;
        setup.TypeWord = typeWord;
        return setup;
    }
};

// The payload of the first whole record of every key, as a search finds it;
// `firstKey` receives the key of the first record whose keys can be read.
QMap<TKey, QByteArray> WholeRecords(const QByteArray& bytes, TKey* firstKey = nullptr)
{
    QMap<TKey, QByteArray> records;
    qint64 position = 0;
    bool first = true;
    while (position + 4 <= bytes.size()) {
        const TKey key{WordAt(bytes, position), WordAt(bytes, position + 2)};
        if (first && firstKey != nullptr)
            *firstKey = key;
        first = false;
        if (position + 8 > bytes.size())
            break;
        const qint64 length = LongAt(bytes, position + 4);
        if (position + 8 + length > bytes.size())
            break;
        if (!records.contains(key))
            records.insert(key, bytes.mid(position + 8, length));
        position += 8 + length;
    }
    return records;
}

// Loads the image under `key`, adds an entry and saves.
void SaveAnImage(const QString& path, const QByteArray& original, TKey key)
{
    fuzz::WriteScratchFile(QStringLiteral("UserCfg.bin"), reinterpret_cast<const uint8_t*>(original.constData()),
                           size_t(original.size()));
    TWordArrayDynamic saved;
    bool refused = false;
    {
        TFuzzUnit unit(key.Unit);
        TFuzzImage image(unit, key.Type);
        if (image.GetCount() < image.GetMaxCount()) {
            const int n = image.AppendEntry();
            image.GetEntry(n)->SetWord(0, 0xBEEF);
            image.GetEntry(n)->SetWord(1, quint16(original.size()));
        }
        image.SetModified(true);
        try {
            image.SaveToFile();
            saved = image.GetImageWords();
        } catch (const EStreamError&) {
            refused = true;
        }
        image.SetModified(false);
    }
    const QByteArray after = fuzz::ReadFile(path);
    if (refused) {
        fuzz::Require(after == original, "a refused save changed the file");
        return;
    }
    // Every other record is kept as it was.
    const QMap<TKey, QByteArray> before = WholeRecords(original);
    const QMap<TKey, QByteArray> now = WholeRecords(after);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!(it.key() == key))
            fuzz::Require(now.value(it.key()) == it.value(), "a save lost or changed another record");
    // The next load finds what was saved.
    TBinFile file(path, TBinFile::fmOpenRead);
    fuzz::Require(file.FindRecord(key.Unit, key.Type), "the saved record is not found");
    quint32 length = 0;
    ReadLongBE(file.Stream(), length, 4);
    fuzz::Require(qsizetype(length) == saved.size() * 2, "the saved record has another length");
    TWordArrayDynamic words(length / 2);
    ReadWordsBE(file.Stream(), words.data(), length);
    fuzz::Require(words == saved, "the next load does not find what was saved");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    const QByteArray original = fuzz::Bytes(data, size);
    const QString path = fuzz::ScratchDir().filePath(QStringLiteral("UserCfg.bin"));
    TKey firstKey{5, 0x0203};
    WholeRecords(original, &firstKey);
    // Under a key of its own and under the key of the file's first record.
    SaveAnImage(path, original, TKey{5, 0x0203});
    SaveAnImage(path, original, firstKey);

    // The password: read (a damaged record is shown and leaves no value).
    fuzz::WriteScratchFile(QStringLiteral("UserCfg.bin"), data, size);
    {
        TPasswordConfig password(fuzz::ScratchDir().path() + QLatin1Char('/'));
        // A password loaded is the older form within its value, or a hash.
        fuzz::Require(!password.GetEnabled() || (password.IsOlderForm() ? password.GetUsedLength() <= password.GetSize()
                                                                        : password.GetUsedLength() == 0xFFFF),
                      "a password loaded in no form of its record");
    }

    // The security code: read, then set; a refused save leaves the file.
    fuzz::WriteScratchFile(QStringLiteral("UserCfg.bin"), data, size);
    bool refused = false;
    try {
        TEncryptConfig code(fuzz::ScratchDir().path() + QLatin1Char('/'));
        code.LoadFromFile();
        code.SetValue(QStringLiteral("Ab3$xyz!"));
    } catch (const EStreamError&) {
        refused = true;
    }
    if (refused) {
        fuzz::Require(fuzz::ReadFile(path) == original, "a refused save of the code changed the file");
    } else {
        TEncryptConfig code(fuzz::ScratchDir().path() + QLatin1Char('/'));
        fuzz::Require(code.LoadFromFile() && code.GetValue() == QStringLiteral("Ab3$xyz!"),
                      "the next load does not find the saved code");
    }
    return 0;
}
