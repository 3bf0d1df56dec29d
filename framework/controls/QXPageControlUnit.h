#pragma once
// A page control that refuses to change pages while one of its data sources has an
// unsaved insert or edit, or while its master record set is empty.
#include "QXQueryUnit.h"
#include <QColor>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <array>
#include <functional>

// Raised before the user changes the page; a handler that clears AllowChange keeps the page.
using TTabChangingEvent = std::function<void(QObject* Sender, bool& AllowChange)>;

class TQXPageControl : public QTabWidget {
    Q_OBJECT
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)

public:
    explicit TQXPageControl(QWidget* parent = nullptr);

    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    // DataSource1 .. DataSource7 (index 1..7): a data source or a record set.
    QObject* DataSource(int index) const;
    void SetDataSource(int index, QObject* source);
    TQXQuery* QyMaster() const { return m_master; }
    void SetQyMaster(TQXQuery* master) { m_master = master; }
    // Kept for the forms that set it; the pages are not drawn in it.
    QColor Color;

    TTabChangingEvent OnChanging;

    // Called once by the owning form after creation: the handler set so far is kept and
    // the guard takes its place.
    void HookPageChanging();
    void CheckPageChange(QObject* sender, bool& allowChange);

    // Asks the changing handler whether the user may leave the current page.
    bool PageMayChange();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_tag = 0;
    std::array<QPointer<QObject>, 7> m_sources;
    QPointer<TQXQuery> m_master;
    TTabChangingEvent m_keptHandler;
};

// The tab bar of the page control: a click, key or wheel that would change the page asks first.
class TQXPageTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TQXPageTabBar(TQXPageControl* control);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TQXPageControl* m_control;
};
