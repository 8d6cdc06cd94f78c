#include "label.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>

TLabel::TLabel(QWidget *parent, const QString &caption, const QFont &font)
    : TGraphicControl(parent), m_caption(caption), m_fontColor(colorValue(clWindowText))
{
    // Measured once, in its own font: the font change sizes it, unless the font is the one
    // the label has already.
    setFont(font);
    if (!testAttribute(Qt::WA_Resized))
        autoSize();
}

void TLabel::setCaption(const QString &caption)
{
    m_caption = caption;
    autoSize();
    update();
    if (m_focusControl)
        m_focusControl->setAccessibleName(displayedCaption());
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

QString TLabel::displayedCaption() const
{
    QString shown;
    for (qsizetype i = 0; i < m_caption.size(); ++i) {
        if (m_caption[i] == u'&' && ++i == m_caption.size())
            break; // a trailing lone "&" shows nothing
        shown += m_caption[i];
    }
    return shown;
}

void TLabel::setFocusControl(QWidget *control)
{
    m_focusControl = control;
    control->setAccessibleName(displayedCaption());
}

void TLabel::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    autoSize();
}

void TLabel::setFontColor(TColor color)
{
    m_fontColor = colorValue(color);
    update();
}

void TLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange)
        autoSize();
    TGraphicControl::changeEvent(event);
}

int TLabel::textFlags() const
{
    return Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic |
           (m_wordWrap ? Qt::TextWordWrap : 0);
}

void TLabel::autoSize()
{
    // An empty caption still measures as one blank; trailing blanks count.
    const QString measured = m_caption.isEmpty() ? QStringLiteral(" ") : m_caption;
    const QRect bounds(0, 0, m_wordWrap ? width() : 0, 1 << 20);
    resize(fontMetrics().boundingRect(bounds, textFlags(), measured).size());
}

void TLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_fontColor);
    painter.drawText(rect(), textFlags(), m_caption);
}
