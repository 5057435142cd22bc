// The open project of the main window: the session owns it (no one else
// frees it) and is the only writer of the project-open flag
// (ProgramValues().ProjectOpen).
//
// A project is adopted as soon as a command has one, before its tree is
// built; it counts as open only once MarkOpen has run. Freeing it announces
// closing first and closed afterwards, so views let go of it in time.
#pragma once

#include <QObject>

#include <memory>

class TProject;
class TUnits;

class TProjectSession : public QObject
{
    Q_OBJECT
public:
    explicit TProjectSession(QObject* parent = nullptr);
    // Frees the project without asking.
    ~TProjectSession() override;

    // The project, or nullptr.
    TProject* Project() const { return FProject.get(); }
    // The project's unit list, or nullptr.
    TUnits* Units() const;
    // A project exists and its tree is built.
    bool IsOpen() const;

    // Takes the command's project (replacing none: free the old one first).
    void Adopt(std::unique_ptr<TProject> project);
    // The project's tree is built: the project-open flag is set; announces
    // opened.
    void MarkOpen();
    // Clears the project-open flag (the project stays).
    void ClearOpen();
    // Frees the project, also when freeing it raises; project, unit list
    // and project-open flag become none. Announces closing and closed when
    // there was a project.
    void FreeProject();

signals:
    void opened(TProject* project);
    void closing(TProject* project);
    void closed();

private:
    std::unique_ptr<TProject> FProject;
};
