#include "platform/atspi.h"
#include "platform/qtrelease.h"
#include "platform/readeranswers.h"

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

#include <algorithm>
#define PHYSTEST_ATSPI
#endif

namespace {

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

#ifdef PHYSTEST_ATSPI
const QString treePath = QStringLiteral("/org/a11y/atspi/accessible");
#endif

#if defined(PHYSTEST_ATSPI) &&                                                                     \
    !(PHYSTEST_QT_HAS_OBJECT_ATTRIBUTES && PHYSTEST_QT_HAS_FLOW_RELATIONS)
#define PHYSTEST_RELATION_ANSWER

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
// four kinds of relation only, nor any object attribute. Those relations are answered in front
// of the bridge's tree of objects, for a control with no other relation.
ObjectReference referenceTo(QWidget *control, const QDBusConnection &connection)
{
    const QAccessible::Id id =
        QAccessible::uniqueId(QAccessible::queryAccessibleInterface(control));
    return {connection.baseService(), QDBusObjectPath(treePath + u'/' + QString::number(id))};
}

QList<Relation> relationsOf(QWidget *control, const QDBusConnection &connection)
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

bool answeredAsRelations(QAccessibleInterface *accessible, const QDBusMessage &message,
                         const QDBusConnection &connection)
{
    if (message.interface() == QLatin1String("org.a11y.atspi.Accessible") &&
        message.member() == QLatin1String("GetRelationSet") && accessible->object() &&
        accessible->object()->isWidgetType() && accessible->relations().isEmpty()) {
        const QList<Relation> relations =
            relationsOf(static_cast<QWidget *>(accessible->object()), connection);
        if (!relations.isEmpty()) {
            connection.send(message.createReply(QVariant::fromValue(relations)));
            return true;
        }
    }
#if !PHYSTEST_QT_HAS_OBJECT_ATTRIBUTES
    if (message.interface() == QLatin1String("org.a11y.atspi.Accessible") &&
        message.member() == QLatin1String("GetAttributes") &&
        accessible->role() == QAccessible::Heading) {
        connection.send(message.createReply(QVariant::fromValue(
            QMap<QString, QString>{{QStringLiteral("level"), QString::number(headingLevel)}})));
        return true;
    }
#endif
    return false;
}
#endif

#ifdef PHYSTEST_ATSPI
// Qt's bridge works through every offset of a range a client asks the extents of, stretches an
// inserted text to the length asked for before the control can bound either, carries out a
// press before it replies, so that the client waits as long as a box it raised is up, and
// reports an edit done whether the control took it or not. In front of the bridge's tree of
// objects, ranges and lengths are kept within the text, a press is replied to first, and an
// edit of a control that takes no request now (it offers no action) is answered as refused;
// every other call goes on to the bridge.
class BridgeFront : public QDBusVirtualObject
{
public:
    explicit BridgeFront(QDBusVirtualObject *tree) : QDBusVirtualObject(qApp), m_tree(tree)
    {
#ifdef PHYSTEST_RELATION_ANSWER
        qDBusRegisterMetaType<ObjectReference>();
        qDBusRegisterMetaType<QList<ObjectReference>>();
        qDBusRegisterMetaType<Relation>();
        qDBusRegisterMetaType<QList<Relation>>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
#endif
    }

    QString introspect(const QString &path) const override
    {
        return m_tree ? m_tree->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (!m_tree)
            return false;
        QAccessibleInterface *accessible =
            QAccessible::accessibleInterface(message.path().section(u'/', -1).toUInt());
        if (!accessible)
            return m_tree->handleMessage(message, connection);
#ifdef PHYSTEST_RELATION_ANSWER
        if (answeredAsRelations(accessible, message, connection))
            return true;
#endif
        const QString &member = message.member();
        QList<QVariant> arguments = message.arguments();
        // The bridge adds actions of its own to a control with a value; those it carries out.
        if (message.interface() == QLatin1String("org.a11y.atspi.Action") &&
            member == QLatin1String("DoAction") && accessible->actionInterface() &&
            !accessible->valueInterface()) {
            const QStringList actions = accessible->actionInterface()->actionNames();
            const int index = arguments.value(0).toInt();
            const bool taken = index >= 0 && index < actions.size();
            connection.send(message.createReply(taken));
            if (taken)
                accessible->actionInterface()->doAction(actions.at(index));
            return true;
        }
        QAccessibleTextInterface *text = accessible->textInterface();
        if (!text)
            return m_tree->handleMessage(message, connection);
        const int count = text->characterCount();
        const auto inText = [count](const QVariant &offset) {
            return std::clamp(offset.toInt(), 0, count);
        };
        if (message.interface() == QLatin1String("org.a11y.atspi.Text") &&
            member == QLatin1String("GetRangeExtents") && arguments.size() == 3) {
            // An end of -1 is the text's end to the bridge too.
            arguments = {inText(arguments[0]),
                         arguments[1].toInt() == -1 ? count : inText(arguments[1]), arguments[2]};
        } else if (message.interface() == QLatin1String("org.a11y.atspi.EditableText")) {
            if (accessible->actionInterface() &&
                accessible->actionInterface()->actionNames().isEmpty()) {
                connection.send(message.createReply(false));
                return true;
            }
            if (member == QLatin1String("InsertText") && arguments.size() == 3)
                arguments[2] =
                    std::clamp(arguments[2].toInt(), 0, int(arguments[1].toString().size()));
        }
        QDBusMessage bounded = message;
        bounded.setArguments(arguments);
        return m_tree->handleMessage(bounded, connection);
    }

private:
    QPointer<QDBusVirtualObject> m_tree;
};

// Puts the front before the bridge's tree once the bridge has made it, which it does right
// after it tells that accessibility is on.
class BridgeFrontInstaller : public QAccessible::ActivationObserver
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
        if (!tree || dynamic_cast<BridgeFront *>(tree))
            return;
        auto *front = new BridgeFront(tree);
        bridge.unregisterObject(treePath);
        if (!bridge.registerVirtualObject(treePath, front, QDBusConnection::SubPath)) {
            bridge.registerVirtualObject(treePath, tree, QDBusConnection::SubPath);
            delete front;
        }
    }
};
#endif

} // namespace

void keepReadersViewCurrent()
{
#ifdef PHYSTEST_ATSPI
    qApp->installEventFilter(new VisibilityReporter(qApp));
    static BridgeFrontInstaller front;
    QAccessible::installActivationObserver(&front);
    if (QAccessible::isActive())
        front.accessibilityActiveChanged(true);
#endif
}
