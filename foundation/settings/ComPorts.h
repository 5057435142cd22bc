// Serial ports by their COM number.
//
// The program and the units' documentation name a PC serial port "COM" and a
// number (1..65535). On Linux each number stands for one device:
//
//   COM 1..99     /dev/ttyS0 .. /dev/ttyS98       (COM n = ttyS n-1)
//   COM 101..199  /dev/ttyUSB0 .. /dev/ttyUSB98   (COM 100+k+1 = ttyUSB k)
//   COM 201..299  /dev/ttyACM0 .. /dev/ttyACM98   (COM 200+k+1 = ttyACM k)
//
// A port registered with RegisterComPort (a pseudo-terminal of a test, a
// device with another name) takes precedence over this numbering. Every
// conversion between numbers and devices goes through ComPortDevicePath and
// ComPortNumberOfDevice.
#pragma once

#include "foundation/services/Seam.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// The device of COM `number`; empty when the number names none.
QString ComPortDevicePath(int number);
// The COM number of a device; 0 when it has none.
int ComPortNumberOfDevice(const QString& devicePath);
// The name "COM" + number.
QString ComPortName(int number);

void RegisterComPort(int number, const QString& devicePath);
void UnregisterComPort(int number);
void ClearRegisteredComPorts();
QMap<int, QString> RegisteredComPorts();

// The device paths of the serial ports present. Empty, the default, looks
// for /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM*; communications installs one
// that asks the serial port library, tests one of their own.
using TComPortDeviceQuery = std::function<QStringList()>;
TSeam<TComPortDeviceQuery>& ComPortQuerySeam();
// The devices under /dev that the numbering above covers.
QStringList ScanDevComPorts(const QString& devFolder = QStringLiteral("/dev"));

// "COM" + number for every present device that has a number and every
// registered port.
QStringList PresentComPortNames();
// The numbers of names "COM" + digits, ascending, each once; other names
// are skipped.
QList<int> ComPortNumbersFromNames(const QStringList& names);
// The numbers of the ports present, ascending, each once.
QList<int> ListPresentComPorts();
