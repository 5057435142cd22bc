// The program's binding of Wirelane, the serial link library in the Drivers
// folder: its version for the driver list, and the COM port paths it opens.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class TWirelaneModule;

class TSerialDllObject
{
public:
    static constexpr const char* RowCaption = "Wirelane.dll";

    TSerialDllObject();
    ~TSerialDllObject();
    TSerialDllObject(const TSerialDllObject&) = delete;
    TSerialDllObject& operator=(const TSerialDllObject&) = delete;

    // Loads `programFolder` + "/Drivers/Wirelane.dll"; when the file is
    // missing (or no library) shows "Unable to find " + that path (error,
    // OK) and answers false.
    bool Load(const QString& programFolder);
    void Free();
    bool IsLoaded() const;

    // The four texts of Wirelane's Version: true on success. A missing
    // export shows "Unable to find dll Function Version." (error, OK); then
    // and when the call fails all four read "?".
    bool ReadVersion(QString& major, QString& minor, QString& description, QString& build);

    // The two sub-items of the driver list row: major.minor.build and the
    // description.
    static QStringList VersionRow(const QString& major, const QString& minor, const QString& description,
                                  const QString& build);

private:
    std::unique_ptr<TWirelaneModule> FModule;
};

// Hands Wirelane the device path of COM `number` (the program's own COM port
// table). Call it before the program opens a Wirelane port or has a driver
// library open one.
void PublishComPortToWirelane(int number);
