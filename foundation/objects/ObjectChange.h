// A change of model objects that is whole or not at all, as an edit form's
// Apply makes it: the form sets fields, then the object writes itself into
// its document and the document to its file. When that fails part-way (a
// refusal, a file that cannot be written), the fields are put back, so that
// the model, the document's tree and every view hold what the file holds.
#pragma once

#include "foundation/objects/FieldDynamic.h"

#include <functional>
#include <initializer_list>
#include <vector>

class TObjectBase;

// While one lives (on this thread), SaveDocumentFile writes no file and notes
// no document for a batch: a tree brought back to what its file holds is not
// written again.
class TDocumentSavePause
{
public:
    TDocumentSavePause();
    ~TDocumentSavePause();
    TDocumentSavePause(const TDocumentSavePause&) = delete;
    TDocumentSavePause& operator=(const TDocumentSavePause&) = delete;
};

// Keeps the value of every field that changes while it is open. Undo puts
// them back (latest change first), writes each of the objects named into its
// document's tree again (not into the file, which still holds those values)
// and tells their observers and their lists (1125, 1527), so that the views
// show the values again.
class TObjectChange
{
public:
    explicit TObjectChange(std::initializer_list<TObjectBase*> objects);
    TObjectChange(const TObjectChange&) = delete;
    TObjectChange& operator=(const TObjectChange&) = delete;

    void Undo();

    // Runs `change` inside a TObjectChange over the objects: when it throws
    // (the exception goes on) or answers false, Undo. Answers its answer.
    static bool Run(std::initializer_list<TObjectBase*> objects, const std::function<bool()>& change);

private:
    TFieldValueLog FValues;
    std::vector<TObjectBase*> FObjects;
};
