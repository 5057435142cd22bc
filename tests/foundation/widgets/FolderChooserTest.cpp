/*
 * Drives the folder dialog without showing it, to check that a caller's validation function
 * decides whether OK is enabled and whether accept() closes the dialog.
 */
#include "foundation/widgets/BrowseForFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

TEST(FolderChooser, OkFollowsTheValidation)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("good"));
    QDir(root.path()).mkdir(QStringLiteral("bad"));
    const QString good = QDir(root.path()).filePath(QStringLiteral("good"));
    const QString bad = QDir(root.path()).filePath(QStringLiteral("bad"));
    QStringList asked;
    TBrowseForFolderDialog dialog(nullptr, QStringLiteral("Choose"), bad, [&](const QString& folder) {
        asked << folder;
        return folder.endsWith(QStringLiteral("good"));
    });
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose"));
    ASSERT_FALSE(asked.isEmpty()); // asked at start
    EXPECT_FALSE(dialog.OkEnabled());
    dialog.accept(); // refused folder: the dialog stays
    // A new QDialog already has the result Rejected, so this shows that accept() did not get
    // through.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    dialog.setDirectory(good);
    // The test asks for validation itself after changing the directory, so it does not depend on a
    // signal from the dialog.
    dialog.Revalidate();
    EXPECT_TRUE(dialog.OkEnabled());
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link.
    EXPECT_EQ(QDir(dialog.CurrentFolder()).canonicalPath(), QDir(good).canonicalPath());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
