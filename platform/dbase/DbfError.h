// The one failure the dBase table layer raises.
#pragma once

#include <QString>

#include <stdexcept>

class EDbfError : public std::runtime_error
{
public:
    // `fileName` may be empty for failures that belong to no file (a bad
    // field declaration); the message then stands alone.
    EDbfError(const QString& fileName, const QString& message);

    const QString& FileName() const { return FFileName; }
    // The message as the user sees it, naming the file.
    QString Message() const { return QString::fromUtf8(what()); }
    // The same failure, now naming `fileName`.
    EDbfError WithFile(const QString& fileName) const;

private:
    QString FFileName;
    QString FDetail;
};
