// The common headers and the test framework's, for the test binaries.
#pragma once

#include "Common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#if defined(QT_TESTLIB_LIB)
#include <QtTest/QTest>
#endif
#if defined(QT_CORE_LIB)
#include <QtCore/QTemporaryDir>
#endif
