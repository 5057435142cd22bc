// The splash window shown while the program starts.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

// Black, borderless and centred; it shows its built-in picture, or the
// picture "<program folder>/<ImageName>.bmp" when that file exists, framed by
// a 1-pixel black border. Its close timer (3000 ms) is started by the main
// window.
class TSplash_Form : public QWidget
{
    Q_OBJECT
public:
    explicit TSplash_Form(QWidget* parent = nullptr);
    ~TSplash_Form() override;

    QLabel* Image_Splash = nullptr;
    QTimer* Timer_Close = nullptr;
    // The picture's base name, set by the main window before it shows the splash.
    QString ImageName;
    // Set at every show; the main window clears it.
    bool ShownOnce = false;

    // Sizes the window to the picture plus the border.
    void FitToPicture();
    void Timer_CloseTimer();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
};
