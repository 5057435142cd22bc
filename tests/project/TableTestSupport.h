// Table files for the table tests: fixtures copied into a scratch folder
// (tables are opened for writing), and the bytes of a file.
#pragma once

#include "common/TestSupport.h"
#include "platform/dbase/DbfStructure.h"
#include "project/folder/CustomDBObject.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace tarvix::test {

// tests/fixtures/<fixture> copied to `target` (replacing it) and made
// writable for its owner; answers the target.
inline QString CopyWritableFixture(const QString& fixture, const QString& target)
{
    QFile::remove(target);
    if (!QFile::copy(FixturePath(fixture), target))
        throw std::runtime_error("cannot copy fixture " + fixture.toStdString());
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

class TTableFolder
{
public:
    // A copy of tests/fixtures/dbase/<name> in the scratch folder.
    QString CopyFixture(const QString& name, const QString& as = QString())
    {
        return CopyWritableFixture(QStringLiteral("dbase/") + name, Path(as.isEmpty() ? name : as));
    }
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QString Folder() const { return FDir.path() + QLatin1Char('/'); }

private:
    QTemporaryDir FDir;
};

// The table file holds the bytes of the golden fixture but for the date of
// its last update.
inline void ExpectGoldenTable(const QString& path, const QString& fixture)
{
    QByteArray written = ReadFileBytes(path);
    const QByteArray golden = ReadFileBytes(FixturePath(QStringLiteral("dbase/") + fixture));
    ASSERT_EQ(written.size(), golden.size()) << fixture.toStdString();
    written.replace(1, 3, golden.mid(1, 3));
    EXPECT_EQ(written.toHex(' '), golden.toHex(' ')) << fixture.toStdString();
}

// A wrapper's column table names every field of its table but DELETED, in
// field order, a logical field as a logical column.
template <class TRecord>
void ExpectColumnsCoverTheTable(const TColumnTable<TRecord>& columns, const std::vector<TDbfFieldDef>& fields)
{
    QStringList named, declared;
    for (const TColumn<TRecord>& column : columns) {
        const bool logical = column.Form == TColumnForm::Logical;
        named << QStringLiteral("%1 %2 %3").arg(column.Field).arg(QLatin1String(column.Name)).arg(logical);
    }
    for (int i = 0; i < int(fields.size()); ++i) {
        if (i != TCustomDB::FieldDeleted)
            declared << QStringLiteral("%1 %2 %3").arg(i).arg(fields[i].Name).arg(fields[i].Type == 'L');
    }
    EXPECT_EQ(named, declared);
}

// Counts the project-changed marks while it lives.
class TChangeCounter
{
public:
    int Count() const { return FCount; }

private:
    int FCount = 0;
    TScopedInstall<std::function<void()>> FInstall{TCustomDB::MarkProjectChangedSeam(), [this] { ++FCount; }};
};

} // namespace tarvix::test
