// Prints what the end-to-end scripts know of the window, as JSON, taken from the window itself
// and the question bank: Python cannot read either, and a copy in the scripts would drift.
#include "application.h"
#include "formdriver.h"
#include "panel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QString displayedCaptionOf(const QWidget *control)
{
    if (const auto *label = qobject_cast<const TLabel *>(control))
        return label->displayedCaption();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    return {};
}

// Each control in creation order, those of a panel after it, in the window's coordinates.
void addControls(QJsonArray &table, const QWidget *parent, const TForm1 &form)
{
    for (const QObject *child : parent->children()) {
        const auto *control = qobject_cast<const QWidget *>(child);
        if (!control)
            continue;
        const QRect bounds(control->mapTo(&form, QPoint()), control->size());
        table.append(QJsonObject{
            {"name", control->objectName()},
            {"parent", parent->objectName()},
            {"kind", control->metaObject()->className()},
            {"rect", QJsonArray{bounds.x(), bounds.y(), bounds.width(), bounds.height()}},
            {"shown", control->isVisibleTo(&form)},
            {"caption", displayedCaptionOf(control)},
        });
        if (qobject_cast<const TPanel *>(control))
            addControls(table, control, form);
    }
}

QJsonArray questions()
{
    QJsonArray table;
    for (const phystest::Question &q : phystest::questionBank()) {
        QJsonArray options;
        for (const std::string &option : q.options)
            options.append(QString::fromStdString(option));
        table.append(QJsonObject{
            {"stem", stemOf(q.number)},
            {"options", options},
            {"right", q.correctOption},
            {"wrong", QString::fromStdString(q.wrongAnswerMessage)},
        });
    }
    return table;
}

} // namespace

int main(int, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // the window is only made, never shown
    phystest::TestRun run;
    TApplication application(argv[0]);
    const TForm1 form(run);
    QJsonArray controls;
    addControls(controls, &form, form);
    const QJsonObject window{
        {"title", form.windowTitle()},
        {"client", QJsonArray{form.width(), form.height()}},
        {"controls", controls},
        {"questions", questions()},
        {"missingNames", QString::fromUtf8(phystest::missingNamesMessage)},
    };
    const QByteArray json = QJsonDocument(window).toJson();
    return std::fwrite(json.data(), 1, json.size(), stdout) == std::size_t(json.size()) ? 0 : 1;
}
