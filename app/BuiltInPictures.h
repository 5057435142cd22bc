// The pictures the program shows when no picture file replaces them: the
// logo of the main page and the project page, and the splash picture.
#pragma once

#include <QPixmap>
#include <QSize>

// The program's logo drawn at the given size.
QPixmap BuiltInLogo(const QSize& size);
// The splash picture.
QPixmap BuiltInSplash();
