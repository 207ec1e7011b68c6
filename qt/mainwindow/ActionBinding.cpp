/*
 * Ties buttons and menu items to shared command actions. Each control copies the action's caption
 * and enabled state at once and again on every change to the action. A click runs the action only
 * while the action is enabled.
 */
#include "qt/mainwindow/ActionBinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>

namespace {

void RunIfEnabled(QAction *command)
{
    // The enabled state is read at the moment of the click, so a command that was disabled after
    // the control last mirrored it still does not run.
    if (command->isEnabled())
        command->trigger();
}

} // namespace

void BindButton(QAbstractButton *button, QAction *command)
{
    const auto mirror = [button, command] {
        button->setText(command->text());
        button->setEnabled(command->isEnabled());
    };
    mirror();
    QObject::connect(command, &QAction::changed, button, mirror);
    QObject::connect(button, &QAbstractButton::clicked, command, [command] { RunIfEnabled(command); });
}

QAction *AddMenuItem(QMenu *menu, const QString &itemName, QAction *command)
{
    // Each item is its own action, so the item and the command both carry their own names.
    auto *const item = new QAction(menu);
    item->setObjectName(itemName);
    const auto mirror = [item, command] {
        item->setText(command->text());
        item->setEnabled(command->isEnabled());
    };
    mirror();
    QObject::connect(command, &QAction::changed, item, mirror);
    QObject::connect(item, &QAction::triggered, command, [command] { RunIfEnabled(command); });
    menu->addAction(item);
    return item;
}
