#pragma once

#include "platform/qtrelease.h"

#include <QAccessible>
#include <QList>
#include <QPair>

class QRadioButton;
class QWidget;

// The option buttons of the set an option button belongs to, itself among them, in the form's
// order.
using OptionSet = QList<QRadioButton *> (*)(const QWidget *option);
// The control whose text is read after a control's, or first in a window; none after the last.
using NextInReading = QWidget *(*)(const QWidget *control);

// Where readers' answers find an option's set and the reading order: given once, at the start.
void answerReadersFrom(OptionSet setOf, NextInReading nextOf);
QList<QRadioButton *> optionSetOf(const QWidget *option);
QWidget *nextInReadingOf(const QWidget *control);

// The toolkit's headings are all of the first level; readers otherwise present one as of 0.
constexpr int headingLevel = 1;

// What readers are told of a control besides its role and states, the same on either Qt release:
// a heading is of the first level, an option button tells its place among the options shown
// beside it, and a text flows to the next in reading. Qt 6.8 asks the control's own interface
// for them, through the two below; an earlier Qt asks for none and passes none on, and the front
// of its AT-SPI bridge answers them as readers of its time expect (keepReadersViewCurrent).

// The base of a control's interface that tells a heading's level and an option's place as
// object attributes, where Qt asks for them; the interface's role says which it is.
#if PHYSTEST_QT_HAS_OBJECT_ATTRIBUTES
class ObjectAttributes : public QAccessibleAttributesInterface
{
public:
    QList<QAccessible::Attribute> attributeKeys() const override;
    QVariant attributeValue(QAccessible::Attribute key) const override;
};
#else
struct ObjectAttributes
{
};
#endif

// The control's object attributes as the interface of that type, where Qt asks for them.
void *asInterface(QAccessible::InterfaceType type, ObjectAttributes *attributes);

// The control's relations to the text read after its own, where Qt passes them on from its
// interface; none otherwise.
QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
readingRelations(const QWidget *control, QAccessible::Relation match);

// The scale from a control's device-independent pixels to those readers work in. AT-SPI readers
// work in the screen's pixels, and Qt's bridge hands them the device-independent ones
// unchanged; elsewhere the platform's bridge maps them itself.
qreal readerPixelScale(const QWidget *control);
