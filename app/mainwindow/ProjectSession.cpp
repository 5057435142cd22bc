#include "app/mainwindow/ProjectSession.h"

#include "app/mainwindow/MainForm.h"
#include "app/shell/UnitsToReprogram.h"
#include "project/folder/ProjectChangeScope.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

TProjectSession::TProjectSession(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ProjectSession"));
}

TProjectSession::~TProjectSession()
{
    std::unique_ptr<TProject> project = std::move(FProject);
    const TProjectOpenCloseScope closing;
    try {
        project.reset();
    } catch (...) {
    }
    ProgramValues().ProjectOpen = false;
}

TUnits* TProjectSession::Units() const
{
    return FProject ? TUnits::AsUnits(FProject->GetUnits()) : nullptr;
}

bool TProjectSession::IsOpen() const
{
    return FProject && ProgramValues().ProjectOpen;
}

void TProjectSession::Adopt(std::unique_ptr<TProject> project)
{
    if (FProject && FProject != project)
        FreeProject();
    // What a project before it left to reprogram is not this project's.
    if (project != FProject)
        ClearUnitsToReprogram();
    FProject = std::move(project);
}

void TProjectSession::MarkOpen()
{
    ProgramValues().ProjectOpen = FProject != nullptr;
    if (FProject)
        emit opened(FProject.get());
}

void TProjectSession::ClearOpen()
{
    ProgramValues().ProjectOpen = false;
}

void TProjectSession::FreeProject()
{
    ProgramValues().ProjectOpen = false;
    if (!FProject)
        return;
    emit closing(FProject.get());
    std::unique_ptr<TProject> project = std::move(FProject);
    const TProjectOpenCloseScope closing;
    try {
        project.reset();
    } catch (...) {
        // The project is gone whatever its freeing raised.
    }
    // The units to reprogram went with it (its units named some as they
    // let go of their links).
    ClearUnitsToReprogram();
    emit closed();
}
