/*
 * Checks the toolkit's controls, forms and message boxes with Qt Test, largely by showing real
 * windows and sending them mouse and key events. Rows built in a slot ending in _data reach the
 * slot of the matching name through QFETCH. Tests that depend on keyboard focus wait for their
 * window to become active first, because focus is only reported for an active window. Drawing is
 * checked by comparing images, either with a reference painted here or with a second rendering by
 * the widgets themselves.
 */
#include "application.h"
#include "button.h"
#include "edit.h"
#include "emptyclipboard.h"
#include "form.h"
#include "label.h"
#include "memo.h"
#include "messageboxcloser.h"
#include "panel.h"
#include "radiobutton.h"
#include "screenfont.h"
#include "showmessage.h"
#include "testmain.h"

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGlyphRun>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRawFont>
#include <QScreen>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <memory>
#include <stdexcept>

using Dismiss = MessageBoxCloser::Dismiss;

namespace {

// A form of the program's kind with a handler that the tests make throw or count.
class SmallForm : public TForm
{
public:
    // Creation order sets the tab order: first takes the initial focus when the form is shown, and
    // second is the next stop. The focus tests rely on both.
    SmallForm()
    {
        setDialogFrame({300, 200});
        first = new TButton(this);
        first->setGeometry(10, 10, 80, 25);
        second = new TButton(this);
        second->setGeometry(10, 50, 80, 25);
        onClick(first, this, &SmallForm::firstClick);
    }

    void firstClick(TObject *)
    {
        // Counted before the throw, so a click whose handler fails still adds one.
        ++clicks;
        if (throwing)
            throw std::runtime_error("handler failed");
    }

    TButton *first;
    TButton *second;
    int clicks = 0;
    // Read at each click, so a test can switch it between two clicks on the same form.
    bool throwing = false;
};

// Sends the click to the native window, so that it takes Qt's route from a window event to the
// widget under the point. The window must have been shown before, as windowHandle() is null until
// a native window exists. For a button at (10, 10) of 80 by 25 the centre is (39, 12), which maps
// to (49, 22) in the form.
void click(QWidget *control)
{
    QWidget *window = control->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      control->mapTo(window, control->rect().center()));
}

// A caption as Qt draws it whole, in the label's font and colour, cut to the area given.
QImage drawnWhole(const TLabel &label, const QString &caption, const QSize &area)
{
    QImage image(area, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Both helpers start from the same white, since their
    // results are compared pixel by pixel.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(label.font());
    painter.setPen(colorValue(clWindowText));
    // The rectangle is 16777216 pixels wide, more than the captions drawn here need, so it is the
    // image's edge that cuts the text.
    painter.drawText(QRect(0, 0, 1 << 24, area.height()),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, caption);
    return image;
}

QImage rendered(TLabel &label, const QSize &area)
{
    QImage image(area, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // Empty flags leave out the window background and the children, so only the label's own
    // painting lands on the white. The region keeps the drawing to the given area, however wide
    // the label is.
    label.render(&image, {}, QRegion(QRect({}, area)), QWidget::RenderFlags());
    return image;
}

} // namespace

// Qt Test calls the private slots as tests, apart from cleanup and the _data slots. A failing
// check returns from the test at once, so windows are kept on the stack or given a parent there,
// to be destroyed on that way out too.
class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row. Hidden windows count as well, so a form that was
    // closed but not deleted fails the test that left it.
    void cleanup() { QVERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // The expected title is the file name up to its first full stop, its first character kept and
    // the rest in lower case: /opt/games/PhysTest.exe gives PhysTest, then Phystest.
    void title_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("upper case with extension") << "TEST.EXE"
                                                   << "Test";
        QTest::newRow("mixed case") << "/opt/games/PhysTest.exe"
                                    << "Phystest";
        QTest::newRow("cut at the first full stop") << "quiz.old.exe"
                                                    << "quiz";
        QTest::newRow("no full stop") << "TESTER"
                                      << "Tester";
        QTest::newRow("first character keeps its case") << "./phystest"
                                                        << "phystest";
        QTest::newRow("Cyrillic") << "/usr/bin/ФИЗИКА.bin"
                                  << "Физика";
        // The directory has to go before the cut: cutting the whole path at its first full stop
        // would leave /home/a.
        QTest::newRow("directory with a full stop") << "/home/a.b/Quiz"
                                                    << "Quiz";
        QTest::newRow("hidden file: empty") << "/usr/bin/.hidden"
                                            << "";
        QTest::newRow("only full stops: empty") << "..."
                                                << "";
        // Each of these letters takes two UTF-16 units, and U+10428 is the small form of U+10400.
        // Keeping one unit instead of one character would split the first pair.
        QTest::newRow("beyond the BMP, the first kept") << "/usr/bin/\U00010400\U00010400.x.y"
                                                        << "\U00010400\U00010428";
    }
    void title()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        // On Windows this turns the slashes into backslashes, so one spelling of the rows serves
        // each platform.
        QCOMPARE(applicationTitle(QDir::toNativeSeparators(path)), title);
    }

    void applicationIdentity()
    {
        QCOMPARE(TApplication::title(), QStringLiteral("tst_toolkit"));
        // The face the layout was measured in where the system has it (a run of this suite
        // names it so), else the embedded stand-in.
        const QString face =
            qEnvironmentVariable("PHYSTEST_MEASURED_FACE", QStringLiteral("Liberation Sans"));
        // QFontInfo tells which face was really matched, while QFont::family() would only give
        // back the name asked for.
        QCOMPARE(QFontInfo(screenFont(QStringLiteral("MS Sans Serif"), -11)).family(), face);
    }

    // The second column is the text whose size the label must take: mnemonic marks removed, and
    // one blank for an empty caption, which thus keeps the height of a line.
    void labelSizesToCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Фамилия"
                               << "Фамилия";
        QTest::newRow("empty measures one blank") << ""
                                                  << " ";
        QTest::newRow("trailing blank counts") << "Ваша оценка - "
                                               << "Ваша оценка - ";
        QTest::newRow("ampersand marks the next character") << "A&BC"
                                                            << "ABC";
        QTest::newRow("double ampersand shows one") << "R&&D"
                                                    << "R&D";
    }
    void labelSizesToCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QWidget parent;
        TLabel label(&parent);
        label.setFont(screenFont(QStringLiteral("MS Sans Serif"), -19));
        label.move(30, 40);
        // The longer caption goes first so that the label has to shrink; a label that could only
        // grow would fail here.
        label.setCaption(QStringLiteral("a much longer caption than any of the rows"));
        label.setCaption(caption);
        const QFontMetrics metrics(label.font());
        QCOMPARE(label.pos(), QPoint(30, 40));
        // The advance reaches to where a next character would start, so it includes trailing
        // blanks.
        QCOMPARE(label.width(), metrics.horizontalAdvance(shown));
        QCOMPARE(label.height(), metrics.boundingRect(QRect(), 0, shown).height());
    }

    // The embedded face has Latin and Cyrillic only; names in other scripts take their glyphs
    // from the system's fonts.
    void captionsInOtherScriptsFallBack_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("Chinese") << QStringLiteral("王小明");
        QTest::newRow("Arabic") << QStringLiteral("محمد");
        QTest::newRow("Devanagari") << QStringLiteral("राम");
    }
    void captionsInOtherScriptsFallBack()
    {
        QFETCH(QString, caption);
        QWidget parent;
        TLabel label(&parent);
        label.setFont(screenFont(QStringLiteral("MS Sans Serif"), -19));
        label.setCaption(caption);
        // The same text is laid out apart from the label, because a QTextLayout can tell which
        // font supplied each run of glyphs. It has runs only once a line has been created between
        // beginLayout and endLayout.
        QTextLayout layout(caption, label.font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList faces;
        for (const QGlyphRun &run : layout.glyphRuns()) {
            faces << run.rawFont().familyName();
            // Glyph 0 is the face's box for a character it lacks.
            QVERIFY2(!run.glyphIndexes().contains(0u), qPrintable(faces.last()));
        }
        // With no runs at all, the loop above and the next check would pass without having looked
        // at anything.
        QVERIFY(!faces.isEmpty());
        QVERIFY(!faces.contains(QStringLiteral("Liberation Sans")));
        QVERIFY(label.width() > 0);
    }

    void wrappingLabelGrowsDownwards()
    {
        QWidget parent;
        TLabel label(&parent);
        label.setFont(screenFont(QStringLiteral("MS Sans Serif"), -19));
        label.move(10, 20);
        label.setCaption(QStringLiteral("Из 10 предложенных вопросов вы ответили на"));
        // The order matters: without word wrap, setting the caption sizes the label to one line
        // and would undo an earlier resize. The width given here is the one at which setWordWrap
        // then breaks the text.
        label.resize(232, 48);
        label.setWordWrap(true);
        const int line = QFontMetrics(label.font()).lineSpacing();
        QCOMPARE(label.pos(), QPoint(10, 20));
        QVERIFY(label.width() <= 232);
        // The height of 48 from the resize does not count; the label takes that of the two lines
        // the caption needs within 232 pixels.
        QCOMPARE(label.height(), 2 * line);
    }

    // Beyond sight the caption is cut, but not inside a right-to-left run, whose end would be
    // the part shown.
    void longOneLineCaption_data()
    {
        QTest::addColumn<QString>("caption");
        const QString heading = QStringLiteral("Результат тестирования - ");
        QTest::newRow("Cyrillic") << heading + QStringLiteral("Жук ").repeated(20000);
        // The 10000 Hebrew characters follow a left-to-right heading, so the last word of the run
        // is drawn next to the heading and the first one far off to the right. Dropping the end of
        // the run would change what is visible.
        QTest::newRow("right to left across the cut")
            << heading + QStringLiteral("שלום ").repeated(2000) + QStringLiteral("end");
    }
    void longOneLineCaption()
    {
        QFETCH(QString, caption);
        QWidget parent;
        TLabel label(&parent);
        label.setFont(screenFont(QStringLiteral("MS Sans Serif"), -19));
        label.setCaption(caption);
        // Thirty characters hold the 25 of the heading and five of what follows, so each script of
        // the caption has its part in the expected height.
        const int line =
            QFontMetrics(label.font()).boundingRect(QRect(), 0, caption.left(30)).height();
        QCOMPARE(label.height(), line);
        // The cut concerns the drawing only; the caption read back is the full text.
        QCOMPARE(label.caption(), caption);
        const QSize screen(1920, line);
        QCOMPARE(rendered(label, screen), drawnWhole(label, caption, screen));
    }

    void hugeCaptionStaysOnOneLineAndDrawsQuickly()
    {
        QWidget parent;
        TLabel label(&parent);
        label.setFont(screenFont(QStringLiteral("MS Sans Serif"), -19));
        const QString start = QStringLiteral("Результат тестирования - Ж");
        // 2 MB in UTF-8: beyond 2^24 pixels, where Qt would break the line.
        const QString caption = start + QStringLiteral("Ж").repeated(1 << 20);
        // The clock covers setting the caption and painting it, but not the reference image, which
        // is drawn after the time is read.
        QElapsedTimer timer;
        timer.start();
        label.setCaption(caption);
        const QSize screen(1920, label.height());
        const QImage shown = rendered(label, screen);
        const qint64 elapsed = timer.elapsed();
        // The label must be as tall as the caption's opening on one line; a break further on would
        // make it taller.
        QCOMPARE(label.height(),
                 QFontMetrics(label.font()).boundingRect(QRect(), 0, start).height());
        // A thousand characters reach well beyond 1920 pixels in this font, so the reference need
        // not lay out the whole caption.
        QCOMPARE(shown, drawnWhole(label, caption.left(1000), screen));
        QVERIFY2(elapsed < 100, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
    }

    void memoTakesAPasteOfNothing()
    {
        QWidget parent;
        auto *memo = new TMemo(&parent);
        memo->setGeometry(0, 0, 200, 60);
        parent.show();
        QVERIFY(QTest::qWaitForWindowActive(&parent));
        memo->setFocus();
        // The clipboard takes ownership of the object, so nothing here deletes it. Both paste
        // shortcuts are then tried on it.
        QGuiApplication::clipboard()->setMimeData(new NothingOnTheClipboard);
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(memo, Qt::Key_Insert, Qt::ShiftModifier);
        // Typing afterwards shows that the two pastes neither inserted anything nor left the memo
        // unable to take input.
        QTest::keyClicks(memo, QStringLiteral("still editable"));
        QCOMPARE(memo->toPlainText(), QStringLiteral("still editable"));
        QGuiApplication::clipboard()->setText(QStringLiteral(" and pasted"));
        QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(memo->toPlainText(), QStringLiteral("still editable and pasted"));
    }

    // Qt's own texts of a text field's and the memo's standard menu follow the desktop's
    // language; run in a Russian and in an English session.
    void standardMenusInTheDesktopLanguage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("field") << QStringLiteral("field");
        QTest::newRow("memo") << QStringLiteral("memo");
    }

    void standardMenusInTheDesktopLanguage()
    {
        QFETCH(QString, kind);
        QWidget parent;
        // The caller owns the returned menu, while the control belongs to parent. Being declared
        // after parent, the menu is destroyed first, so parent cannot delete it a second time
        // through the control.
        std::unique_ptr<QMenu> menu(kind == u"field"
                                        ? (new TEdit(&parent))->createStandardContextMenu()
                                        : (new TMemo(&parent))->createStandardContextMenu());
        QStringList entries;
        for (const QAction *action : menu->actions()) {
            // An entry such as "&Paste", a tab and "Ctrl+V" is reduced to "Paste": the mnemonic
            // mark goes, and so does the shortcut after the tab.
            if (!action->isSeparator())
                entries << action->text().remove(u'&').section(u'\t', 0, 0);
        }
        // Two languages are told apart: in a session that is not Russian the English texts are
        // expected.
        const bool russian = QLocale().language() == QLocale::Russian;
        QVERIFY2(entries.contains(russian ? QStringLiteral("Вставить") : QStringLiteral("Paste")),
                 qPrintable(entries.join(u", ")));
        QVERIFY2(entries.contains(russian ? QStringLiteral("Выделить всё")
                                          : QStringLiteral("Select All")),
                 qPrintable(entries.join(u", ")));
    }

    // Each breaking character gives one blank of its own, so a carriage return with a line feed
    // gives two, and a break at the end is not trimmed.
    void lineBreakInAFieldBecomesABlank_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::newRow("line feed") << "Иванов\nИван"
                                   << "Иванов Иван";
        QTest::newRow("carriage return, line feed") << "a\r\nb"
                                                    << "a  b";
        QTest::newRow("trailing break") << "Иванов\n"
                                        << "Иванов ";
        QTest::newRow("vertical tab, form feed, next line")
            << QStringLiteral("a\vb\fc\u0085d") << "a b c d";
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << "a b c";
        QTest::newRow("a tab and other controls stay")
            << QStringLiteral("a\tb\u0001c") << QStringLiteral("a\tb\u0001c");
    }
    void lineBreakInAFieldBecomesABlank()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        QWidget parent;
        auto *edit = new TEdit(&parent);
        parent.show();
        QVERIFY(QTest::qWaitForWindowActive(&parent));
        edit->setFocus();
        // The brackets, with the cursor moved between them, show that the paste lands at the
        // cursor and leaves the text around it alone.
        QTest::keyClicks(edit, QStringLiteral("[]"));
        QTest::keyClick(edit, Qt::Key_Left);
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QLatin1Char('[') + kept + QLatin1Char(']'));
        // The cursor ends up behind the pasted text: for "Иванов Иван" that is 1 + 11 = 12.
        QCOMPARE(edit->cursorPosition(), 1 + kept.size());
        // Text set by the program does not come through the paste, yet must be converted the same
        // way. It replaces the brackets too.
        edit->setText(pasted);
        QCOMPARE(edit->text(), kept);
    }

    void graphicControlsLieBeneathWindowedOnes()
    {
        QWidget parent;
        parent.resize(200, 100);
        auto *button = new TButton(&parent);
        button->setGeometry(0, 0, 100, 30);
        // Created after the button, yet beneath it; the second label above the first.
        auto *below = new TLabel(&parent);
        below->setCaption(QStringLiteral("first label, long enough"));
        auto *above = new TLabel(&parent);
        above->setCaption(QStringLiteral("second"));
        auto *later = new TButton(&parent);
        later->setGeometry(150, 0, 40, 30);
        // childAt returns the topmost child at a point, so labels created after the button must
        // not cover it.
        QCOMPARE(parent.childAt(5, 5), button);
        // Qt keeps the children of a widget in stacking order, lowest first. Created as button,
        // below, above, later, they must end with the two labels in front of the two buttons in
        // this list, each pair in its order of creation.
        const QObjectList order = parent.children();
        QCOMPARE(order, (QObjectList{below, above, button, later}));
    }

    void hidingTheFocusedControlLeavesNoControlFocused()
    {
        SmallForm form;
        auto *panel = new TPanel(&form);
        panel->setGeometry(100, 10, 150, 100);
        auto *edit = new TEdit(panel);
        edit->setGeometry(10, 10, 100, 21);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(QApplication::focusWidget(), form.first);

        // Qt by itself passes the focus of a hidden widget on to the next one in the chain; here
        // it must go nowhere.
        form.first->hide();
        QCOMPARE(QApplication::focusWidget(), nullptr);
        // Without an active window focusWidget() is null anyway, so the check before this one
        // needs the form to be active still.
        QVERIFY(form.isActiveWindow());

        edit->setFocus();
        QCOMPARE(QApplication::focusWidget(), edit);
        // The edit is not hidden itself but goes with its panel, and must lose the focus just the
        // same.
        panel->hide();
        QCOMPARE(QApplication::focusWidget(), nullptr);
        // Tab goes on from the start of the chain to the first visible tab stop.
        QTest::keyClick(form.windowHandle(), Qt::Key_Tab);
        // The first button is still hidden and the edit lies in the hidden panel, which leaves
        // second as the stop.
        QCOMPARE(QApplication::focusWidget(), form.second);
    }

    // A raised bevel one pixel wide: highlight on the top and left edges, shadow on the bottom
    // and right ones, their corners included, and the colour within.
    void panelBevel()
    {
        TPanel panel(nullptr);
        // Within a bevel of one pixel, 6 by 5 leaves an inside of 4 by 3, small enough to spell
        // out as letters. The expected rows suppose one device pixel per unit, as grab() returns
        // device pixels.
        panel.setGeometry(0, 0, 6, 5);
        panel.setColor(clHotLight);
        const QImage shot = panel.grab().toImage();
        const QRgb light = colorValue(clBtnHighlight).rgb(), dark = colorValue(clBtnShadow).rgb(),
                   fill = colorValue(clHotLight).rgb();
        QStringList seen;
        for (int y = 0; y < shot.height(); ++y) {
            QString row;
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb c = shot.pixel(x, y);
                // A pixel of an unexpected colour becomes a question mark, so a failure shows
                // where in the picture it lies.
                row += c == light ? u'L' : c == dark ? u'D' : c == fill ? u'f' : u'?';
            }
            seen << row;
        }
        // The two corners where light and dark edges meet, top right and bottom left, belong to
        // the shadow.
        QCOMPARE(seen, (QStringList{"LLLLLD", "LffffD", "LffffD", "LffffD", "DDDDDD"}));
    }

    // What a click leaves on the screen is what the window draws afresh: the button released,
    // or what lies beneath it when its handler hides it.
    void clickLeavesTheWindowAsDrawnAfresh_data()
    {
        QTest::addColumn<bool>("hiding");
        QTest::newRow("button stays") << false;
        QTest::newRow("handler hides the button") << true;
    }

    void clickLeavesTheWindowAsDrawnAfresh()
    {
        QFETCH(bool, hiding);
        SmallForm form;
        // Showing a button that is already visible changes nothing, so one handler serves both
        // rows.
        connect(form.first, &QAbstractButton::clicked, &form,
                [&] { form.first->setHidden(hiding); });
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        click(form.first);
        // Lets the repaints that the click has scheduled run before the screen is read.
        QCoreApplication::processEvents();
        QCOMPARE(form.first->isHidden(), hiding);
        // grabWindow reads what has reached the screen, whereas grab() makes the widgets paint
        // anew, so an area left stale shows up as a difference.
        const QImage onScreen = form.screen()->grabWindow(form.winId()).toImage();
        // Images of different formats compare as unequal, so both are converted to one, which also
        // leaves alpha out.
        QCOMPARE(onScreen.convertToFormat(QImage::Format_RGB32),
                 form.grab().toImage().convertToFormat(QImage::Format_RGB32));
    }

    // Buttons alike share what the style draws for them, but one in colours of its own keeps them.
    void buttonInColoursOfItsOwn()
    {
        QWidget parent;
        auto *plain = new TButton(&parent);
        auto *coloured = new TButton(&parent);
        QPalette red = coloured->palette();
        red.setColor(QPalette::Button, Qt::red);
        coloured->setPalette(red);
        // Equal sizes and no captions leave the palette as the difference between the two.
        for (TButton *button : {plain, coloured})
            button->setGeometry(0, 0, 80, 25);
        // The plain button is drawn first, so that a shared drawing would already exist when the
        // coloured one is painted and would be seen if wrongly reused.
        const QImage drawnPlain = plain->grab().toImage();
        QVERIFY(coloured->grab().toImage() != drawnPlain);
    }

    void optionButtons()
    {
        TForm form;
        form.setDialogFrame({300, 100});
        auto *one = new TRadioButton(&form);
        one->setGeometry(0, 0, 300, 17);
        auto *two = new TRadioButton(&form);
        two->setGeometry(0, 40, 300, 17);
        auto *button = new TButton(&form);
        button->setGeometry(0, 70, 80, 25);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // No option selected: none is a tab stop, so the button gets the initial focus.
        QCOMPARE(QApplication::focusWidget(), button);

        // A click at the far right end, away from mark and text, selects.
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(290, 48));
        QVERIFY(two->isChecked());
        // A y of 8 falls within the first option, which covers 0 to 16, as 48 fell within the
        // second, which covers 40 to 56.
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(290, 8));
        QVERIFY(one->isChecked());
        QVERIFY(!two->isChecked());
        // The tab stop moves with the selection, so Tab enters the group at the chosen option.
        QVERIFY(one->focusPolicy() & Qt::TabFocus);
        QVERIFY(!(two->focusPolicy() & Qt::TabFocus));

        // Qt keeps one button of an exclusive group checked, so going back to no selection takes a
        // call of its own. The tab stop goes with it.
        one->deselect();
        QVERIFY(!one->isChecked() && !two->isChecked());
        QVERIFY(!(one->focusPolicy() & Qt::TabFocus));
        two->setChecked(true);
        one->setChecked(true);
        QVERIFY(!two->isChecked()); // still one group after deselecting
    }

    void messageBox_data()
    {
        QTest::addColumn<Dismiss>("how");
        QTest::newRow("Enter") << Dismiss::Enter;
        QTest::newRow("Esc") << Dismiss::Escape;
        QTest::newRow("Space") << Dismiss::Space;
        QTest::newRow("click on OK") << Dismiss::Click;
        QTest::newRow("close box") << Dismiss::CloseBox;
    }
    void messageBox()
    {
        QFETCH(Dismiss, how);
        SmallForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.second->setFocus();

        // Must exist before ShowMessage, which does not return until the box has been dismissed.
        MessageBoxCloser closer(how);
        QRect boxFrame;
        // Starts as true so that the check after the box fails if the callback was not run.
        bool iconShown = true;
        // Runs while ShowMessage is still waiting, so what is needed later is copied out of the
        // box here. A failing check in it leaves only the lambda, but is still recorded against
        // the test.
        closer.whileShown = [&](QWidget *box) {
            boxFrame = box->frameGeometry();
            iconShown = false;
            for (const QLabel *label : box->findChildren<QLabel *>())
                iconShown = iconShown || !label->pixmap().isNull();
            QVERIFY(box->isModal());
            QCOMPARE(box->windowModality(), Qt::ApplicationModal);
            QVERIFY(box->findChild<QPushButton *>()->isDefault());
        };
        const QString text = QStringLiteral("Сообщение");
        ShowMessage(text);

        QCOMPARE(closer.seen.size(), 1);
        QCOMPARE(closer.seen[0].caption, TApplication::title());
        QCOMPARE(closer.seen[0].text, text);
        QCOMPARE(closer.seen[0].buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(!iconShown);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Centres are whole pixels, so a box and a screen of odd and even size may differ by one.
        QVERIFY(qAbs(boxFrame.center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(boxFrame.center().y() - screen.center().y()) <= 1);
        // Back where the person was.
        QTRY_VERIFY(form.isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), form.second);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void messageBoxWrapsAtHalfTheScreen()
    {
        SmallForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        MessageBoxCloser closer;
        // Zero fails the lower bound below, should the callback not run.
        int labelWidth = 0;
        closer.whileShown = [&](QWidget *box) {
            labelWidth = box->findChild<QLabel *>()->width();
        };
        const QString text = QStringLiteral("Вы ошиблись! Правильный ответ: ").repeated(20);
        ShowMessage(text);
        // value(0) gives an empty entry when no box was seen, so the comparison fails instead of
        // reading past the end of the list.
        QCOMPARE(closer.seen.value(0).text, text);
        const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
        // On a screen 1920 wide half is 960, and the label must be 721 to 960 wide. The lower
        // bound shows that the text uses the room it has instead of wrapping early.
        QVERIFY2(labelWidth <= half && labelWidth > half * 3 / 4,
                 qPrintable(QString::number(labelWidth)));
    }

    void exceptionInAHandlerIsReportedAndTheLoopGoesOn()
    {
        SmallForm form;
        form.throwing = true;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        MessageBoxCloser closer;
        // The handler's exception leads to a box that opens and is dismissed within this call, so
        // the closer's record can be read straight after it.
        click(form.first);
        QCOMPARE(closer.seen.size(), 1);
        QCOMPARE(closer.seen[0].caption, TApplication::title());
        QCOMPARE(closer.seen[0].text, QStringLiteral("handler failed"));

        form.throwing = false;
        click(form.first);
        // Two clicks but still one box: the second click reached the handler, and nothing was
        // reported for it.
        QCOMPARE(form.clicks, 2);
        QCOMPARE(closer.seen.size(), 1);
    }

    void closingTheMainFormEndsTheLoopWithZero()
    {
        // On the heap because closing deletes it through WA_DeleteOnClose, so the pointer must not
        // be used after the loop has ended.
        auto *form = new SmallForm;
        form->setAttribute(Qt::WA_DeleteOnClose);
        QCOMPARE(TApplication::mainForm(), form);
        SmallForm other; // not the main form: closing it ends nothing
        other.show();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        // The other form closes first, and the main one 10 ms later. Had the first closing ended
        // the loop, the main form would still exist and the last check would fail.
        QTimer::singleShot(0, &other, &QWidget::close);
        QTimer::singleShot(10, form, [form] {
            // Sent to the native window, this takes the way of a close requested by the window
            // system, not that of a direct call of close().
            QCloseEvent close;
            QApplication::sendEvent(form->windowHandle(), &close);
        });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(TApplication::mainForm() == nullptr);
    }

    void dialogFrame()
    {
        SmallForm form;
        // Equal minimum and maximum sizes are what keeps the user from resizing the form.
        QCOMPARE(form.minimumSize(), QSize(300, 200));
        QCOMPARE(form.maximumSize(), QSize(300, 200));
        const Qt::WindowFlags flags = form.windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowContextHelpButtonHint)));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A minimised state set from outside the buttons must not last either. The form may return
        // to normal only when later events are handled, so the check waits.
        form.setWindowState(Qt::WindowMinimized);
        QTRY_COMPARE(form.windowState(), Qt::WindowNoState);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// here, after the class.
PHYSTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
