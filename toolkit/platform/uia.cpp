/*
 * Settles what screen readers are told from one compile-time constant, so the three answers change
 * together with the platform.
 */
#include "platform/uia.h"

namespace {

#ifdef Q_OS_WIN
constexpr bool readThroughUia = true;
#else
constexpr bool readThroughUia = false;
#endif

} // namespace

bool boxNameHoldsMessage()
{
    return !readThroughUia;
}

QAccessible::Role headingRole()
{
    return readThroughUia ? QAccessible::StaticText : QAccessible::Heading;
}

bool blockedControlsReadAsDisabled()
{
    return readThroughUia;
}
