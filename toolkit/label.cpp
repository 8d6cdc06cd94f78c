#include "label.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>

namespace {

// Qt lays out a text whole on every paint and breaks a line wider than 2^24 pixels; no
// screen shows more of a label than this, nor this many characters side by side.
constexpr int sightWidth = 1 << 15;
constexpr qsizetype sightLength = 1 << 16;

bool startsLeftToRightLetter(const QString &text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isLowSurrogate())
        return false;
    const char32_t code = c.isHighSurrogate() && at + 1 < text.size()
                              ? QChar::surrogateToUcs4(c, text.at(at + 1))
                              : c.unicode();
    return QChar::direction(code) == QChar::DirL;
}

// The beginning of a one-line caption that reaches beyond sight, or all of it. It is cut just
// before a left-to-right letter, so that what stays is ordered for display as in the whole.
QString partInSight(const QString &caption, const QFontMetrics &metrics)
{
    const qsizetype last = qMin(caption.size(), sightLength);
    qsizetype end = 256;
    while (end < last && metrics.horizontalAdvance(caption.left(end)) <= sightWidth)
        end *= 2;
    while (end < last && !startsLeftToRightLetter(caption, end))
        ++end;
    return caption.left(qMin(end, last));
}

} // namespace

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
    // The text it replaces goes to readers only while one listens: a caption may be long.
    const bool read = QAccessible::isActive();
    const QString shown = read ? displayedCaption() : QString();
    m_caption = caption;
    autoSize();
    update();
    if (m_focusControl)
        m_focusControl->setAccessibleName(displayedCaption());
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    if (read) {
        QAccessibleTextUpdateEvent changed(this, 0, shown, displayedCaption());
        QAccessible::updateAccessibility(&changed);
    }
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
    m_shown = m_wordWrap ? m_caption : partInSight(m_caption, fontMetrics());
    // An empty caption still measures as one blank; trailing blanks count.
    const QString measured = m_shown.isEmpty() ? QStringLiteral(" ") : m_shown;
    const QRect bounds(0, 0, m_wordWrap ? width() : 0, 1 << 20);
    resize(fontMetrics().boundingRect(bounds, textFlags(), measured).size());
}

void TLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(m_fontColor);
    painter.drawText(rect(), textFlags(), m_shown);
}
