/*
 * Builds the whole test window in the constructor, which creates the controls as children,
 * connects the buttons and ends by loading question 1. A press of a next button goes to
 * nextClicked, which passes the checked option to the run for scoring, shows any message, and then
 * brings up the following button and question through showQuestion. The names travel from the
 * three fields to the run when ok is pressed, and the panel stays up until they are accepted. The
 * window keeps only a reference to the run, so the run must outlive it.
 */
#include "sameworkwindow.h"

#include "questionbank.h"
#include "testrun.h"

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Sizes are in pixels, not points, so text keeps its proportion to the fixed coordinates below
// whatever the screen's DPI.
QFont pixelFont(int height, bool bold = false)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(height);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The picture stretched once, for the pixel ratio it is shown at; the decoded original is
// not kept.
class Picture : public QWidget
{
public:
    // The pixel ratio is read here only. At a ratio of 1.5 the 755 by 492 window needs a pixmap of
    // 1133 by 738 pixels.
    explicit Picture(QWidget *parent) : QWidget(parent)
    {
        setGeometry(0, 0, 755, 492);
        const qreal ratio = devicePixelRatioF();
        m_stretched =
            QPixmap::fromImage(QImage(QStringLiteral(":/background.jpg"))
                                   .scaled((QSizeF(size()) * ratio).toSize(), Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation));
        // Tells the painter that the pixmap is already in device pixels; without it the picture
        // would be drawn too large at ratios above 1.
        m_stretched.setDevicePixelRatio(ratio);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawPixmap(0, 0, m_stretched); }

private:
    QPixmap m_stretched;
};

QLabel *label(QWidget *parent, QPoint at, const QString &text, int height, bool bold = false)
{
    auto *shown = new QLabel(text, parent);
    shown->setFont(pixelFont(height, bold));
    shown->move(at);
    // Must follow setFont, since the size is computed from the font in force.
    shown->adjustSize();
    return shown;
}

QPushButton *button(QWidget *parent, const QRect &bounds, const QString &text)
{
    auto *pressed = new QPushButton(text, parent);
    pressed->setGeometry(bounds);
    pressed->setCursor(Qt::PointingHandCursor);
    return pressed;
}

} // namespace

SameWorkWindow::SameWorkWindow(phystest::TestRun &run)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      m_run(run)
{
    const QPalette colours = QApplication::palette();
    setWindowTitle(QStringLiteral("Тест"));
    setWindowIcon(QIcon(QStringLiteral(":/phystest.ico")));
    setFixedSize(755, 492);
    setFont(pixelFont(11));
    // The window's colour, the tooltip background; the controls inherit it with the rest.
    QPalette background = colours;
    background.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    setPalette(background);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a 1920 by 1080 screen this gives 582, 294; on one smaller than the window the corner
    // stays at 0.
    move(std::max(0, (screen.width() - 755) / 2), std::max(0, (screen.height() - 492) / 2));

    // Created first, so it lies at the bottom of the stacking order and every later sibling is
    // drawn over it.
    new Picture(this);
    label(this, {224, 16}, QStringLiteral("Тест по ФИЗИКЕ"), 24);
    label(this, {232, 456}, QStringLiteral("QUELMA EDUCATION"), 19, true);
    QLabel *sentence =
        label(this, {123, 176}, QStringLiteral("Из 10 предложенных вопросов вы ответили на"), 19);
    sentence->setWordWrap(true);
    // The height depends on the wrapped width, so it is asked for only after word wrap is on;
    // lastLineTop below relies on the result.
    sentence->setFixedSize(232, sentence->heightForWidth(232));
    sentence->setCursor(Qt::PointingHandCursor);
    // The count beside the sentence's last line, where the program puts it.
    const int lastLineTop =
        sentence->y() + sentence->height() - QFontMetrics(sentence->font()).lineSpacing();
    QLabel *hidden[] = {
        sentence,
        label(this, {176, 253}, QStringLiteral("Ваша оценка - "), 19),
        label(this, {376, lastLineTop}, {}, 24),
        label(this, {320, 253}, QStringLiteral("Label6"), 24),
        label(this, {48, 112}, QStringLiteral("Результат тестирования -"), 19),
    };
    // Index 2 is the count beside the sentence, so the order of the array matters here.
    hidden[2]->setCursor(Qt::PointingHandCursor);
    for (QLabel *result : hidden)
        result->hide();

    QPalette optionColours = colours;
    optionColours.setColor(QPalette::Button, colours.color(QPalette::Link));
    optionColours.setColor(QPalette::WindowText, Qt::white);
    for (int i = 0; i < 5; ++i) {
        options[i] = new QRadioButton(this);
        options[i]->setGeometry(72, 152 + 40 * i, 641, 17);
        options[i]->setPalette(optionColours);
        // The fill uses the Button role, set to the link colour above; without the automatic fill
        // the picture would show through.
        options[i]->setBackgroundRole(QPalette::Button);
        options[i]->setAutoFillBackground(true);
        options[i]->setCursor(Qt::PointingHandCursor);
    }
    // All ten buttons share one place and only one shows at a time. Each captures its own index by
    // value, so next[0] reports question 1.
    for (int i = 0; i < 10; ++i) {
        next[i] = button(this, {160, 360, 70, 25}, QStringLiteral("Далее  >>"));
        next[i]->setVisible(i == 0);
        connect(next[i], &QPushButton::clicked, this, [this, i] { nextClicked(i + 1); });
    }
    connect(button(this, {672, 456, 75, 25}, QStringLiteral("Выход")), &QPushButton::clicked, this,
            &QWidget::close);

    memo = new QPlainTextEdit(this);
    memo->setGeometry(64, 48, 601, 89);
    memo->setFont(pixelFont(16));
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setTabChangesFocus(true);
    QPushButton *clearing = button(this, {584, 21, 75, 25}, QStringLiteral("BitBtn1"));
    clearing->unsetCursor();
    clearing->hide();

    // Created after the options, so it covers the parts of them it overlaps until it is hidden.
    panel = new QFrame(this);
    panel->setGeometry(168, 168, 369, 201);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    QPalette panelColours = colours;
    panelColours.setColor(QPalette::Window, colours.color(QPalette::Link));
    panel->setPalette(panelColours);
    panel->setAutoFillBackground(true);
    QPalette white = colours;
    white.setColor(QPalette::WindowText, Qt::white);
    for (QLabel *caption : {label(panel, {104, 24}, QStringLiteral("Регистрационная форма"), 16),
                            label(panel, {32, 64}, QStringLiteral("Фамилия"), 11),
                            label(panel, {48, 96}, QStringLiteral("Имя"), 11),
                            label(panel, {32, 128}, QStringLiteral("Отчество"), 11)})
        caption->setPalette(white);
    for (int i = 0; i < 3; ++i) {
        names[i] = new QLineEdit(panel);
        names[i]->setGeometry(88, 56 + 32 * i, 209, 21);
        // The fields take names of any length, as the program's do.
        names[i]->setMaxLength(std::numeric_limits<int>::max());
    }
    ok = button(panel, {152, 160, 75, 25}, QStringLiteral("ОК"));
    ok->setCursor(Qt::ArrowCursor);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (const auto message =
                m_run.registerNames(names[0]->text().toStdString(), names[1]->text().toStdString(),
                                    names[2]->text().toStdString()))
            QMessageBox::information(this, QString(), QString::fromStdString(*message));
        else
            panel->hide();
    });

    showQuestion(1);
}

// The run advances its own question number, which stays in step with the buttons because each
// press scores exactly once. For answered = 3, next[2] is hidden, next[3] shown and question 4
// loaded. After the tenth press no next button is left visible, so scoreAnswer is not called on a
// finished run.
void SameWorkWindow::nextClicked(int answered)
{
    // Stays empty when nothing is checked, which the run scores as a wrong answer.
    std::optional<int> selected;
    for (int i = 0; i < 5; ++i) {
        if (options[i]->isChecked())
            selected = i + 1;
    }
    // The message box is modal, so the next question appears only after it is dismissed.
    if (const auto message = m_run.scoreAnswer(selected))
        QMessageBox::information(this, QString(), QString::fromStdString(*message));
    next[answered - 1]->hide();
    // The result view is not part of the floor.
    if (answered < 10) {
        next[answered]->show();
        showQuestion(answered + 1);
    }
}

// Needs the memo and all five options to exist, and a number in 1..10, since questionAt throws
// otherwise.
void SameWorkWindow::showQuestion(int number)
{
    const phystest::Question &question = phystest::questionAt(number);
    memo->clear();
    for (const std::string &line : question.stemLines)
        memo->appendPlainText(QString::fromStdString(line));
    for (int i = 0; i < 5; ++i) {
        options[i]->setText(QString::fromStdString(question.options[i]));
        // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted
        // while the old answer is cleared; otherwise it would carry over to the new question.
        options[i]->setAutoExclusive(false);
        options[i]->setChecked(false);
        options[i]->setAutoExclusive(true);
    }
}
