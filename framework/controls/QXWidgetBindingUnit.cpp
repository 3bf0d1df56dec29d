/*
 * Reaches focus, enabling, background and text of widgets through Qt's casts and properties, for a
 * caller that holds them only as QObject pointers.
 */
#include "QXWidgetBindingUnit.h"
#include "QXControlBindingUnit.h"
#include <QColor>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace {

class TWidgetBinding final : public TQXControlBinding {
public:
    void Focus(QObject* control) override
    {
        if (auto* widget = qobject_cast<QWidget*>(control))
            widget->setFocus();
    }

    void SetEnabled(QObject* control, bool on) override
    {
        if (auto* widget = qobject_cast<QWidget*>(control))
            widget->setEnabled(on);
    }

    void SetBackground(QObject* control, unsigned rgb) override
    {
        auto* widget = qobject_cast<QWidget*>(control);
        if (!widget)
            return;
        QPalette palette = widget->palette();
        // Base is the fill behind the text of entry fields; the number is read as 0xRRGGBB, so
        // 0xFFFF00 gives yellow.
        palette.setColor(QPalette::Base, QColor::fromRgb(rgb));
        widget->setPalette(palette);
    }

    QString ShownText(const QObject* control) const override
    {
        if (const auto* edit = qobject_cast<const QLineEdit*>(control))
            return edit->text();
        // A combo box has no "text" property, so without this branch the fallback below would
        // return an empty string.
        if (const auto* combo = qobject_cast<const QComboBox*>(control))
            return combo->currentText();
        return control ? control->property("text").toString() : QString();
    }
};

} // namespace

void InstallWidgetBinding()
{
    // Only the address is handed over, so the object has to outlive this call.
    static TWidgetBinding binding;
    if (!ControlBinding())
        SetControlBinding(&binding);
}
