#include "formdriver.h"
#include "messageboxcloser.h"
#include "testmain.h"
#include "testrun.h"

#include <QCloseEvent>
#include <QFontInfo>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

struct Layout
{
    const char *name;
    const char *kind;
    const char *parent;
    QRect bounds; // labels: left and top only, they size themselves; a top of -1 follows the font
    bool shown;
    int fontHeight;
    bool bold;
    bool hand;
};

// Every control in creation order with its start state.
const Layout layout[] = {
    {"Image1", "TImage", "Form1", {0, 0, 755, 492}, true, 11, false, false},
    {"Label4", "TLabel", "Form1", {224, 16, 0, 0}, true, 24, false, false},
    {"Label5", "TLabel", "Form1", {232, 456, 0, 0}, true, 19, true, false},
    {"Label2", "TLabel", "Form1", {123, 176, 0, 0}, false, 19, false, true},
    {"Label1", "TLabel", "Form1", {176, 253, 0, 0}, false, 19, false, false},
    {"Label3", "TLabel", "Form1", {376, -1, 0, 0}, false, 24, false, true},
    {"Label6", "TLabel", "Form1", {320, 253, 0, 0}, false, 24, false, false},
    {"Label11", "TLabel", "Form1", {48, 112, 0, 0}, false, 19, false, false},
    {"RadioButton1", "TRadioButton", "Form1", {72, 152, 641, 17}, true, 11, false, true},
    {"RadioButton2", "TRadioButton", "Form1", {72, 192, 641, 17}, true, 11, false, true},
    {"RadioButton3", "TRadioButton", "Form1", {72, 232, 641, 17}, true, 11, false, true},
    {"RadioButton4", "TRadioButton", "Form1", {72, 272, 641, 17}, true, 11, false, true},
    {"RadioButton5", "TRadioButton", "Form1", {72, 312, 641, 17}, true, 11, false, true},
    {"Button1", "TButton", "Form1", {160, 360, 70, 25}, true, 11, false, true},
    {"Button2", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true},
    {"Button3", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true},
    {"Button4", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true},
    {"Button5", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true},
    {"Button6", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true},
    {"Button7", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true},
    {"Button8", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true},
    {"Button9", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true},
    {"Button10", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true},
    {"Button21", "TButton", "Form1", {672, 456, 75, 25}, true, 11, false, true},
    {"Memo1", "TMemo", "Form1", {64, 48, 601, 89}, true, 16, false, false},
    {"BitBtn1", "TBitBtn", "Form1", {584, 21, 75, 25}, false, 11, false, false},
    {"Panel1", "TPanel", "Form1", {168, 168, 369, 201}, true, 11, false, false},
    {"Label7", "TLabel", "Panel1", {104, 24, 0, 0}, true, 16, false, false},
    {"Label8", "TLabel", "Panel1", {32, 64, 0, 0}, true, 11, false, false},
    {"Label9", "TLabel", "Panel1", {48, 96, 0, 0}, true, 11, false, false},
    {"Label10", "TLabel", "Panel1", {32, 128, 0, 0}, true, 11, false, false},
    {"Edit1", "TEdit", "Panel1", {88, 56, 209, 21}, true, 11, false, false},
    {"Edit2", "TEdit", "Panel1", {88, 88, 209, 21}, true, 11, false, false},
    {"Edit3", "TEdit", "Panel1", {88, 120, 209, 21}, true, 11, false, false},
    {"Button11", "TButton", "Panel1", {152, 160, 75, 25}, true, 11, false, false},
};

} // namespace

class TestFrame : public QObject
{
    Q_OBJECT

    FormDriver driver;
    const std::unique_ptr<phystest::TestRun> &run = driver.run;
    const std::unique_ptr<TForm1> &form = driver.form;

    static QString focusName() { return FormDriver::focusName(); }
    QColor pixel(const QImage &shot, QPoint at) const
    {
        return shot.pixelColor(at * shot.devicePixelRatio());
    }

private slots:
    void init() { QVERIFY(driver.start()); }
    void cleanup()
    {
        driver.stop();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void window()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Тест"));
        QCOMPARE(form->size(), QSize(755, 492));
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(
            !(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!form->windowIcon().isNull());
        QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("Liberation Sans"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = form->frameGeometry();
        QCOMPARE(frame.left() - screen.left(), (screen.width() - frame.width()) / 2);
        QCOMPARE(frame.top() - screen.top(), (screen.height() - frame.height()) / 2);
    }

    void controls()
    {
        QList<QWidget *> created;
        for (QObject *child : form->children())
            if (auto *w = qobject_cast<QWidget *>(child))
                created << w;
        for (QObject *child : form->Panel1->children())
            if (auto *w = qobject_cast<QWidget *>(child))
                created << w;
        QStringList names;
        for (const QWidget *w : created)
            names << w->objectName();
        QStringList expected;
        for (const Layout &row : layout)
            expected << QLatin1StringView(row.name);
        // Children are listed in stacking order: creation order is layering.
        QCOMPARE(names, expected);

        for (const Layout &row : layout) {
            const QString name = QLatin1StringView(row.name);
            auto *control = form->findChild<QWidget *>(name);
            QVERIFY2(control, row.name);
            QCOMPARE(control->metaObject()->className(), row.kind);
            QCOMPARE(control->parentWidget()->objectName(), QLatin1StringView(row.parent));
            QCOMPARE(control->x(), row.bounds.left());
            if (row.bounds.top() >= 0)
                QCOMPARE(control->y(), row.bounds.top());
            if (!row.bounds.size().isEmpty())
                QCOMPARE(control->size(), row.bounds.size());
            QCOMPARE(control->isVisibleTo(form.get()), row.shown);
            QCOMPARE(control->font().pixelSize(), row.fontHeight);
            QCOMPARE(control->font().bold(), row.bold);
            QCOMPARE(control->cursor().shape() == Qt::PointingHandCursor, row.hand);
        }
    }

    void captions()
    {
        QCOMPARE(form->Label4->caption(), QStringLiteral("Тест по ФИЗИКЕ"));
        QCOMPARE(form->Label5->caption(), QStringLiteral("QUELMA EDUCATION"));
        QCOMPARE(form->Button1->text(), QStringLiteral("Далее  >>"));
        QCOMPARE(form->Button10->text(), QStringLiteral("Далее  >>"));
        QCOMPARE(form->Button21->text(), QStringLiteral("Выход"));
        QCOMPARE(form->Button11->text(), QStringLiteral("ОК"));
        QCOMPARE(form->BitBtn1->text(), QStringLiteral("BitBtn1"));
        QCOMPARE(form->Label7->caption(), QStringLiteral("Регистрационная форма"));
        QCOMPARE(form->Label8->caption(), QStringLiteral("Фамилия"));
        QCOMPARE(form->Label9->caption(), QStringLiteral("Имя"));
        QCOMPARE(form->Label10->caption(), QStringLiteral("Отчество"));
        QCOMPARE(form->Memo1->toPlainText(), stemOf(1));
        const auto options = form->radioButtons();
        for (std::size_t i = 0; i < options.size(); ++i) {
            QCOMPARE(options[i]->text(),
                     QString::fromStdString(phystest::questionAt(1).options[i]));
            QVERIFY(!options[i]->isChecked());
        }
        // The sentence wraps into two lines within its width, and the count stands level with
        // the second, wherever the font's line spacing puts it (Qt versions round it apart).
        const int lineSpacing = QFontMetrics(form->Label2->font()).lineSpacing();
        QVERIFY(form->Label2->width() <= 232);
        QCOMPARE(form->Label2->height(), 2 * lineSpacing);
        QCOMPARE(form->Label3->y(), form->Label2->y() + lineSpacing);
    }

    void tabOrder_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("no option selected")
            << QString()
            << QStringList{"Button21", "Memo1", "Edit1", "Edit2", "Edit3", "Button11", "Button1"};
        QTest::newRow("an option selected")
            << QStringLiteral("RadioButton3")
            << QStringList{"Button1", "Button21", "Memo1",    "Edit1",
                           "Edit2",   "Edit3",    "Button11", "RadioButton3"};
    }
    void tabOrder()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, order);
        QCOMPARE(focusName(), QStringLiteral("Button1"));
        if (!selected.isEmpty()) {
            driver.selectOption(selected.back().digitValue());
            QCOMPARE(focusName(), selected);
        }
        QStringList visited;
        for (qsizetype i = 0; i < order.size(); ++i) {
            driver.key(Qt::Key_Tab);
            visited << focusName();
        }
        QCOMPARE(visited, order);
        std::reverse(order.begin(), order.end());
        order.removeFirst();
        order << (selected.isEmpty() ? QStringLiteral("Button1") : selected);
        visited.clear();
        for (qsizetype i = 0; i < order.size(); ++i) {
            driver.key(Qt::Key_Backtab, Qt::ShiftModifier);
            visited << focusName();
        }
        QCOMPARE(visited, order);
    }

    void layering()
    {
        const QImage shot = form->grab().toImage();
        const QImage picture = form->Image1->grab().toImage();
        // The title's text is drawn over the picture, which shows around the glyphs.
        const QRect title = form->Label4->geometry();
        int inked = 0;
        int bare = 0;
        for (int x = title.left(); x <= title.right(); ++x) {
            for (int y = title.top(); y <= title.bottom(); ++y) {
                const bool same = pixel(shot, {x, y}) == pixel(picture, {x, y});
                (same ? bare : inked) += 1;
            }
        }
        QVERIFY2(inked > 100 && bare > inked,
                 qPrintable(QStringLiteral("%1 %2").arg(inked).arg(bare)));
        const QColor panel = pixel(form->Panel1->grab().toImage(), {100, 5});
        // The panel lies above the next button's top right and the middle of the options.
        QCOMPARE(pixel(shot, {200, 363}), panel);
        QCOMPARE(pixel(shot, {178, 280}), panel);
        QVERIFY(pixel(shot, {163, 375}) != panel);
        QCOMPARE(pixel(shot, {600, 200}), pixel(form->RadioButton2->grab().toImage(), {528, 8}));
        // Nothing of the window's own colour shows anywhere.
        const QColor windowColor = form->palette().color(QPalette::Window);
        QCOMPARE(pixel(shot, {0, 0}), pixel(picture, {0, 0}));
        QVERIFY(pixel(shot, {754, 491}) != windowColor);
    }

    void closing_data()
    {
        QTest::addColumn<int>("answered");
        QTest::addColumn<bool>("byCloseBox");
        QTest::newRow("exit button at start") << 0 << false;
        QTest::newRow("close box at start") << 0 << true;
        QTest::newRow("exit button mid-test") << 4 << false;
        QTest::newRow("close box mid-test") << 4 << true;
        QTest::newRow("exit button with the result on show") << 10 << false;
        QTest::newRow("close box with the result on show") << 10 << true;
    }
    void closing()
    {
        QFETCH(int, answered);
        QFETCH(bool, byCloseBox);
        MessageBoxCloser closer;
        for (int k = 0; k < answered; ++k)
            driver.pressNext();
        QCOMPARE(run->currentQuestion(), qMin(answered + 1, 10));
        QTimer::singleShot(0, form.get(), [&] {
            if (byCloseBox) {
                QCloseEvent close;
                QApplication::sendEvent(form->windowHandle(), &close);
            } else {
                driver.click(form->Button21);
            }
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!form->isVisible());
    }

    void escapePressesNothing()
    {
        driver.key(Qt::Key_Escape);
        QVERIFY(form->isVisible());
        QCOMPARE(run->currentQuestion(), 1);
    }
};

PHYSTEST_MAIN(TestFrame)
#include "tst_frame.moc"
