/*
 * Keeps two functions handed over at the start and builds from them what assistive technology is
 * told of an option's place and of the reading order. answerReadersFrom must run before any such
 * question, as neither pointer is tested before its call. Before Qt 6.8 the attribute and relation
 * answers compile to empty ones.
 */
#include "platform/readeranswers.h"

#include <QRadioButton>
#include <QWidget>

namespace {

OptionSet setOf = nullptr;
NextInReading nextOf = nullptr;

} // namespace

void answerReadersFrom(OptionSet options, NextInReading next)
{
    setOf = options;
    nextOf = next;
}

QList<QRadioButton *> optionSetOf(const QWidget *option)
{
    return setOf(option);
}

QWidget *nextInReadingOf(const QWidget *control)
{
    return nextOf(control);
}

#if PHYSTEST_QT_HAS_OBJECT_ATTRIBUTES
QList<QAccessible::Attribute> ObjectAttributes::attributeKeys() const
{
    // Casts across to the other base of the same object, so a class derived from this one must
    // also be a QAccessibleInterface.
    switch (dynamic_cast<const QAccessibleInterface *>(this)->role()) {
    case QAccessible::Heading:
        return {QAccessible::Attribute::Level};
    case QAccessible::RadioButton:
        return {QAccessible::Attribute::Custom};
    default:
        return {};
    }
}

QVariant ObjectAttributes::attributeValue(QAccessible::Attribute key) const
{
    const auto *described = dynamic_cast<const QAccessibleInterface *>(this);
    const QAccessible::Role role = described->role();
    if (key == QAccessible::Attribute::Level && role == QAccessible::Heading)
        return headingLevel;
    if (key != QAccessible::Attribute::Custom || role != QAccessible::RadioButton)
        return {};
    // Holds only while the RadioButton role is reported for QRadioButton objects alone, as the
    // cast checks nothing.
    auto *option = static_cast<QRadioButton *>(described->object());
    const QList<QRadioButton *> set = optionSetOf(option);
    // indexOf counts from 0: the second of four options gives posinset 2, setsize 4; one absent
    // from its set gives 0.
    return QVariant::fromValue(QHash<QString, QString>{
        {QStringLiteral("posinset"), QString::number(set.indexOf(option) + 1)},
        {QStringLiteral("setsize"), QString::number(set.size())}});
}
#endif

void *asInterface([[maybe_unused]] QAccessible::InterfaceType type,
                  [[maybe_unused]] ObjectAttributes *attributes)
{
#if PHYSTEST_QT_HAS_OBJECT_ATTRIBUTES
    if (type == QAccessible::AttributesInterface)
        return attributes;
#endif
    return nullptr;
}

QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
readingRelations([[maybe_unused]] const QWidget *control,
                 [[maybe_unused]] QAccessible::Relation match)
{
#if PHYSTEST_QT_HAS_FLOW_RELATIONS
    // Qt names the relation of the other object to this one: the next flows from this.
    if (match & QAccessible::FlowsFrom) {
        // After the last control there is no next, and the empty list below is returned.
        if (QWidget *next = nextInReadingOf(control))
            return {{QAccessible::queryAccessibleInterface(next), QAccessible::FlowsFrom}};
    }
#endif
    return {};
}

qreal readerPixelScale([[maybe_unused]] const QWidget *control)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    return control->devicePixelRatioF();
#else
    return 1.0;
#endif
}
