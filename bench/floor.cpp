// The least a Qt Widgets program can do to show the test window's picture: one fixed-size
// window painting the stretched background, nothing else.
//
// Drawing no text, it never needs fontconfig until Qt's xcb font database is destroyed at
// exit, which initialises fontconfig only to release it: its shut-down carries that cost.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace {

class Picture : public QWidget
{
public:
    Picture() : m_picture(QStringLiteral(":/background.jpg"), "JPEG") { setFixedSize(755, 492); }

protected:
    // Scaled once per size, as the real window's picture is.
    void paintEvent(QPaintEvent *) override
    {
        const qreal ratio = devicePixelRatioF();
        const QSize target = (QSizeF(size()) * ratio).toSize();
        if (m_stretched.size() != target) {
            m_stretched = QPixmap::fromImage(
                m_picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_stretched.setDevicePixelRatio(ratio);
        }
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_stretched);
    }

private:
    QImage m_picture;
    QPixmap m_stretched;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    Picture window;
    window.show();
    return application.exec();
}
