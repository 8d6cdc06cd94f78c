// The benchmarks measure the program against the same window written straight on Qt Widgets;
// that window is only a fair floor while it has the program's controls, so it is held to them.
#include "formdriver.h"
#include "sameworkwindow.h"
#include "testmain.h"

#include <QFontInfo>

namespace {

// The window's controls in creation order, the panel's after it.
QList<QWidget *> controlsOf(QWidget *window, const QWidget *panel)
{
    QList<QWidget *> controls;
    for (QObject *child : window->children())
        if (auto *control = qobject_cast<QWidget *>(child))
            controls << control;
    for (QObject *child : panel->children())
        if (auto *control = qobject_cast<QWidget *>(child))
            controls << control;
    return controls;
}

// What a person sees of a control at start, whichever widget classes it is made of; shot is
// the window as drawn.
QString describe(const QWidget *control, const QWidget *window, const QImage &shot)
{
    const QString text = captionOf(control);
    const QPoint at = control->mapTo(window, QPoint());
    // Qt's label and the program's measure a wrapped or empty caption each in its own way.
    const bool label =
        qobject_cast<const TLabel *>(control) || qobject_cast<const QLabel *>(control);
    // A control's surface, inside its frame by the far corner, where no text reaches.
    const QColor surface =
        shot.pixelColor(control->mapTo(window, control->rect().bottomRight() - QPoint(4, 4)));
    const QString size = label ? QString()
                               : QStringLiteral(" %1x%2 on %3")
                                     .arg(control->width())
                                     .arg(control->height())
                                     .arg(surface.name());
    const QFontInfo face(control->font());
    return QStringLiteral("%1 at %2,%3%4%5, %6 %7px%8%9")
        .arg(text)
        .arg(at.x())
        .arg(at.y())
        .arg(size, control->isVisibleTo(window) ? QString() : QStringLiteral(", hidden"),
             face.family())
        .arg(face.pixelSize())
        .arg(face.bold() ? QStringLiteral(" bold") : QString(),
             control->cursor().shape() == Qt::PointingHandCursor ? QStringLiteral(", hand")
                                                                 : QString());
}

} // namespace

class TestSameWork : public QObject
{
    Q_OBJECT

private slots:
    void sameControlsAsTheWindow()
    {
        phystest::TestRun programRun;
        TForm1 form(programRun);
        phystest::TestRun floorRun;
        SameWorkWindow floor(floorRun);

        const QImage programShot = form.grab().toImage();
        QStringList program;
        for (const QWidget *control : controlsOf(&form, form.Panel1))
            program << describe(control, &form, programShot);
        const QImage sameShot = floor.grab().toImage();
        QStringList same;
        for (const QWidget *control : controlsOf(&floor, floor.panel))
            same << describe(control, &floor, sameShot);
        QCOMPARE(same, program);
        QCOMPARE(floor.windowTitle(), form.windowTitle());
        QCOMPARE(floor.size(), form.size());
    }
};

PHYSTEST_MAIN(TestSameWork)
#include "tst_samework.moc"
