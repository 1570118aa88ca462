#pragma once

#include <QTest>

// QVERIFY for a Result that must have succeeded; a failure shows the error's text.
#define QVERIFY_OK(expression)                                                                                         \
    do {                                                                                                               \
        const auto& verifiedResult = (expression);                                                                     \
        QVERIFY2(verifiedResult.ok(), qPrintable(verifiedResult.ok() ? QString() : verifiedResult.error().text));      \
    } while (false)
