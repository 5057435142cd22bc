/*
 * Composes a failure's message with the file name in front and keeps the bare detail beside it, so
 * that WithFile can name a file without prefixing twice.
 */
#include "platform/dbase/DbfError.h"

namespace {

QString Compose(const QString& fileName, const QString& detail)
{
    if (fileName.isEmpty())
        return detail;
    return QStringLiteral("Table file '%1': %2").arg(fileName, detail);
}

} // namespace

EDbfError::EDbfError(const QString& fileName, const QString& message)
    : std::runtime_error(Compose(fileName, message).toStdString()), FFileName(fileName), FDetail(message)
{}

EDbfError EDbfError::WithFile(const QString& fileName) const
{
    return EDbfError(fileName, FDetail);
}
