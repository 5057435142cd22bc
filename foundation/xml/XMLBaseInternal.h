// Helpers shared by the parts of TXMLBase (XMLBase.cpp, XMLBaseLoad.cpp,
// XMLBaseSave.cpp, XMLBaseFile.cpp); no other code uses them.
#pragma once

#include <QString>

namespace xmlbase_detail {

// The name a declaration carries for an encoding (XMLBaseLoad.cpp).
QString DeclarableEncodingName(const char* converterName, const QString& givenName);

// The held file's errors and its opening (XMLBaseFile.cpp).
QString ErrorText(int error);
[[noreturn]] void RaiseOpenError(const QString& path, const QString& reason);
[[noreturn]] void RaiseCreateError(const QString& path, const QString& reason);
int OpenAndLock(const QString& path, bool missingOk = false, bool absentOk = false);

} // namespace xmlbase_detail
