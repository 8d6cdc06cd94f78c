#pragma once

#include <QtGlobal>

// Qt passes an object's attributes on to assistive technology from 6.8; before, readers learn
// an option's place only from the set it is a member of.
#define PHYSTEST_QT_HAS_OBJECT_ATTRIBUTES (QT_VERSION >= QT_VERSION_CHECK(6, 8, 0))
// Qt 6.8 passes the reading order on, as flows-to relations; before, it passes four kinds of
// relation only.
#define PHYSTEST_QT_HAS_FLOW_RELATIONS (QT_VERSION >= QT_VERSION_CHECK(6, 8, 0))
