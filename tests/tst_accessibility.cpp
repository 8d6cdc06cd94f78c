#include "formdriver.h"
#include "messageboxcloser.h"
#include "questionbank.h"
#include "testmain.h"

#include <QAccessible>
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
};
QList<Raised> raised;

void recordEvent(QAccessibleEvent *event)
{
    raised << Raised{event->type(), event->object()};
}

QString roleName(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::StaticText:
        return QStringLiteral("text");
    case QAccessible::Graphic:
        return QStringLiteral("picture");
    case QAccessible::RadioButton:
        return QStringLiteral("option");
    case QAccessible::Button:
        return QStringLiteral("button");
    case QAccessible::EditableText:
        return QStringLiteral("edit");
    default:
        return QString::number(role, 16);
    }
}

// What a screen reader can reach: the shown objects below the window, depth first in the
// order of the window's controls, as "role: name" with the rectangle checked on the way.
QStringList readable(QAccessibleInterface *node)
{
    QStringList seen;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface *child = node->child(i);
        if (child->state().invisible)
            continue;
        const QWidget *widget = qobject_cast<QWidget *>(child->object());
        if (child->role() == QAccessible::StaticText &&
            child->rect() != QRect(widget->mapToGlobal(QPoint()), widget->size()))
            seen << QStringLiteral("wrong rectangle: ") + widget->objectName();
        const QString name = child->text(QAccessible::Name);
        if (child->role() != QAccessible::Client || !name.isEmpty())
            seen << roleName(child->role()) + QStringLiteral(": ") + name;
        seen << readable(child);
    }
    return seen;
}

QStringList optionsOf(int number)
{
    QStringList shown;
    for (const std::string &option : phystest::questionAt(number).options)
        shown << QStringLiteral("option: ") + QString::fromStdString(option);
    return shown;
}

const QStringList frameTop{"picture: ", "text: Тест по ФИЗИКЕ", "text: QUELMA EDUCATION"};
const QStringList panel{"text: Регистрационная форма",
                        "text: Фамилия",
                        "text: Имя",
                        "text: Отчество",
                        "edit: Фамилия",
                        "edit: Имя",
                        "edit: Отчество",
                        "button: ОК"};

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
        QTest::newRow("at start") << 0 << false
                                  << frameTop + optionsOf(1) +
                                         QStringList{"button: Далее  >>", "button: Выход",
                                                     "edit: "} +
                                         panel;
        QTest::newRow("mid-test, registered")
            << 4 << true
            << frameTop + optionsOf(5) +
                   QStringList{"button: Далее  >>", "button: Выход", "edit: "};
        QTest::newRow("result, registered")
            << 10 << true
            << frameTop + QStringList{"text: Из 10 предложенных вопросов вы ответили на",
                                      "text: Ваша оценка - ",
                                      "text: 0",
                                      "text: 2",
                                      "text: Результат тестирования - A B C",
                                      "button: Выход"};
        QTest::newRow("result over the open panel")
            << 10 << false
            << frameTop +
                   QStringList{"text: Из 10 предложенных вопросов вы ответили на",
                               "text: Ваша оценка - ",
                               "text: 0",
                               "text: 2",
                               "text: Результат тестирования -   ",
                               "button: Выход"} +
                   panel;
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
        QCOMPARE(readableWindow(), expected);
        auto *memo = QAccessible::queryAccessibleInterface(form->Memo1);
        if (answered < 10)
            QCOMPARE(memo->textInterface()->text(0, memo->textInterface()->characterCount()),
                     stemOf(answered + 1));
    }

    void eventsOnANewQuestionAndTheResult()
    {
        MessageBoxCloser closer;
        driver.pressNext();
        const auto descriptionChanges = [this] {
            return std::count_if(raised.begin(), raised.end(), [this](const Raised &r) {
                return r.type == QAccessible::DescriptionChanged && r.object == form.get();
            });
        };
        QCOMPARE(descriptionChanges(), 1);
        QCOMPARE(form->accessibleDescription(), stemOf(2));
        // The box is announced as an alert.
        QVERIFY(std::any_of(raised.begin(), raised.end(),
                            [](const Raised &r) { return r.type == QAccessible::Alert; }));

        for (int k = 2; k <= 10; ++k)
            driver.pressNext();
        QCOMPARE(form->accessibleDescription(),
                 QStringLiteral("Результат тестирования -    Из 10 предложенных вопросов вы "
                                "ответили на 0 Ваша оценка -  2"));
        for (const QObject *label : {form->Label11, form->Label3, form->Label6}) {
            QVERIFY(std::any_of(raised.begin(), raised.end(), [&](const Raised &r) {
                return r.object == label && r.type == QAccessible::NameChanged;
            }));
            QVERIFY(std::any_of(raised.begin(), raised.end(), [&](const Raised &r) {
                return r.object == label && r.type == QAccessible::ObjectShow;
            }));
        }
        QVERIFY(std::any_of(raised.begin(), raised.end(), [&](const Raised &r) {
            return r.object == form->Memo1 && r.type == QAccessible::ObjectHide;
        }));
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
            QVERIFY(driver.options()[chosen[k - 1] - 1]->isChecked());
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
