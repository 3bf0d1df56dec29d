/*
 * Switches menu items and tool-bar actions by tag, with a count kept by the caller for each group.
 * The two public functions differ only in their tag lists; both pick one counter and leave the
 * other untouched. The counting step then decides whether the call reaches the commands at all or
 * only changes the depth.
 */
#include "QxCommandGroupUnit.h"
#include "QxComponentFunUnit.h"
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVariant>
#include <QWidget>
#include <initializer_list>

namespace {

bool tagIn(int tag, std::initializer_list<int> tags)
{
    for (int t : tags)
        if (t == tag)
            return true;
    return false;
}

void setCommands(QToolBar* toolBar, QMenuBar* mainMenu, bool enable, std::initializer_list<int> menuTags,
                 std::initializer_list<int> toolTags)
{
    // The main menu is used unchecked here because both public functions return early without one;
    // a missing tool bar only ends the work after the menus.
    for (QAction* top : mainMenu->actions()) {
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        // Only the direct items of each top menu are compared; entries inside deeper submenus are
        // not visited.
        for (QAction* item : menu->actions())
            if (tagIn(TagOf(item), menuTags))
                item->setEnabled(enable);
    }
    if (!toolBar)
        return;
    for (QAction* action : toolBar->actions()) {
        // A button may carry its Tag itself when it was added as a widget.
        QWidget* button = toolBar->widgetForAction(action);
        // A Tag on the action wins even when it is 0; the button is asked only if the action has
        // none.
        const int tag = action->property("Tag").isValid() ? TagOf(action) : TagOf(button);
        if (!tagIn(tag, toolTags))
            continue;
        action->setEnabled(enable);
        if (button)
            button->setEnabled(enable);
    }
}

void switchGroup(QToolBar* toolBar, QMenuBar* mainMenu, bool enable, int& counter,
                 std::initializer_list<int> menuTags, std::initializer_list<int> toolTags)
{
    if (enable) {
        // An enable without a disable before it does not push the count below
        // zero, which would swallow the next disable.
        if (counter > 0)
            --counter;
        if (counter == 0)
            setCommands(toolBar, mainMenu, true, menuTags, toolTags);
    } else {
        // Tested before counting up, while the enable branch tests after counting down. Two
        // disables and two enables take the counter 0, 1, 2, 1, 0, and only the first and last
        // call touch the commands.
        if (counter == 0)
            setCommands(toolBar, mainMenu, false, menuTags, toolTags);
        ++counter;
    }
}

} // namespace

void SetCommandGroupEnabled(QToolBar* toolBar, QMenuBar* mainMenu, bool enable, int& counter1, int& counter2,
                            bool secondGroup)
{
    if (!mainMenu)
        return;
    if (secondGroup)
        switchGroup(toolBar, mainMenu, enable, counter2, {200, 300}, {200});
    else
        switchGroup(toolBar, mainMenu, enable, counter1, {100, 300}, {100, 300});
}

void SetCommandSubGroupEnabled(QToolBar* toolBar, QMenuBar* mainMenu, bool enable, int& counter1, int& counter2,
                               bool secondGroup)
{
    if (!mainMenu)
        return;
    if (secondGroup)
        switchGroup(toolBar, mainMenu, enable, counter2, {20, 300}, {20, 300});
    else
        switchGroup(toolBar, mainMenu, enable, counter1, {10, 300}, {10, 300});
}
