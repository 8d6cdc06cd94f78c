#include "image.h"

#include <QPainter>

TImage::TImage(QWidget *parent) : TGraphicControl(parent) {}

void TImage::loadJpeg(const QString &resource)
{
    m_picture = QImage(resource, "JPEG");
    Q_ASSERT_X(!m_picture.isNull(), "TImage::loadJpeg", "picture missing or not decodable");
    m_stretched = {};
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize target = (QSizeF(size()) * ratio).toSize();
    if (m_stretched.size() != target) {
        m_stretched = QPixmap::fromImage(
            m_picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_stretched.setDevicePixelRatio(ratio);
    }
    QPainter(this).drawPixmap(0, 0, m_stretched);
}
