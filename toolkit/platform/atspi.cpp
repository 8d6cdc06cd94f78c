#include "platform/atspi.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#if QT_CONFIG(dbus) && defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>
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

} // namespace

void keepReadersViewCurrent()
{
#ifdef PHYSTEST_ATSPI
    qApp->installEventFilter(new VisibilityReporter(qApp));
#endif
}
