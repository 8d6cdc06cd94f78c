#pragma once

#include "form1.h"
#include "questionbank.h"
#include "testrun.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

// Question k's stem as the memo shows it: one line per stem line.
inline QString stemOf(int number)
{
    QStringList lines;
    for (const std::string &line : phystest::questionAt(number).stemLines)
        lines << QString::fromStdString(line);
    return lines.join(u'\n');
}

// The text a control shows, as it was given to it, whichever widget class it is.
inline QString captionOf(const QWidget *control)
{
    if (const auto *label = qobject_cast<const TLabel *>(control))
        return label->caption();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (const auto *memo = qobject_cast<const QPlainTextEdit *>(control))
        return memo->toPlainText();
    return {};
}

// Where a person clicks option k: by its left end, which the registration panel never covers.
inline QPoint optionPoint(const QWidget *option)
{
    return option->geometry().topLeft() + QPoint(20, 8);
}
// Where a person presses a next button: by its lower left part, which the panel never covers.
inline QPoint nextButtonPoint(const QWidget *nextButton)
{
    return nextButton->geometry().topLeft() + QPoint(3, 20);
}

// The test window over a fresh run, shown and active, driven through its window handle so
// that clicks land on whatever lies at that point, as a person's would.
struct FormDriver
{
    std::unique_ptr<phystest::TestRun> run;
    std::unique_ptr<TForm1> form;

    bool start()
    {
        run = std::make_unique<phystest::TestRun>();
        form = std::make_unique<TForm1>(*run);
        form->show();
        return QTest::qWaitForWindowActive(form.get());
    }
    void stop()
    {
        form.reset();
        run.reset();
    }

    void clickAt(QPoint inWindow) const
    {
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, inWindow);
    }
    void click(const QWidget *control) const
    {
        clickAt(control->mapTo(form.get(), control->rect().center()));
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::keyClick(form->windowHandle(), key, modifiers);
    }

    void selectOption(int k) const { clickAt(optionPoint(form->radioButtons()[k - 1])); }
    // The visible next button: they all lie in one place.
    void pressNext() const { clickAt(nextButtonPoint(form->Button1)); }

    static QString focusName()
    {
        const QWidget *focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QStringLiteral("(none)");
    }
};
