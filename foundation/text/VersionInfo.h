// The program's own version and its version strings.
//
// The version comes from the build (the project's VERSION in CMake). Linux
// executables carry no version resource, so the version strings are
// answered from the values compiled into the program for the program's own
// file and are empty for every other file.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Name and value pairs of a file's version strings.
using TVersionInfoStrings = QList<QPair<QString, QString>>;

// The four numbers of the program's file version, "a.b.c.d".
QString GetProgramVersionText();
// The version strings of a file, in the order "CompanyName",
// "FileDescription", "FileVersion", "InternalName", "LegalCopyright",
// "OriginalFilename", "ProductName", "ProductVersion"; empty values are left
// out. Empty for any file other than the running program.
TVersionInfoStrings ReadVersionInfoStrings(const QString& fileName);
// The value read for a name (case ignored), empty when absent.
QString VersionInfoValue(const TVersionInfoStrings& strings, const QString& name);
// From a file version "a.b.c.d": the version "a.b", with ".c" added when c
// is not "0", and the build d.
void SplitFileVersion(const QString& fileVersion, QString& version, QString& build);
// SplitFileVersion of the program file's "FileVersion".
void GetProgramVersionAndBuild(QString& version, QString& build);
