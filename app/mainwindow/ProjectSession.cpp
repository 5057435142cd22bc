#include "app/mainwindow/ProjectSession.h"

#include "app/mainwindow/MainForm.h"
#include "project/folder/ProjectObject.h"
#include "project/unitlist/UnitsObject.h"

TProjectSession::TProjectSession(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ProjectSession"));
}

TProjectSession::~TProjectSession()
{
    std::unique_ptr<TProject> project = std::move(FProject);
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
    try {
        project.reset();
    } catch (...) {
        // The project is gone whatever its freeing raised.
    }
    emit closed();
}
