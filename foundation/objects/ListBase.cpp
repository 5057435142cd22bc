/*
 * Builds the message of the bounds error and implements the owning exception list that throws it.
 */
#include "foundation/objects/ListBase.h"

EListError::EListError(qsizetype index)
    : Exception(QStringLiteral("List index out of bounds (%1)").arg(static_cast<qint64>(index)))
{}

Exception* TErrorListObject::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(index);
    // The list keeps ownership, so this pointer dangles after Clear.
    return FEntries[static_cast<std::size_t>(index)].get();
}

int TErrorListObject::Add(std::unique_ptr<Exception> error)
{
    FEntries.push_back(std::move(error));
    return Count() - 1;
}

void TErrorListObject::Clear()
{
    // vector::clear leaves the destruction order unspecified; popping from the back guarantees
    // last first.
    while (!FEntries.empty())
        FEntries.pop_back();
}
