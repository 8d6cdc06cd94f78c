#include "accessiblecontrol.h"
#include "formdriver.h"
#include "messageboxcloser.h"
#include "questionbank.h"
#include "testmain.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QTimer>

namespace {

struct Raised
{
    QAccessible::Event type;
    QObject *object;
    QString announced; // what a reader is to speak wherever its attention is
};
QList<Raised> raised;

void recordEvent(QAccessibleEvent *event)
{
    QString announced;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    if (event->type() == QAccessible::Announcement)
        announced = static_cast<QAccessibleAnnouncementEvent *>(event)->message();
#else
    // Readers speak a notification reported shown, and braille only the labels in it. In a
    // status bar they name no role before it and need it on the screen no more than its bar:
    // one that is there takes a place and a line of its own in a review of the window.
    if (QAccessibleInterface *shown = event->accessibleInterface();
        event->type() == QAccessible::ObjectShow && shown &&
        shown->role() == QAccessible::Notification &&
        shown->parent()->role() == QAccessible::StatusBar &&
        !static_cast<QWidget *>(shown->parent()->object())->isVisible()) {
        for (int i = 0; i < shown->childCount(); ++i) {
            if (shown->child(i)->role() == QAccessible::StaticText)
                announced += shown->child(i)->text(QAccessible::Name);
        }
    }
#endif
    raised << Raised{event->type(), event->object(), announced};
}

QStringList announcedTexts()
{
    QStringList texts;
    for (const Raised &r : raised) {
        if (!r.announced.isEmpty())
            texts << r.announced;
    }
    return texts;
}

QString roleName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::StaticText:
        return QStringLiteral("text");
    case QAccessible::Heading:
        return QStringLiteral("heading");
    case QAccessible::Graphic:
        return QStringLiteral("picture");
    case QAccessible::RadioButton:
        return QStringLiteral("option");
    case QAccessible::Button:
        return QStringLiteral("button");
    case QAccessible::EditableText:
        return QStringLiteral("edit");
    case QAccessible::Grouping:
        return QStringLiteral("group");
    default:
        return QString::number(role, 16);
    }
}

// What a screen reader can reach: the shown objects below the window, depth first, as
// "role: name" with the rectangle checked on the way.
QStringList readable(QAccessibleInterface *node)
{
    QStringList seen;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        // What carries announcements is no part of what is on show.
        if (child->state().invisible || child->role() == QAccessible::Notification)
            continue;
        const QWidget *widget = qobject_cast<QWidget *>(child->object());
        if ((child->role() == QAccessible::StaticText || child->role() == QAccessible::Heading) &&
            child->rect() != QRect(widget->mapToGlobal(QPoint()), widget->size()))
            seen << QStringLiteral("wrong rectangle: ") + widget->objectName();
        const QString name = child->text(QAccessible::Name);
        if (child->role() != QAccessible::Client || !name.isEmpty())
            seen << roleName(child->role()) + QStringLiteral(": ") + name;
        seen << readable(child);
    }
    return seen;
}

// Takes the labels' rows, plain texts and headings, out of what a reader gets; returns their
// names.
QStringList takeLabels(QStringList &rows)
{
    static const QRegularExpression label(QStringLiteral("^(text|heading): "));
    QStringList names;
    for (const QString &row : rows) {
        if (row.contains(label))
            names << QString(row).remove(label);
    }
    rows.removeIf([](const QString &row) { return row.contains(label); });
    return names;
}

// Every label the window shows, by its caption as a person reads it.
QStringList shownLabels(const QWidget *window)
{
    QStringList captions;
    for (const TLabel *label : window->findChildren<TLabel *>())
        if (label->isVisible())
            captions << label->displayedCaption();
    return captions;
}

// What a reader gets of each part besides its labels, which are checked against the window's.
const QStringList frameTop{"picture: "};

// Question k on show, with what lies beside it.
QStringList questionArea(int number)
{
    QStringList shown;
    for (const std::string &option : phystest::questionAt(number).options)
        shown << QStringLiteral("option: ") + QString::fromStdString(option);
    // The memo is named by the question it holds.
    return shown + QStringList{"button: Далее  >>", "button: Выход",
                               QStringLiteral("edit: Вопрос %1 из 10").arg(number)};
}

const QStringList resultView{"button: Выход"};

const QStringList panel{"group: Регистрационная форма", "edit: Фамилия", "edit: Имя",
                        "edit: Отчество", "button: ОК"};

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

    FormDriver driver;
    const std::unique_ptr<TForm1> &form = driver.form;

    QStringList readableWindow() const
    {
        return readable(QAccessible::queryAccessibleInterface(form.get()));
    }

private slots:
    void initTestCase()
    {
        QAccessible::installUpdateHandler(recordEvent);
        // What a screen reader connecting does; the offscreen platform has none.
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
        QVERIFY(QAccessible::isActive());
    }
    void init()
    {
        QVERIFY(driver.start());
        raised.clear();
    }
    void cleanup()
    {
        driver.stop();
        raised.clear();
    }

    void whatAReaderGets_data()
    {
        QTest::addColumn<int>("answered");
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("at start") << 0 << false << frameTop + questionArea(1) + panel;
        QTest::newRow("mid-test, registered") << 4 << true << frameTop + questionArea(5);
        QTest::newRow("result, registered") << 10 << true << frameTop + resultView;
        QTest::newRow("result over the open panel") << 10 << false << frameTop + resultView + panel;
    }
    void whatAReaderGets()
    {
        QFETCH(int, answered);
        QFETCH(bool, registered);
        QFETCH(QStringList, expected);
        MessageBoxCloser closer;
        if (registered) {
            form->Edit1->setText(QStringLiteral("A"));
            form->Edit2->setText(QStringLiteral("B"));
            form->Edit3->setText(QStringLiteral("C"));
            driver.click(form->Button11);
        }
        for (int k = 0; k < answered; ++k)
            driver.pressNext();
        QStringList read = readableWindow();
        // Each label on show, and no other, is read by the caption it shows; the order is the
        // reading order's, checked by itself.
        QStringList labels = takeLabels(read), shown = shownLabels(form.get());
        labels.sort();
        shown.sort();
        QCOMPARE(labels, shown);
        read.sort();
        expected.sort();
        QCOMPARE(read, expected);
        auto *memo = QAccessible::queryAccessibleInterface(form->Memo1);
        if (answered < 10)
            QCOMPARE(memo->textInterface()->text(0, memo->textInterface()->characterCount()),
                     stemOf(answered + 1));
    }

    // What a reader reads on through from the window: its texts on show from the top, and
    // nothing of those hidden.
    void readsOnInOrder_data()
    {
        QTest::addColumn<int>("answered");
        QTest::addColumn<QStringList>("expected");
        const QString title = QStringLiteral("Тест по ФИЗИКЕ"),
                      footer = QStringLiteral("QUELMA EDUCATION");
        for (int answered : {0, 4}) {
            QStringList question{title, stemOf(answered + 1)};
            for (const std::string &option : phystest::questionAt(answered + 1).options)
                question << QString::fromStdString(option);
            QTest::addRow("question %d", answered + 1)
                << answered << question + QStringList{footer};
        }
        QTest::newRow("result") << 10
                                << QStringList{title,
                                               "Результат тестирования -   ",
                                               "Из 10 предложенных вопросов вы ответили на",
                                               "0",
                                               "Ваша оценка - ",
                                               "2",
                                               footer};
    }
    void readsOnInOrder()
    {
        QFETCH(int, answered);
        QFETCH(QStringList, expected);
        // The order through the window's texts, each once.
        const auto inReading = [this] {
            QList<QWidget *> texts;
            for (QWidget *text = nextInReading(form.get()); text && !texts.contains(text);
                 text = nextInReading(text))
                texts << text;
            return texts;
        };
        const QList<QWidget *> atStart = inReading();
        MessageBoxCloser closer;
        for (int k = 0; k < answered; ++k)
            driver.pressNext();
        // It stays what readers learnt at first, whatever is shown since.
        QCOMPARE(inReading(), atStart);
        QStringList read;
        for (QWidget *text : atStart) {
            QAccessibleTextInterface *shown =
                QAccessible::queryAccessibleInterface(text)->textInterface();
            if (const QString what = shown->text(0, shown->characterCount()); !what.isEmpty())
                read << what;
            else
                QVERIFY2(!text->isVisible(), qPrintable(text->objectName()));
        }
        // Nothing hidden among what is read.
        QCOMPARE(read, expected);
    }

    void announcingEachStep()
    {
        // Question 1 comes up with the window: it is announced once the window is active, and
        // is no description of the window, which a reader would read each time it came back.
        QTRY_COMPARE(announcedTexts(),
                     QStringList{QStringLiteral("Вопрос 1 из 10. ") +
                                 stemOf(1).replace(QStringLiteral(" \n"), QStringLiteral(" "))});
        QVERIFY(form->accessibleDescription().isEmpty());
        raised.clear();
        MessageBoxCloser closer;
        driver.pressNext();
        QCOMPARE(closer.seen.size(), 1);
        // Heard once: coming back to the window after the box doesn't announce question 1 again.
        QCOMPARE(announcedTexts(), QStringList{QStringLiteral("Вопрос 2 из 10. ") + stemOf(2)});

        // The box is an alert whose text is its label's alone, and once it is gone the hidden
        // next button never gets the focus back.
        const auto alert = std::find_if(raised.begin(), raised.end(), [](const Raised &r) {
            return r.type == QAccessible::Alert;
        });
        QVERIFY(alert != raised.end());
        QVERIFY(std::none_of(alert, raised.end(), [this](const Raised &r) {
            return r.type == QAccessible::Focus && r.object == form->Button1;
        }));
        QCOMPARE(FormDriver::focusName(), QStringLiteral("(none)"));

        for (int k = 2; k <= 10; ++k)
            driver.pressNext();
        QCOMPARE(announcedTexts().size(), 10);
        QCOMPARE(announcedTexts().last(),
                 QStringLiteral("Результат тестирования -. Из 10 предложенных вопросов вы "
                                "ответили на 0. Ваша оценка - 2"));
    }

    // When a control gives the focus up for none, readers are told that the window has it, after
    // Qt's own word about the control, and the window reads as focused.
    void focusLeftToTheWindow()
    {
        const auto lastFocus = [] {
            const auto found = std::find_if(raised.rbegin(), raised.rend(), [](const Raised &r) {
                return r.type == QAccessible::Focus;
            });
            return found == raised.rend() ? nullptr : found->object;
        };
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form.get());
        QVERIFY(!window->state().focused);
        form->Edit1->setText(QStringLiteral("A"));
        form->Edit2->setText(QStringLiteral("B"));
        form->Edit3->setText(QStringLiteral("C"));
        driver.click(form->Button11);
        QVERIFY(!form->Panel1->isVisible());
        QCOMPARE(lastFocus(), form.get());
        QVERIFY(window->state().focused);

        driver.key(Qt::Key_Tab);
        QCOMPARE(lastFocus(), form->Button1);
        QVERIFY(!window->state().focused);
        form->RadioButton4->setChecked(true); // the right answer: no box
        driver.key(Qt::Key_Return);
        QCOMPARE(form->Memo1->accessibleName(), QStringLiteral("Вопрос 2 из 10"));
        QCOMPARE(lastFocus(), form.get());
        QVERIFY(window->state().focused);
    }

    // Readers move their attention to the result's heading as it changes only from the window:
    // the focus leaves the tenth's button for it before, with the box between or not.
    void resultComesUpAfterTheFocus_data()
    {
        QTest::addColumn<bool>("right");
        QTest::newRow("right tenth") << true;
        QTest::newRow("wrong tenth") << false;
    }
    void resultComesUpAfterTheFocus()
    {
        QFETCH(bool, right);
        MessageBoxCloser closer;
        for (int k = 1; k < 10; ++k)
            driver.pressNext();
        driver.key(Qt::Key_Tab);
        QCOMPARE(FormDriver::focusName(), QStringLiteral("Button10"));
        if (right)
            form->radioButtons()[phystest::questionAt(10).correctOption - 1]->setChecked(true);
        raised.clear();
        driver.key(Qt::Key_Return);
        QCOMPARE(closer.seen.size(), right ? 9 : 10);
        const auto heading = std::find_if(raised.begin(), raised.end(), [this](const Raised &r) {
            return r.object == form->Label11 && r.type == QAccessible::NameChanged;
        });
        QVERIFY(heading != raised.end());
        const auto focus =
            std::find_if(std::make_reverse_iterator(heading), raised.rend(),
                         [](const Raised &r) { return r.type == QAccessible::Focus; });
        QVERIFY(focus != raised.rend());
        QCOMPARE(focus->object, form.get());
    }

    // No control claims a popup, a state or a selection it lacks: readers say each one.
    void claimsOnlyWhatItHas()
    {
        form->Edit1->setText(QStringLiteral("Ivanov"));
        form->Edit1->selectAll();
        QList<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(form.get())};
        while (!pending.isEmpty()) {
            QAccessibleInterface *node = pending.takeLast();
            const QAccessible::State state = node->state();
            const QByteArray name = node->object()->objectName().toUtf8();
            QVERIFY2(!state.hasPopup && !state.expandable && !state.selectable && !state.selected,
                     name);
            for (int i = 0; i < node->childCount(); ++i)
                pending << node->child(i);
        }
        const QAccessible::State field =
            QAccessible::queryAccessibleInterface(form->Edit1)->state();
        QVERIFY(field.selectableText && field.editable);
    }

    void theBoxReadsAsAnAlert()
    {
        MessageBoxCloser closer;
        QString role, name, description, caption;
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            if (QWidget *box = QApplication::activeModalWidget(); box && role.isEmpty()) {
                QAccessibleInterface *read = QAccessible::queryAccessibleInterface(box);
                role = QString::number(read->role());
                name = read->text(QAccessible::Name);
                description = read->text(QAccessible::Description);
                caption = box->windowTitle();
            }
        });
        probe.start(5);
        driver.pressNext();
        QCOMPARE(role, QString::number(QAccessible::AlertMessage));
        // Readers braille a box by its name, and speak its label once when the name holds it.
        QVERIFY(!caption.isEmpty());
        QCOMPARE(name, caption + QStringLiteral(". ") +
                           QString::fromStdString(phystest::questionAt(1).wrongAnswerMessage));
        QCOMPARE(description, QString());
    }

    void keyboardOnly()
    {
        MessageBoxCloser closer;
        // Register: from the first next button through the exit button and the memo.
        for (int i = 0; i < 3; ++i)
            driver.key(Qt::Key_Tab);
        QCOMPARE(FormDriver::focusName(), QStringLiteral("Edit1"));
        for (const char *name : {"Ivanov", "Ivan", "Ivanovich"}) {
            QTest::keyClicks(QApplication::focusWidget(), QLatin1StringView(name));
            driver.key(Qt::Key_Tab);
        }
        QCOMPARE(FormDriver::focusName(), QStringLiteral("Button11"));
        driver.key(Qt::Key_Space);
        QVERIFY(!form->Panel1->isVisible());

        // Answer: Tab to the next button, up the options with the arrows, Tab back, Enter.
        const int chosen[] = {4, 2, 1, 5, 2, 3, 2, 1, 2, 2}; // right but for 3 and 6
        for (int k = 1; k <= 10; ++k) {
            driver.key(Qt::Key_Tab);
            QCOMPARE(FormDriver::focusName(), QStringLiteral("Button%1").arg(k));
            for (int i = 5; i >= chosen[k - 1]; --i)
                driver.key(Qt::Key_Up);
            QCOMPARE(FormDriver::focusName(), QStringLiteral("RadioButton%1").arg(chosen[k - 1]));
            QVERIFY(driver.form->radioButtons()[chosen[k - 1] - 1]->isChecked());
            driver.key(Qt::Key_Tab);
            QCOMPARE(FormDriver::focusName(), QStringLiteral("Button%1").arg(k));
            driver.key(Qt::Key_Return);
        }
        QCOMPARE(closer.seen.size(), 2);
        QCOMPARE(form->Label3->caption(), QStringLiteral("8"));
        QCOMPARE(form->Label11->caption(),
                 QStringLiteral("Результат тестирования - Ivanov Ivan Ivanovich"));

        // Exit: the one tab stop left.
        QTimer::singleShot(0, form.get(), [this] {
            driver.key(Qt::Key_Tab);
            driver.key(Qt::Key_Space);
        });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(FormDriver::focusName(), QStringLiteral("(none)"));
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    void optionsFormOneSet()
    {
        // Readers say an option's place from these ("1 of 5").
        QStringList places;
        for (QWidget *option : {form->RadioButton1, form->RadioButton2, form->RadioButton3,
                                form->RadioButton4, form->RadioButton5}) {
            auto *attributes = QAccessible::queryAccessibleInterface(option)->attributesInterface();
            QVERIFY(attributes);
            const auto values = attributes->attributeValue(QAccessible::Attribute::Custom)
                                    .value<QHash<QString, QString>>();
            places << values.value(QStringLiteral("posinset")) + u'/' +
                          values.value(QStringLiteral("setsize"));
        }
        QCOMPARE(places, (QStringList{"1/5", "2/5", "3/5", "4/5", "5/5"}));
    }

    void headingOfTheFirstLevel()
    {
        auto *attributes =
            QAccessible::queryAccessibleInterface(form->Label11)->attributesInterface();
        QVERIFY(attributes);
        QVERIFY(attributes->attributeKeys() == QList{QAccessible::Attribute::Level});
        QCOMPARE(attributes->attributeValue(QAccessible::Attribute::Level), QVariant(1));
    }

    // Qt names the relation of the other object to this one: the text read next flows from the
    // stem, and nothing is given as flowing to it.
    void readingOrderGivenAsFlowsFrom()
    {
        QObject *next = nextInReading(form->Memo1);
        QVERIFY(next);
        const auto related = QAccessible::queryAccessibleInterface(form->Memo1)
                                 ->relations(QAccessible::FlowsFrom | QAccessible::FlowsTo);
        QCOMPARE(related.size(), 1);
        QVERIFY(related.first().second == QAccessible::Relation(QAccessible::FlowsFrom));
        QCOMPARE(related.first().first->object(), next);
    }
#endif

    void arrowsFromTheNextButton()
    {
        driver.key(Qt::Key_Down);
        QCOMPARE(FormDriver::focusName(), QStringLiteral("Button21"));
        driver.key(Qt::Key_Left);
        driver.key(Qt::Key_Left);
        QCOMPARE(FormDriver::focusName(), QStringLiteral("RadioButton5"));
        QVERIFY(form->RadioButton5->isChecked());
        driver.key(Qt::Key_Right);
        QCOMPARE(FormDriver::focusName(), QStringLiteral("Button1"));
        QVERIFY(form->RadioButton5->isChecked());
        // A focused push button and option button show it.
        const QImage unfocused = form->RadioButton5->grab().toImage();
        form->RadioButton5->setFocus();
        QVERIFY(form->RadioButton5->grab().toImage() != unfocused);
    }
};

PHYSTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
