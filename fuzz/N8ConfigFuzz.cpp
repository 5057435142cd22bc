// N8 unit configuration files: whatever bytes are read into an N8 unit
// either raise a clear error or give a unit whose written document reads
// into a new unit and writes the same bytes again; a document merged into
// the read bytes loads as XML.
#include "fuzz/FuzzSupport.h"
#include "n8model/units/UnitN8Base.h"
#include "n8model/units/UnitsN8.h"
#include "n8model/units/XMLConfig.h"

#include <cstdlib>
#include <exception>

namespace {

constexpr TConfigVersionRec Version{0, 257};

QByteArray Written(TUnitN8& unit, const QByteArray& current = QByteArray())
{
    QByteArray bytes = current;
    unit.WriteUnitConfigurationToStream(nullptr, bytes, Version);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::EnsureCoreApplication();
    // The stamp of a written document does not move between two writes.
    static TScopedInstall<std::function<QDateTime()>> clock(
        N8ClockSeam(), [] { return QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)); });
    const QByteArray input = fuzz::Bytes(data, size);
    std::unique_ptr<TUnitN8> unit = TUnitBase::CreateWithOwner<TUnitN8>(nullptr);
    try {
        unit->ReadConfigurationText(nullptr, QString::fromUtf8(input), Version);
    } catch (const std::exception&) {
        return 0;
    }
    // A unit read alone (outside a project) may refuse to write with a
    // clear error: a mapping whose destination is named by a unit it
    // cannot look up.
    QByteArray written;
    try {
        written = Written(*unit);
    } catch (const std::exception&) {
        return 0;
    }
    std::unique_ptr<TUnitN8> copy = TUnitBase::CreateWithOwner<TUnitN8>(nullptr);
    try {
        copy->ReadConfigurationText(nullptr, QString::fromUtf8(written), Version);
    } catch (const std::exception&) {
        abort(); // a written document must read
    }
    if (Written(*copy) != written)
        abort(); // and write the same bytes again
    // Merging into the read bytes may refuse them (bytes that are not text
    // of their encoding) with a clear error; a merged document must load.
    QByteArray merged;
    try {
        merged = Written(*unit, input);
    } catch (const std::exception&) {
        return 0;
    }
    TXMLConfig document;
    try {
        document.LoadFromBytes(merged);
    } catch (const std::exception&) {
        abort();
    }
    return 0;
}
