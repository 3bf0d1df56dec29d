#pragma once
// TQXControlBinding: what a record set asks of the controls of its window,
// named as plain objects: focus one, enable or disable one, give one its
// background colour, read the text one shows. The framework implements it over
// widgets and installs it; without one these requests do nothing. Which
// control is meant (by name, tag, field) is found on this side, through the
// object tree alone.
#include <QString>
#include <concepts>

class QObject;

class TQXControlBinding {
public:
    virtual ~TQXControlBinding() = default;
    virtual void Focus(QObject* control) = 0;
    virtual void SetEnabled(QObject* control, bool on) = 0;
    // rgb as 0xRRGGBB (a top byte is ignored).
    virtual void SetBackground(QObject* control, unsigned rgb) = 0;
    // An edit's text, a combo box's current text, else the control's "text" property.
    virtual QString ShownText(const QObject* control) const = 0;
};

// Installs the binding and returns the previous one (nullptr: none).
TQXControlBinding* SetControlBinding(TQXControlBinding* binding);
TQXControlBinding* ControlBinding();

// Through the installed binding; nothing (an empty text) without one or without a control.
void FocusControl(QObject* control);
void EnableControl(QObject* control, bool on);
void ColourControl(QObject* control, unsigned rgb);
QString ControlShownText(const QObject* control);

// A control colour as 0xRRGGBB. It takes a colour type's value as it is (a
// QColor, through its rgb()), so that the side holding widgets assigns its
// colours unchanged while this side needs no colour type.
struct TQXControlColour {
    unsigned Rgb = 0;
    constexpr TQXControlColour(unsigned rgb = 0) : Rgb(rgb & 0xFFFFFFu) {}
    template <class C>
        requires requires(const C& c) {
            { c.rgb() } -> std::convertible_to<unsigned>;
        }
    TQXControlColour(const C& colour) : Rgb(unsigned(colour.rgb()) & 0xFFFFFFu)
    {
    }
    bool operator==(const TQXControlColour&) const = default;
};

// A colour in the old $00BBGGRR notation as 0xRRGGBB.
constexpr unsigned RgbFromBgr(unsigned bgr)
{
    return ((bgr & 0xFFu) << 16) | (bgr & 0xFF00u) | ((bgr >> 16) & 0xFFu);
}
