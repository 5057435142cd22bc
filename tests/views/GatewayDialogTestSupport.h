// What the tests of the gateway dialogs share: a modal dialog driven while
// it is shown, and its picture saved under build/screenshots/.
#pragma once

#include "common/TestSupport.h"
#include <QDialog>
#include <QDir>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tarvix::test {

inline void SaveScreenshot(QWidget& window, const QString& name)
{
    const QString folder = tarvix::test::TestBinDir() + QStringLiteral("/../screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(window.grab().save(folder + QLatin1Char('/') + name));
}

// Runs `act` once the modal dialog is on screen; the dialog is closed after
// five seconds whatever `act` did, so a test never hangs.
inline void WhileShown(QDialog& dialog, std::function<void()> act)
{
    QTimer::singleShot(0, &dialog, [act = std::move(act)] { act(); });
    QTimer::singleShot(5000, &dialog, [&dialog] {
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the dialog was left open";
            dialog.reject();
        }
    });
}

} // namespace tarvix::test
