#pragma once
// The component library's command groups: menu items and tool-bar actions
// enabled and disabled together by their Tag (see QxComponentFunUnit.h).
class QToolBar;
class QMenuBar;

// Enables or disables a group of commands with a nesting count, so that nested
// disable and enable calls balance: the commands come back only with the enable
// that matches the first disable. The first group is the menu items (second
// level) tagged 100 or 300 and the tool-bar actions tagged 100 or 300; the
// second group the menu items tagged 200 or 300 and the tool-bar actions tagged
// 200. Nothing happens without a main menu.
void SetCommandGroupEnabled(QToolBar* toolBar, QMenuBar* mainMenu, bool enable, int& counter1, int& counter2,
                            bool secondGroup);
// The same with the tags 10 (first group) and 20 (second group), each with 300.
void SetCommandSubGroupEnabled(QToolBar* toolBar, QMenuBar* mainMenu, bool enable, int& counter1, int& counter2,
                               bool secondGroup);
