// What the image tests share: a project folder with record files, a unit and
// a 240C map of their own, a list view that keeps its rows in memory, and a
// small image class of the tests' own.
#pragma once

#include "TableTestSupport.h"
#include "common/TestSupport.h"
#include "project/images/UserConfigObject.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace tarvix::test {

class TImageFolder
{
public:
    // Folder path with its trailing separator.
    QString Folder() const { return FDir.path() + QLatin1Char('/'); }
    QString Path(const QString& name = QStringLiteral("UserCfg.bin")) const { return FDir.filePath(name); }
    // tests/fixtures/images/<name> as a writable file of the folder.
    QString CopyFixture(const QString& name, const QString& as = QStringLiteral("UserCfg.bin")) const
    {
        return CopyWritableFixture(QStringLiteral("images/") + name, Path(as));
    }
    QByteArray Bytes(const QString& name = QStringLiteral("UserCfg.bin")) const { return ReadFileBytes(Path(name)); }
    void Write(const QByteArray& bytes, const QString& name = QStringLiteral("UserCfg.bin")) const
    {
        WriteFileBytes(Path(name), bytes);
    }
    // Every file the folder holds (a rewrite leaves no temporary behind).
    QStringList Files() const { return QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

private:
    QTemporaryDir FDir;
};

// A record as the files hold it.
inline QByteArray RecordBytes(quint16 typeWord, quint16 unitWord, const QList<quint16>& words)
{
    QByteArray bytes;
    ByteArrayAppendWord(bytes, typeWord);
    ByteArrayAppendWord(bytes, unitWord);
    ByteArrayAppendWord(bytes, static_cast<quint16>((words.size() * 2) >> 16));
    ByteArrayAppendWord(bytes, static_cast<quint16>(words.size() * 2));
    for (const quint16 word : words)
        ByteArrayAppendWord(bytes, word);
    return bytes;
}

class TFakeUnit : public IUserConfigUnit
{
public:
    quint16 AddressWord = 0x0203;
    bool Model240G = false;
    QString Section = QStringLiteral("240C");
    QString ProjectFolder;

    quint16 GetAddressWord() const override { return AddressWord; }
    bool Is240G() const override { return Model240G; }
    QString GetTypeSection() const override { return Section; }
    QString GetProjectFolder() const override { return ProjectFolder; }
};

class TFakeMap : public IUserConfigMap
{
public:
    TFakeUnit* Unit = nullptr;
    IModuleLink* Link = nullptr;
    bool Accept = true;
    QString Chosen; // the register the "dialog" picks; empty keeps the text
    int SelectedUsage = -1;
    int LastRunLength = 0;
    int LastUsageMode = 0;

    IUserConfigUnit* GetGatewayUnit() const override { return Unit; }
    IModuleLink* GetSerialLink() const override { return Link; }
    bool CheckRegisterControl(QString& text, int runLength, int usageMode) override
    {
        LastRunLength = runLength;
        LastUsageMode = usageMode;
        if (Accept && !Chosen.isEmpty())
            text = Chosen;
        return Accept;
    }
    int GetSelectedLocationUsage() const override { return SelectedUsage; }
};

// A list view in memory: rows in order, each with its entry, texts and
// selection.
class TFakeListView : public IUserConfigListView
{
public:
    struct TRow
    {
        TUserConfigEntry* Entry = nullptr;
        QStringList Texts;
        bool Selected = false;
    };

    void Clear() override { FRows.clear(); }
    TListItem* AddRow(TUserConfigEntry* entry) override
    {
        FRows.push_back(std::make_unique<TRow>());
        FRows.back()->Entry = entry;
        return Handle(FRows.back().get());
    }
    void DeleteRow(TListItem* row) override
    {
        std::erase_if(FRows, [&](const std::unique_ptr<TRow>& r) { return Handle(r.get()) == row; });
        ++Deleted;
    }
    void SetRowTexts(TListItem* row, const QStringList& texts) override { RowOf(row)->Texts = texts; }
    TListItem* FirstSelectedRow() const override
    {
        for (const auto& row : FRows) {
            if (row->Selected)
                return Handle(row.get());
        }
        return nullptr;
    }
    QList<TListItem*> SelectedRowItems() const override
    {
        QList<TListItem*> rows;
        for (const auto& row : FRows) {
            if (row->Selected)
                rows.append(Handle(row.get()));
        }
        return rows;
    }
    TUserConfigEntry* RowEntry(TListItem* row) const override { return RowOf(row)->Entry; }

    int Count() const { return static_cast<int>(FRows.size()); }
    TRow& Row(int i) { return *FRows.at(static_cast<std::size_t>(i)); }
    void Select(int i) { Row(i).Selected = true; }
    int Deleted = 0;

private:
    static TListItem* Handle(TRow* row) { return reinterpret_cast<TListItem*>(row); }
    static TRow* RowOf(TListItem* row) { return reinterpret_cast<TRow*>(row); }
    std::vector<std::unique_ptr<TRow>> FRows;
};

// Counts what the entries of a test image did.
struct TEntryLog
{
    int Marked = 0;
    int Unmarked = 0;
    // The value the next ReadFromForm takes; a negative value makes it fail.
    int FormValue = 0;
    // Entries whose first word is listed here cannot be made while loading.
    std::vector<quint16> Unmakeable;
    bool Loading = false;
};
inline TEntryLog& EntryLog()
{
    static TEntryLog log;
    return log;
}

// Two words: a value and its complement.
class TTestEntry : public TUserConfigEntry
{
public:
    TTestEntry(TUserConfig& owner, int index) : TUserConfigEntry(owner, index)
    {
        const auto& unmakeable = EntryLog().Unmakeable;
        if (EntryLog().Loading && std::find(unmakeable.begin(), unmakeable.end(), GetWord(0)) != unmakeable.end())
            throw EUserConfigError(QStringLiteral("Entry %1 cannot be made").arg(index));
    }
    void MarkUsage() override { ++EntryLog().Marked; }
    void UnmarkUsage() override { ++EntryLog().Unmarked; }
    void ReadFromForm() override
    {
        if (EntryLog().FormValue < 0)
            throw EUserConfigError(QStringLiteral("Invalid entry"));
        SetWord(0, static_cast<quint16>(EntryLog().FormValue));
        SetWord(1, static_cast<quint16>(~EntryLog().FormValue));
    }
    void ShowInListView(bool newRow) override
    {
        TUserConfigEntry::ShowInListView(newRow);
        if (GetListItem() != nullptr)
            GetOwner().GetListView()->SetRowTexts(
                GetListItem(), {QString::number(GetIndex()), QString::number(GetWord(0), 16).toUpper()});
    }
};

// Six header words (the count in word 1, the protocol type in word 5) and
// entries of two words; at most three entries.
class TTestImage : public TUserConfig
{
public:
    static constexpr quint16 HeaderBytes = 12;
    static constexpr quint16 EntryBytes = 4;
    static constexpr quint16 Maximum = 3;

    TTestImage(IUserConfigUnit* unit, quint16 typeWord, bool gateway = true, bool bare = false,
               const QString& fileName = QString())
        : TUserConfig(unit, bare, Setup(typeWord, fileName)), FGateway(gateway)
    {
        Layout();
        if (!bare)
            LoadFromFile();
    }
    TTestImage(IUserConfigMap* map, quint16 typeWord, bool gateway = true)
        : TUserConfig(map, false, Setup(typeWord, QString())), FGateway(gateway)
    {
        Layout();
        LoadFromFile();
    }

    bool IsGatewayConfig() const override { return FGateway; }
    bool IsBlockMappingsOrSensConfig() const override { return BlockMappings; }
    bool IsAnybusConfig() const override { return Fieldbus; }
    void SetUpListColumns() override { ++ColumnsSetUp; }
    void SetTransferDirection(int direction) override { Direction = direction; }

    bool BlockMappings = false;
    bool Fieldbus = false;
    int ColumnsSetUp = 0;
    int Direction = -1;

private:
    static TUserConfigSetup Setup(quint16 typeWord, const QString& fileName)
    {
        TUserConfigSetup setup;
        setup.TypeWord = typeWord;
        setup.FileName = fileName;
        return setup;
    }
    void Layout()
    {
        SetHeaderSize(HeaderBytes);
        SetCountOffset(2);
        SetMaxCount(Maximum);
        SetEntrySize(EntryBytes);
        SetEntryClass(UserConfigEntryClass<TTestEntry>());
        SetHeaderWord(0, 0xA001);
        SetHeaderWord(5, GetTypeWord());
    }
    bool FGateway;
};

// Resets the entry log around each test.
class TImageTest : public ::testing::Test
{
protected:
    TImageTest()
    {
        EntryLog() = TEntryLog();
        Unit.ProjectFolder = Folder.Folder();
    }
    ~TImageTest() override { EntryLog() = TEntryLog(); }

    TImageFolder Folder;
    TFakeUnit Unit;
};

} // namespace tarvix::test
