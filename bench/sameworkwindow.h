#pragma once

#include <QWidget>

#include <array>

class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace phystest {
class TestRun;
}

// The test window as it would be written straight on Qt Widgets: the same 35 controls in the
// same places and creation order, with the same texts, faces, colours, icon and picture, the
// same work at a press of "Далее  >>" and of "ОК", and nothing of the program's own widget
// layer. The program is measured against it. Its faces must have been added by the caller.
class SameWorkWindow : public QWidget
{
public:
    explicit SameWorkWindow(phystest::TestRun &run);

    QPlainTextEdit *memo;
    std::array<QRadioButton *, 5> options;
    std::array<QPushButton *, 10> next;
    QFrame *panel;
    std::array<QLineEdit *, 3> names;
    QPushButton *ok;

private:
    void nextClicked(int answered);
    void showQuestion(int number);

    phystest::TestRun &m_run;
};
