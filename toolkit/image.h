#pragma once

#include "graphiccontrol.h"

#include <QPixmap>
#include <QString>

// A picture stretched to the control's rectangle, aspect ratio not kept. It is decoded and
// scaled once for the size and device pixel ratio it is painted at, not on every paint.
class TImage : public TGraphicControl
{
    Q_OBJECT

public:
    explicit TImage(QWidget *parent);

    // A JPEG from the program's resources, known by its file name's suffix.
    void loadJpeg(const QString &resource);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void stretch();

    QString m_resource;
    QPixmap m_stretched;
};
