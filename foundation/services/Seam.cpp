/*
 * Ends a service scope newest step first and gives registry text keys one common form.
 */
#include "foundation/services/Seam.h"

TServiceScope::~TServiceScope()
{
    while (!FUndo.empty()) {
        std::function<void()> undo = std::move(FUndo.back());
        // Removed before it runs, so an undo may add further steps.
        FUndo.pop_back();
        undo();
    }
    while (!FObjects.empty())
        FObjects.pop_back();
}

QString NormalisedRegistryKey(const QString& key)
{
    return key.trimmed().toUpper();
}
