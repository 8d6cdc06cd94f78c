#pragma once

#include <QtGlobal>

// Qt passes an object's attributes on to assistive technology from 6.8; before, readers learn
// an option's place only from the set it is a member of.
#define PHYSTEST_QT_HAS_OBJECT_ATTRIBUTES (QT_VERSION >= QT_VERSION_CHECK(6, 8, 0))
// Qt 6.8 passes the reading order on, as flows-to relations; before, it passes four kinds of
// relation only.
#define PHYSTEST_QT_HAS_FLOW_RELATIONS (QT_VERSION >= QT_VERSION_CHECK(6, 8, 0))

class QMimeData;

// Whether a text box may take a pasted or dropped source. Qt 6.4 reads the first format of one
// without looking whether it has one, and under X11 the clipboard with no owner gives a source
// with none: a crash. Qt 6.8 looks.
bool insertableSource(const QMimeData *source);
