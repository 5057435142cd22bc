// Archives written entry by entry for the backup tests: any entry name
// (including the ones a restore must refuse), stored or deflated, with a
// chosen modification time; and a stored entry damaged on purpose.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <zip.h>

#include <vector>

namespace tarvix::test {

struct TZipEntry
{
    QString Name;
    QByteArray Bytes;
    QDateTime Modified = {};
    // Stored uncompressed, so its bytes can be found in the archive.
    bool Stored = false;
};

inline bool WriteZip(const QString& path, const std::vector<TZipEntry>& entries)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return false;
    for (const TZipEntry& entry : entries) {
        zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, nullptr);
        zip_source_begin_write(source);
        zip_source_write(source, entry.Bytes.constData(), static_cast<zip_uint64_t>(entry.Bytes.size()));
        zip_source_commit_write(source);
        const zip_int64_t index = zip_file_add(archive, entry.Name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
        if (entry.Stored)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        if (entry.Modified.isValid())
            zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index),
                               static_cast<time_t>(entry.Modified.toSecsSinceEpoch()), 0);
    }
    return zip_close(archive) == 0;
}

// Flips a byte of the first place the marker is found in the file.
inline bool DamageZip(const QString& path, const QByteArray& marker)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0)
        return false;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
    file.seek(0);
    return file.write(bytes) == bytes.size();
}

} // namespace tarvix::test
