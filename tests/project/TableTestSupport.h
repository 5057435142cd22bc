// Table files for the table tests: fixtures copied into a scratch folder
// (tables are opened for writing), and the bytes of a file.
#pragma once

#include "common/TestSupport.h"
#include "project/folder/CustomDBObject.h"

#include <gtest/gtest.h>

#include <QFile>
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
