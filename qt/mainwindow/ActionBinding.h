#pragma once

class QAbstractButton;
class QAction;
class QMenu;
class QString;

// Binds a push button to a command: the button shows the command's caption, is enabled or greyed
// with it, and runs it when clicked. A disabled command runs from none of its controls.
void BindButton(QAbstractButton *button, QAction *command);

// Adds a menu item named itemName to menu, bound to command the same way. Returns the item.
QAction *AddMenuItem(QMenu *menu, const QString &itemName, QAction *command);
