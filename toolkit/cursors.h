/*
 * Gives Qt's pointing-hand cursor shape a toolkit name at compile time.
 */
#pragma once

#include <Qt>

using TCursor = Qt::CursorShape;

inline constexpr TCursor crHandPoint = Qt::PointingHandCursor;
