/*
 * Starts the real form through FormDriver and compares its window, controls, colours, captions,
 * focus order, layering and closing with fixed expectations. One table describes the controls at
 * start; controls() checks their properties against it and colours() checks what they paint,
 * reading pixels from a grab of the form and from controls rendered alone. What the table leaves
 * open, such as texts taken from the question on show, is checked in captions(). Each test
 * function and data row gets a freshly started driver and stops it afterwards, so tests may answer
 * questions or close the form without affecting one another.
 */
#include "colors.h"
#include "formdriver.h"
#include "messageboxcloser.h"
#include "testmain.h"
#include "testrun.h"

#include <QCloseEvent>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// One row of expectations. Empty optionals, a null caption, an empty size and a negative top each
// switch off the matching check, so a row states only what is fixed.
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
    // Null where the question on show gives it.
    const char *caption;
    // The system colours it shows: the surface where nothing is drawn on it, and the text.
    std::optional<TColor> background;
    std::optional<TColor> text;
};

// Shared by the ten buttons that lie on the same rectangle, of which only Button1 is shown at
// start.
const char *const next = "Далее  >>";
constexpr std::nullopt_t none = std::nullopt;

// Every control in creation order with its start state.
// clang-format off
const Layout layout[] = {
    {"Image1", "TImage", "Form1", {0, 0, 755, 492}, true, 11, false, false, "", none, none},
    {"Label4", "TLabel", "Form1", {224, 16, 0, 0}, true, 24, false, false, "Тест по ФИЗИКЕ", none, clWindowText},
    {"Label5", "TLabel", "Form1", {232, 456, 0, 0}, true, 19, true, false, "QUELMA EDUCATION", none, clWindowText},
    {"Label2", "TLabel", "Form1", {123, 176, 0, 0}, false, 19, false, true, "Из 10 предложенных вопросов вы ответили на", none, clWindowText},
    {"Label1", "TLabel", "Form1", {176, 253, 0, 0}, false, 19, false, false, "Ваша оценка - ", none, clWindowText},
    {"Label3", "TLabel", "Form1", {376, -1, 0, 0}, false, 24, false, true, "", none, clWindowText},
    {"Label6", "TLabel", "Form1", {320, 253, 0, 0}, false, 24, false, false, "Label6", none, clWindowText},
    {"Label11", "TLabel", "Form1", {48, 112, 0, 0}, false, 19, false, false, "Результат тестирования -", none, clWindowText},
    {"RadioButton1", "TRadioButton", "Form1", {72, 152, 641, 17}, true, 11, false, true, nullptr, clHotLight, clWhite},
    {"RadioButton2", "TRadioButton", "Form1", {72, 192, 641, 17}, true, 11, false, true, nullptr, clHotLight, clWhite},
    {"RadioButton3", "TRadioButton", "Form1", {72, 232, 641, 17}, true, 11, false, true, nullptr, clHotLight, clWhite},
    {"RadioButton4", "TRadioButton", "Form1", {72, 272, 641, 17}, true, 11, false, true, nullptr, clHotLight, clWhite},
    {"RadioButton5", "TRadioButton", "Form1", {72, 312, 641, 17}, true, 11, false, true, nullptr, clHotLight, clWhite},
    {"Button1", "TButton", "Form1", {160, 360, 70, 25}, true, 11, false, true, next, none, clWindowText},
    {"Button2", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true, next, none, clWindowText},
    {"Button3", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true, next, none, clWindowText},
    {"Button4", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true, next, none, clWindowText},
    {"Button5", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true, next, none, clWindowText},
    {"Button6", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true, next, none, clWindowText},
    {"Button7", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true, next, none, clWindowText},
    {"Button8", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true, next, none, clWindowText},
    {"Button9", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true, next, none, clWindowText},
    {"Button10", "TButton", "Form1", {160, 360, 70, 25}, false, 11, false, true, next, none, clWindowText},
    {"Button21", "TButton", "Form1", {672, 456, 75, 25}, true, 11, false, true, "Выход", none, clWindowText},
    {"Memo1", "TMemo", "Form1", {64, 48, 601, 89}, true, 16, false, false, nullptr, clWindow, clWindowText},
    {"BitBtn1", "TBitBtn", "Form1", {584, 21, 75, 25}, false, 11, false, false, "BitBtn1", none, clWindowText},
    {"Panel1", "TPanel", "Form1", {168, 168, 369, 201}, true, 11, false, false, "", clHotLight, none},
    {"Label7", "TLabel", "Panel1", {104, 24, 0, 0}, true, 16, false, false, "Регистрационная форма", none, clWhite},
    {"Label8", "TLabel", "Panel1", {32, 64, 0, 0}, true, 11, false, false, "Фамилия", none, clWhite},
    {"Label9", "TLabel", "Panel1", {48, 96, 0, 0}, true, 11, false, false, "Имя", none, clWhite},
    {"Label10", "TLabel", "Panel1", {32, 128, 0, 0}, true, 11, false, false, "Отчество", none, clWhite},
    {"Edit1", "TEdit", "Panel1", {88, 56, 209, 21}, true, 11, false, false, "", clWindow, none},
    {"Edit2", "TEdit", "Panel1", {88, 88, 209, 21}, true, 11, false, false, "", clWindow, none},
    {"Edit3", "TEdit", "Panel1", {88, 120, 209, 21}, true, 11, false, false, "", clWindow, none},
    {"Button11", "TButton", "Panel1", {152, 160, 75, 25}, true, 11, false, false, "ОК", none, clWindowText},
};
// clang-format on

// Where a control draws its text: an option button right of its mark, a memo inside its frame.
QRect textArea(const QWidget *control)
{
    // initFrom() takes over state, font metrics and rectangle but not the text, which is therefore
    // set by hand before the style is asked for the contents area.
    if (const auto *option = qobject_cast<const QRadioButton *>(control)) {
        QStyleOptionButton style;
        style.initFrom(option);
        style.text = option->text();
        return option->style()->subElementRect(QStyle::SE_RadioButtonContents, &style, option);
    }
    // The viewport's geometry is in the memo's own coordinates, the same ones the rendered image
    // uses.
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(control))
        return memo->viewport()->geometry();
    return control->rect();
}

// The most strongly drawn pixel of a control's text, painted alone: over its surface the one
// farthest from that, without one the most opaque. Where a stroke covers a pixel wholly,
// that is the text's own colour.
QColor inkOf(QWidget *control, std::optional<QColor> surface)
{
    // Starts wholly transparent, so that without a surface the alpha of a pixel tells how much of
    // it was painted.
    QImage image(control->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The background is left out when no surface is given; otherwise it would fill the image and
    // every pixel would look like ink. Children are drawn because a memo paints its text in its
    // viewport, which is a child widget.
    control->render(&image, {}, {},
                    surface ? QWidget::DrawWindowBackground | QWidget::DrawChildren
                            : QWidget::DrawChildren);
    // Sums the differences of the three channels: on a white surface black scores 765 and a
    // half-covered grey of 128 scores 381, so the fully covered pixel wins over the antialiased
    // edges.
    const auto strength = [&](const QColor &c) {
        if (!surface)
            return c.alpha();
        return qAbs(c.red() - surface->red()) + qAbs(c.green() - surface->green()) +
               qAbs(c.blue() - surface->blue());
    };
    // The starting colour has strength 0, so a control that draws no text gives back its surface,
    // or transparent.
    QColor strongest = surface.value_or(Qt::transparent);
    const QRect area = textArea(control);
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (const QColor c = image.pixelColor(x, y); strength(c) > strength(strongest))
                strongest = c;
    return strongest;
}

} // namespace

class TestFrame : public QObject
{
    Q_OBJECT

    FormDriver driver;
    // These refer to the driver's pointers, not to the objects behind them, so they follow
    // whatever run and form the driver currently holds.
    const std::unique_ptr<phystest::TestRun> &run = driver.run;
    const std::unique_ptr<TForm1> &form = driver.form;

    static QString focusName() { return FormDriver::focusName(); }
    // Takes a point in widget coordinates, while the image is in device pixels: at a ratio of 2,
    // (200, 363) reads (400, 726).
    QColor pixel(const QImage &shot, QPoint at) const
    {
        return shot.pixelColor(at * shot.devicePixelRatio());
    }

private slots:
    void init() { QVERIFY(driver.start()); }
    // Stopping comes first, so any top-level widget still listed, hidden ones included, was left
    // behind by the test.
    void cleanup()
    {
        driver.stop();
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void window()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Тест"));
        QCOMPARE(form->size(), QSize(755, 492));
        // Equal limits are what make the window impossible to resize.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(
            !(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!form->windowIcon().isNull());
        // QFontInfo reports the font actually in use, so this fails when the system substitutes
        // another family for the one requested.
        QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("Liberation Sans"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QRect frame = form->frameGeometry();
        // Integer division rounds down: a frame 755 wide on a screen 1024 wide stands at 269 / 2 =
        // 134. The frame is measured, not the client area, so any window decoration counts.
        QCOMPARE(frame.left() - screen.left(), (screen.width() - frame.width()) / 2);
        QCOMPARE(frame.top() - screen.top(), (screen.height() - frame.height()) / 2);
    }

    void controls()
    {
        QList<QWidget *> created;
        // children() gives direct children only, so the panel's own are gathered separately. They
        // go last because the table lists them last; new rows have to keep that order.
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
            // Compares the text of the class name, which comes from the most derived class that
            // has its own meta-object.
            QCOMPARE(control->metaObject()->className(), row.kind);
            QCOMPARE(control->parentWidget()->objectName(), QLatin1StringView(row.parent));
            QCOMPARE(control->x(), row.bounds.left());
            // Label3 is the row with a top of -1; captions() checks its position against Label2.
            if (row.bounds.top() >= 0)
                QCOMPARE(control->y(), row.bounds.top());
            if (!row.bounds.size().isEmpty())
                QCOMPARE(control->size(), row.bounds.size());
            // Asks whether the control would show once the form does, so the answer does not
            // depend on the form itself being visible.
            QCOMPARE(control->isVisibleTo(form.get()), row.shown);
            QCOMPARE(control->font().pixelSize(), row.fontHeight);
            QCOMPARE(control->font().bold(), row.bold);
            QCOMPARE(control->cursor().shape() == Qt::PointingHandCursor, row.hand);
            // An empty caption is still compared and demands that there is no text; only null
            // skips the check.
            if (row.caption)
                QCOMPARE(captionOf(control), QString::fromUtf8(row.caption));
        }
    }

    void colours()
    {
        const QImage shot = form->grab().toImage();
        for (const Layout &row : layout) {
            auto *control = form->findChild<QWidget *>(QLatin1StringView(row.name));
            std::optional<QColor> surface;
            // The sampled spot must not be covered by another control. For the options it is (636,
            // 12) in their own coordinates, x = 72 + 636 = 708 in the form, clear of the panel
            // that ends at 536.
            if (row.background) {
                // Inside the frame, by the far corner, where no text reaches.
                const QPoint bare =
                    control->mapTo(form.get(), control->rect().bottomRight() - QPoint(4, 4));
                surface = colorValue(*row.background);
                QVERIFY2(pixel(shot, bare) == *surface,
                         qPrintable(QStringLiteral("%1: surface in %2, not %3")
                                        .arg(row.name, pixel(shot, bare).name(), surface->name())));
            }
            // A push button's face is the style's; its text is the farthest from it.
            if (!surface && qobject_cast<QAbstractButton *>(control))
                surface = control->palette().color(QPalette::Button);
            // An empty caption draws no text.
            if (row.text && !captionOf(control).isEmpty()) {
                // The control is rendered alone rather than read from the grab, which lets hidden
                // buttons and labels be checked as well as those partly under the panel.
                const QColor ink = inkOf(control, surface);
                const QColor expected = colorValue(*row.text);
                // Thin strokes may not cover any pixel completely, hence the tolerance of 8 per
                // channel. The alpha limit is the same allowance, 255 - 8 = 247, and matters for
                // text taken without a surface.
                const bool near = qAbs(ink.red() - expected.red()) <= 8 &&
                                  qAbs(ink.green() - expected.green()) <= 8 &&
                                  qAbs(ink.blue() - expected.blue()) <= 8 && ink.alpha() >= 247;
                QVERIFY2(near, qPrintable(QStringLiteral("%1: text in %2, not %3")
                                              .arg(row.name, ink.name(QColor::HexArgb),
                                                   expected.name(QColor::HexArgb))));
            }
        }
    }

    // What the table leaves to the question on show, and the result's wrapping.
    void captions()
    {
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
        // Each list is one full round that ends where the focus began. With nothing selected the
        // options are passed over; with one selected, that option alone joins the round.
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
            // The option's number is the last character of its name, so "RadioButton3" selects 3.
            // Selecting must also move the focus there, since the round is counted from it.
            driver.selectOption(selected.back().digitValue());
            QCOMPARE(focusName(), selected);
        }
        // As many steps as there are names brings the focus back to the start, which is where the
        // backward pass has to begin.
        QStringList visited;
        for (qsizetype i = 0; i < order.size(); ++i) {
            driver.key(Qt::Key_Tab);
            visited << focusName();
        }
        QCOMPARE(visited, order);
        // Turns the forward list into the backward one. Reversed, it opens with the control that
        // already has the focus, so that name moves to the end: Button21, Memo1, ..., Button11,
        // Button1 becomes Button11, Edit3, ..., Button21, Button1.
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
        // The picture sits at (0, 0) in the form, so the same coordinates name the same spot in
        // both images.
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
        // Enough differing pixels prove that text was drawn; a majority of equal ones proves that
        // the label does not fill its rectangle and hide the picture.
        QVERIFY2(inked > 100 && bare > inked,
                 qPrintable(QStringLiteral("%1 %2").arg(inked).arg(bare)));
        // The panel covers x 168 to 536 and y 168 to 368. (200, 363) is also inside Button1 and
        // (178, 280) inside RadioButton4, so the panel's colour there shows it on top. (163, 375)
        // is on the button but outside the panel.
        const QColor panel = colorValue(clHotLight);
        // The panel lies above the next button's top right and the middle of the options.
        QCOMPARE(pixel(shot, {200, 363}), panel);
        QCOMPARE(pixel(shot, {178, 280}), panel);
        QVERIFY(pixel(shot, {163, 375}) != panel);
        // Right of the panel the option shows through: (600, 200) less its origin (72, 192) is
        // (528, 8) in its own image.
        QCOMPARE(pixel(shot, {600, 200}), pixel(form->RadioButton2->grab().toImage(), {528, 8}));
        // Nothing of the window's own colour shows anywhere.
        QCOMPARE(form->palette().color(QPalette::Window), colorValue(clInfoBk));
        QCOMPARE(pixel(shot, {0, 0}), pixel(picture, {0, 0}));
        // The last pixel of the 755 x 492 window; together with the first it shows the picture
        // reaching opposite corners.
        QVERIFY(pixel(shot, {754, 491}) != colorValue(clInfoBk));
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
        // The number stops at the last question: 0 answers give 1, 4 give 5, and 10 still give 10
        // while the result is on show.
        QCOMPARE(run->currentQuestion(), qMin(answered + 1, 10));
        // Queued before exec() so that the closing happens inside the running event loop; a quit
        // requested before the loop starts has no effect. The test gets past exec() only if
        // closing the form ends the application.
        QTimer::singleShot(0, form.get(), [&] {
            if (byCloseBox) {
                // Sent to the window handle rather than to the widget, so it passes through the
                // QWindow as a close from the window system does.
                QCloseEvent close;
                QApplication::sendEvent(form->windowHandle(), &close);
            } else {
                driver.click(form->Button21);
            }
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!form->isVisible());
    }

    // Escape must neither close the form nor act as the next button, so both the visibility and
    // the question number are checked.
    void escapePressesNothing()
    {
        driver.key(Qt::Key_Escape);
        QVERIFY(form->isVisible());
        QCOMPARE(run->currentQuestion(), 1);
    }
};

PHYSTEST_MAIN(TestFrame)
#include "tst_frame.moc"
