#include "qt/startup/DeferredIcons.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <QWidget>

#include <optional>

namespace {

// A standard icon of a style, asked of the style only when it is first needed.
class TDeferredIconEngine : public QIconEngine
{
public:
    TDeferredIconEngine(const QStyle *style, QStyle::StandardPixmap which) : FStyle(style), FWhich(which) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size / scale, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    // Asked when a button takes the icon: the styles draw one for every standard icon.
    bool isNull() override { return FIcon ? FIcon->isNull() : false; }
    QString key() const override { return QStringLiteral("TDeferredIconEngine"); }
    QIconEngine *clone() const override { return new TDeferredIconEngine(*this); }

private:
    const QIcon &Icon()
    {
        if (!FIcon)
            FIcon = FStyle ? FStyle->standardIcon(FWhich) : QIcon();
        return *FIcon;
    }

    QPointer<const QStyle> FStyle;
    const QStyle::StandardPixmap FWhich;
    std::optional<QIcon> FIcon;
};

class TDeferredIconStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        // Without an option the style draws for the application's layout direction, as for the menu
        // bar, which passes none.
        if (!option &&
            (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton))
            return QIcon(new TDeferredIconEngine(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // The menu title that Alt or F10 reached is drawn as one pressed: Fusion highlights a title
        // only while its menu is open, so the keyboard's place in the menu bar would not show.
        if (element == CE_MenuBarItem && (option->state & State_Selected) &&
            !(option->state & State_Sunken) && widget && widget->hasFocus()) {
            if (const auto *const item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
                QStyleOptionMenuItem pressed(*item);
                pressed.state |= State_Sunken;
                QProxyStyle::drawControl(element, &pressed, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Alt pressed and released alone highlights the first menu title, as on Windows and in
        // the desktops' own programs, whatever the style would say.
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void UseStyleWithDeferredIcons()
{
    // The style chosen for this application (the desktop's, or -style and QT_STYLE_OVERRIDE) made
    // anew below the proxy.
    QApplication::setStyle(new TDeferredIconStyle(QApplication::style()->name()));
}
