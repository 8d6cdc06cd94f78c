/*
 * Picks at compile time, by Qt release, the test a source must pass.
 */
#include "platform/qtrelease.h"

#include <QMimeData>

bool insertableSource(const QMimeData *source)
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    return source && !source->formats().isEmpty();
#else
    return source != nullptr;
#endif
}
