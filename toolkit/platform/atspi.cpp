#include "platform/atspi.h"
#include "platform/qtrelease.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#if QT_CONFIG(dbus) && defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QVariantMap>
#define PHYSTEST_ATSPI
#endif

namespace {

OptionSet optionSetOf = nullptr;
NextInReading nextInReadingOf = nullptr;

#ifdef PHYSTEST_ATSPI
// Qt's AT-SPI bridge reports a control shown or hidden as a change of "showing" alone. The
// readers' client library keeps each object's states from when it first read them and changes
// only those it is told of, so a control shown later stays "not visible" to it and readers
// leave it out of their review. The change of "visible" is sent here, on the bridge's own
// connection, so that it comes from the object's owner.
class VisibilityReporter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) &&
            QAccessible::isActive() && watched->isWidgetType() &&
            !static_cast<QWidget *>(watched)->isWindow())
            report(watched, event->type() == QEvent::Show);
        return false;
    }

private:
    static void report(QObject *object, bool visible)
    {
        QDBusConnection bridge(QStringLiteral("a11y"));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(object);
        if (!bridge.isConnected() || !accessible)
            return;
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/a11y/atspi/accessible/%1").arg(QAccessible::uniqueId(accessible)),
            QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
        signal << QStringLiteral("visible") << int(visible) << 0
               << QVariant::fromValue(QDBusVariant(0)) << QVariantMap();
        bridge.send(signal);
    }
};
#endif

#if defined(PHYSTEST_ATSPI) &&                                                                     \
    !(PHYSTEST_QT_HAS_OBJECT_ATTRIBUTES && PHYSTEST_QT_HAS_FLOW_RELATIONS)
#define PHYSTEST_RELATION_ANSWER
const QString treePath = QStringLiteral("/org/a11y/atspi/accessible");

struct ObjectReference
{
    QString service;
    QDBusObjectPath path;
};

struct Relation
{
    uint type;
    QList<ObjectReference> targets;
};

QDBusArgument &operator<<(QDBusArgument &argument, const ObjectReference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ObjectReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const Relation &relation)
{
    argument.beginStructure();
    argument << relation.type << relation.targets;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Relation &relation)
{
    argument.beginStructure();
    argument >> relation.type >> relation.targets;
    argument.endStructure();
    return argument;
}

// Readers of this Qt's time give an option button's place from the members of its set, and
// read on from a text to the one it flows to; this Qt's bridge reports neither, as it passes on
// four kinds of relation only, nor any object attribute. Those relations are answered here, in
// front of the bridge's tree of objects, for a control with no other relation; every other call
// goes on to the bridge.
class RelationAnswer : public QDBusVirtualObject
{
public:
    explicit RelationAnswer(QDBusVirtualObject *tree) : QDBusVirtualObject(qApp), m_tree(tree)
    {
        qDBusRegisterMetaType<ObjectReference>();
        qDBusRegisterMetaType<QList<ObjectReference>>();
        qDBusRegisterMetaType<Relation>();
        qDBusRegisterMetaType<QList<Relation>>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
    }

    QString introspect(const QString &path) const override
    {
        return m_tree ? m_tree->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() == QLatin1String("org.a11y.atspi.Accessible") &&
            message.member() == QLatin1String("GetRelationSet")) {
            QAccessibleInterface *accessible =
                QAccessible::accessibleInterface(message.path().section(u'/', -1).toUInt());
            if (accessible && accessible->object() && accessible->object()->isWidgetType() &&
                accessible->relations().isEmpty()) {
                const QList<Relation> relations =
                    relationsOf(static_cast<QWidget *>(accessible->object()), connection);
                if (!relations.isEmpty()) {
                    connection.send(message.createReply(QVariant::fromValue(relations)));
                    return true;
                }
            }
        }
#if !PHYSTEST_QT_HAS_OBJECT_ATTRIBUTES
        // A heading's level, which readers otherwise present as 0: the toolkit's headings are
        // all of the first level.
        if (message.interface() == QLatin1String("org.a11y.atspi.Accessible") &&
            message.member() == QLatin1String("GetAttributes")) {
            QAccessibleInterface *accessible =
                QAccessible::accessibleInterface(message.path().section(u'/', -1).toUInt());
            if (accessible && accessible->role() == QAccessible::Heading) {
                connection.send(message.createReply(QVariant::fromValue(
                    QMap<QString, QString>{{QStringLiteral("level"), QStringLiteral("1")}})));
                return true;
            }
        }
#endif
        return m_tree && m_tree->handleMessage(message, connection);
    }

private:
    QPointer<QDBusVirtualObject> m_tree;

    static ObjectReference referenceTo(QWidget *control, const QDBusConnection &connection)
    {
        const QAccessible::Id id =
            QAccessible::uniqueId(QAccessible::queryAccessibleInterface(control));
        return {connection.baseService(), QDBusObjectPath(treePath + u'/' + QString::number(id))};
    }

    static QList<Relation> relationsOf(QWidget *control, const QDBusConnection &connection)
    {
        QList<Relation> relations;
#if !PHYSTEST_QT_HAS_OBJECT_ATTRIBUTES
        if (qobject_cast<QRadioButton *>(control)) {
            constexpr uint memberOfRelation = 5; // AT-SPI's RELATION_MEMBER_OF
            Relation memberOf{memberOfRelation, {}};
            // Last member first, as readers expect the members of a set of option buttons.
            const QList<QRadioButton *> set = optionSetOf(control);
            for (auto member = set.rbegin(); member != set.rend(); ++member)
                memberOf.targets << referenceTo(*member, connection);
            relations << memberOf;
        }
#endif
#if !PHYSTEST_QT_HAS_FLOW_RELATIONS
        if (QWidget *next = nextInReadingOf(control)) {
            constexpr uint flowsToRelation = 10; // AT-SPI's RELATION_FLOWS_TO
            relations << Relation{flowsToRelation, {referenceTo(next, connection)}};
        }
#endif
        return relations;
    }
};

// Puts the answer in front of the bridge's tree once the bridge has made it, which it does
// right after it tells that accessibility is on.
class RelationAnswerInstaller : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QTimer::singleShot(0, qApp, install);
    }

private:
    static void install()
    {
        QDBusConnection bridge(QStringLiteral("a11y"));
        auto *tree = qobject_cast<QDBusVirtualObject *>(bridge.objectRegisteredAt(treePath));
        if (!tree || dynamic_cast<RelationAnswer *>(tree))
            return;
        auto *answer = new RelationAnswer(tree);
        bridge.unregisterObject(treePath);
        if (!bridge.registerVirtualObject(treePath, answer, QDBusConnection::SubPath)) {
            bridge.registerVirtualObject(treePath, tree, QDBusConnection::SubPath);
            delete answer;
        }
    }
};
#endif

} // namespace

void keepReadersViewCurrent(OptionSet setOf, NextInReading nextOf)
{
    optionSetOf = setOf;
    nextInReadingOf = nextOf;
#ifdef PHYSTEST_ATSPI
    qApp->installEventFilter(new VisibilityReporter(qApp));
#ifdef PHYSTEST_RELATION_ANSWER
    static RelationAnswerInstaller relations;
    QAccessible::installActivationObserver(&relations);
    if (QAccessible::isActive())
        relations.accessibilityActiveChanged(true);
#endif
#endif
}
