/*
 * Builds child widgets in a fixed sequence: construct under the parent, which then owns the
 * widget, set the object name, then place it. Buttons reuse the generic path and add a caption,
 * while labels take caption and font at construction.
 */
#pragma once

#include "button.h"
#include "label.h"
#include "screenfont.h"

#include <QRect>
#include <QString>

// How the window's sources make their controls: named, placed, in the window's face.
namespace controls {

inline const QString windowFace = QStringLiteral("MS Sans Serif");

inline TLabel *makeLabel(QWidget *parent, const QString &name, QPoint topLeft,
                         const QString &caption, int fontHeight,
                         FontStyle style = FontStyle::Regular)
{
    auto *label = new TLabel(parent, caption, screenFont(windowFace, fontHeight, style));
    label->setObjectName(name);
    // Only the position is set here; a caller that needs a given size resizes the label
    // afterwards.
    label->move(topLeft);
    return label;
}

template <class Control>
Control *makeControl(QWidget *parent, const QString &name, const QRect &bounds)
{
    auto *control = new Control(parent);
    control->setObjectName(name);
    control->setGeometry(bounds);
    return control;
}

template <class Button = TButton>
Button *makeButton(QWidget *parent, const QString &name, const QRect &bounds,
                   const QString &caption)
{
    auto *button = makeControl<Button>(parent, name, bounds);
    button->setText(caption);
    return button;
}

} // namespace controls
