#pragma once

#include <QWidget>

// A control without a window of its own (picture, label): it only paints on its parent's
// surface. It lies beneath every windowed control of its parent and above the graphic
// controls created before it; being transparent, it shows what lies beneath it.
class TGraphicControl : public QWidget
{
    Q_OBJECT

public:
    explicit TGraphicControl(QWidget *parent);
};
