// What the project benchmarks share: a scratch project folder, a prompt that
// answers without showing anything, the units' IDs and their Unit elements in
// Config.Dat.
#pragma once

#include "foundation/services/Prompt.h"
#include "foundation/xml/XMLProject.h"

#include <QTemporaryDir>

namespace tarvix::bench {

struct TScratch
{
    QTemporaryDir Dir;
    QString Ini() const { return Dir.filePath(QStringLiteral("Project.ini")); }
};

// Answers OK to every message and cancels every input (the pack of the
// tables reports every round).
class TQuietBenchPrompt final : public IPrompt
{
public:
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons) override { return mrOk; }
    void ShowMessage(const QString&) override {}
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(const TFileDialogOptions&, QString&) override { return false; }
    bool SaveFileDialog(const TFileDialogOptions&, QString&) override { return false; }
    bool SelectFolder(const QString&, QString&) override { return false; }
};

// The ID of unit n.
inline QString UnitID(int n)
{
    return QStringLiteral("99UNIT%1").arg(n, 18, 10, QLatin1Char('0'));
}

// Adds the Unit element of a unit to Config.Dat; its parts, for more.
inline TProjectUnitNodes AppendUnitElement(TXMLProject& document, const char* type, const QString& name,
                                           const QString& id)
{
    TProjectUnitNodes parts;
    const TXMLNode element = TXMLProject::AddUnitElement(document.UnitsNode());
    TXMLProject::GetUnitNodeParts(element, parts);
    parts.Type.set_value(type);
    parts.Name.set_value(name.toUtf8().constData());
    parts.ID.set_value(id.toUtf8().constData());
    return parts;
}

} // namespace tarvix::bench
