#include "image.h"

#include <QPainter>

TImage::TImage(QWidget *parent) : TGraphicControl(parent) {}

void TImage::loadJpeg(const QString &resource)
{
    m_resource = resource;
    stretch();
    update();
}

void TImage::stretch()
{
    const qreal ratio = devicePixelRatioF();
    // Only the stretched copy is kept; the decoded picture goes as soon as it is scaled.
    const QImage picture(m_resource);
    Q_ASSERT_X(!picture.isNull(), "TImage::stretch", "picture missing or not decodable");
    m_stretched = QPixmap::fromImage(picture.scaled(
        (QSizeF(size()) * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    m_stretched.setDevicePixelRatio(ratio);
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_resource.isEmpty())
        return;
    // Decoded again only when the size or the pixel ratio changes.
    if (m_stretched.size() != (QSizeF(size()) * devicePixelRatioF()).toSize())
        stretch();
    QPainter(this).drawPixmap(0, 0, m_stretched);
}
