// The common headers and the test frameworks, precompiled once per test program.
#include "NorvPch.h"

#include <gtest/gtest.h>
#if __has_include(<QWidget>) && __has_include(<QTest>)
#include <QTest>
#endif
