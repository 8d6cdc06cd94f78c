#pragma once

#include "colors.h"
#include "graphiccontrol.h"

#include <QPointer>
#include <QString>

// A transparent text that sizes itself to its caption, keeping its left and top edges.
// "&" underlines the next character; "&&" shows one "&". A one-line caption is laid out only
// as far as any screen could show it, so that one of any length stays on one line and is
// quick to draw.
class TLabel : public TGraphicControl
{
    Q_OBJECT

public:
    // Without a font of its own it takes its parent's.
    explicit TLabel(QWidget *parent, const QString &caption = {}, const QFont &font = {});

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    // The caption as a person reads it: accelerator marks resolved.
    QString displayedCaption() const;
    // The control this label names, for assistive technology.
    void setFocusControl(QWidget *control);
    // Wraps at word boundaries within the current width, growing downwards.
    void setWordWrap(bool wrap);
    void setFontColor(TColor color);
    // How the caption is drawn in the label's rectangle.
    int textFlags() const;

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void autoSize();

    QString m_caption;
    // What is measured and drawn: the whole caption, or of a one-line one the part in sight.
    QString m_shown;
    bool m_wordWrap = false;
    QColor m_fontColor;
    QPointer<QWidget> m_focusControl;
};
