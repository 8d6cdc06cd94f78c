#pragma once

#include "form1.h"
#include "questionbank.h"
#include "testrun.h"

#include <QApplication>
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

    std::array<TRadioButton *, 5> options() const
    {
        return {form->RadioButton1, form->RadioButton2, form->RadioButton3, form->RadioButton4,
                form->RadioButton5};
    }
    std::array<TButton *, 10> nextButtons() const
    {
        return {form->Button1, form->Button2, form->Button3, form->Button4, form->Button5,
                form->Button6, form->Button7, form->Button8, form->Button9, form->Button10};
    }
    // Option k by its left end, which the registration panel never covers.
    void selectOption(int k) const
    {
        clickAt(options()[k - 1]->geometry().topLeft() + QPoint(20, 8));
    }
    // The visible next button by its lower left part, which the panel never covers.
    void pressNext() const { clickAt({163, 380}); }

    static QString focusName()
    {
        const QWidget *focused = QApplication::focusWidget();
        return focused ? focused->objectName() : QStringLiteral("(none)");
    }
};
