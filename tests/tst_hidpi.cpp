/*
 * Checks that the form keeps its logical layout while its pixels follow the scale factor. The
 * factor is read from the environment and compared with the form's own ratio before the other
 * slots run, and these all measure the one form started there.
 */
#include "formdriver.h"
#include "ink.h"
#include "testmain.h"

#include <QScreen>
#include <QTest>

// Run once per scale factor (QT_SCALE_FACTOR): the window scales as a whole.
class TestHighDpi : public QObject
{
    Q_OBJECT

    FormDriver driver;
    // Bound to the driver's own pointer, so it must be declared after driver, and it follows
    // whatever form start() puts there.
    const std::unique_ptr<TForm1> &form = driver.form;
    qreal scale = 1;

    QRect inkIn(const QImage &shot, const QImage &picture, const QRect &logical) const
    {
        // The search area is given in device pixels: at scale 1.5 a logical left edge of 224
        // becomes 336.
        return inkBox(shot, picture, QRect(logical.topLeft() * scale, logical.size() * scale));
    }

private slots:
    void initTestCase()
    {
        scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QVERIFY(driver.start());
        QCOMPARE(form->devicePixelRatioF(), scale);
    }
    void cleanupTestCase() { driver.stop(); }

    void scalesAsAWhole()
    {
        QCOMPARE(form->size(), QSize(755, 492));
        const QImage shot = form->grab().toImage();
        // toSize() rounds to the nearest pixel, so at scale 1.5 the expected size is 1133 by 738,
        // from 1132.5 by 738.
        QCOMPARE(shot.size(), (QSizeF(755, 492) * scale).toSize());
        const QImage picture = form->Image1->grab().toImage();
        // The title keeps its place and its size relative to the window.
        const QRect title = inkIn(shot, picture, form->Label4->geometry());
        QVERIFY(!title.isEmpty());
        const QRectF logical(title.topLeft() / scale, title.size() / scale);
        QVERIFY2(qAbs(logical.left() - 224) <= 3 &&
                     qAbs(logical.width() - form->Label4->width()) <= 4,
                 qPrintable(QStringLiteral("title ink %1,%2 %3 wide")
                                .arg(logical.left())
                                .arg(logical.top())
                                .arg(logical.width())));
    }

    // Stretched from the picture itself at the device's resolution, not blown up from 96 dpi.
    void pictureIsSharp()
    {
        const QImage original(QStringLiteral(":/background.jpg"));
        const QSize device = (QSizeF(755, 492) * scale).toSize();
        QImage painted = form->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage sharp =
            original.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(painted.size(), device);
        QCOMPARE(painted.devicePixelRatio(), scale);
        // QCOMPARE on images also compares the device pixel ratio, and the picture scaled from the
        // resource has ratio 1.
        painted.setDevicePixelRatio(1);
        QCOMPARE(painted, sharp);
        // At scale 1 the second scaling changes nothing, so blurred would equal sharp and the
        // check would fail.
        if (scale >= 2) {
            const QImage blurred =
                original.scaled(755, 492, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB32);
            QVERIFY(painted != blurred);
        }
    }

    void staysOnTheScreen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = form->frameGeometry();
        // A frame wider than the screen starts at its left edge instead of at a negative offset.
        QCOMPARE(frame.left() - screen.left(), qMax(0, (screen.width() - frame.width()) / 2));
        QCOMPARE(frame.top() - screen.top(), qMax(0, (screen.height() - frame.height()) / 2));
    }
};

PHYSTEST_MAIN(TestHighDpi)
#include "tst_hidpi.moc"
