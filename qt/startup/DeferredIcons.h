#pragma once

// Makes the application's style, the same style it would have anyway, hand out the menu bar's
// extension icons (the button shown when the menus do not fit) unread: each is read from the style
// the first time it is drawn or measured. Qt reads a style's icon file as soon as the icon is made,
// and any image it reads first loads every image-format plugin installed (gif, ico, jpeg and
// libjpeg); the menu bar makes its extension icon when it is created, long before it is ever shown.
// The style also lets Alt, pressed and released alone, highlight the first menu title, and draws
// the title the keyboard is on.
// Call once the application object exists, before any widget is made.
void UseStyleWithDeferredIcons();
