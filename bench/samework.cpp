// The test window as it would be written straight on Qt Widgets: the same 35 controls in the
// same places and creation order, with the same texts, faces, colours, icon and picture, and
// nothing of the program's own widget layer. Start-up, memory and the instructions to the
// first frame of the real program are read against this.
//
// The texts of question 1 come from the program's logic library, which holds no widget code.

#include "questionbank.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

const QString face = QStringLiteral("Liberation Sans");

QFont pixelFont(int height, bool bold = false)
{
    QFont font(face);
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
    explicit Picture(QWidget *parent) : QWidget(parent)
    {
        setGeometry(0, 0, 755, 492);
        const qreal ratio = devicePixelRatioF();
        m_stretched =
            QPixmap::fromImage(QImage(QStringLiteral(":/background.jpg"))
                                   .scaled((QSizeF(size()) * ratio).toSize(), Qt::IgnoreAspectRatio,
                                           Qt::SmoothTransformation));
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

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Bold.ttf"));
    const QPalette colours = QApplication::palette();

    QWidget window(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("Тест"));
    window.setWindowIcon(QIcon(QStringLiteral(":/phystest.ico")));
    window.setFixedSize(755, 492);
    window.setFont(pixelFont(11));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move(std::max(0, (screen.width() - 755) / 2), std::max(0, (screen.height() - 492) / 2));

    new Picture(&window);
    label(&window, {224, 16}, QStringLiteral("Тест по ФИЗИКЕ"), 24);
    label(&window, {232, 456}, QStringLiteral("QUELMA EDUCATION"), 19, true);
    QLabel *sentence = label(&window, {123, 176},
                             QStringLiteral("Из 10 предложенных вопросов вы ответили на"), 19);
    sentence->setWordWrap(true);
    sentence->setFixedWidth(232);
    sentence->setCursor(Qt::PointingHandCursor);
    QLabel *hidden[] = {
        sentence,
        label(&window, {176, 253}, QStringLiteral("Ваша оценка - "), 19),
        label(&window, {376, 200}, {}, 24),
        label(&window, {320, 253}, QStringLiteral("Label6"), 24),
        label(&window, {48, 112}, QStringLiteral("Результат тестирования -"), 19),
    };
    hidden[2]->setCursor(Qt::PointingHandCursor);
    for (QLabel *result : hidden)
        result->hide();

    const phystest::Question &first = phystest::questionAt(1);
    QPalette optionColours = colours;
    optionColours.setColor(QPalette::Button, colours.color(QPalette::Link));
    optionColours.setColor(QPalette::WindowText, Qt::white);
    for (int i = 0; i < 5; ++i) {
        auto *option = new QRadioButton(QString::fromStdString(first.options[i]), &window);
        option->setGeometry(72, 152 + 40 * i, 641, 17);
        option->setPalette(optionColours);
        option->setBackgroundRole(QPalette::Button);
        option->setAutoFillBackground(true);
        option->setCursor(Qt::PointingHandCursor);
    }
    for (int i = 0; i < 10; ++i)
        button(&window, {160, 360, 70, 25}, QStringLiteral("Далее  >>"))->setVisible(i == 0);
    button(&window, {672, 456, 75, 25}, QStringLiteral("Выход"));

    auto *memo = new QPlainTextEdit(&window);
    memo->setGeometry(64, 48, 601, 89);
    memo->setFont(pixelFont(16));
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setTabChangesFocus(true);
    for (const std::string &line : first.stemLines)
        memo->appendPlainText(QString::fromStdString(line));
    button(&window, {584, 21, 75, 25}, QStringLiteral("BitBtn1"))->hide();

    auto *panel = new QFrame(&window);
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
    for (int i = 0; i < 3; ++i)
        (new QLineEdit(panel))->setGeometry(88, 56 + 32 * i, 209, 21);
    button(panel, {152, 160, 75, 25}, QStringLiteral("ОК"))->setCursor(Qt::ArrowCursor);

    window.show();
    return application.exec();
}
