#pragma once

#include "graphiccontrol.h"

#include <QImage>
#include <QPixmap>

// A picture stretched to the control's rectangle, aspect ratio not kept. It is scaled once
// for the size and device pixel ratio it is painted at, not on every paint.
class TImage : public TGraphicControl
{
    Q_OBJECT

public:
    explicit TImage(QWidget *parent);

    // Decodes a JPEG from the program's resources.
    void loadJpeg(const QString &resource);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    QPixmap m_stretched;
};
