/*
 * Guards the user's ways of changing pages, so that unsaved rows or an empty master set can hold
 * the current page. The tab bar's mouse, key and wheel handlers and the control's own page keys
 * put the question to PageMayChange, which runs OnChanging; once HookPageChanging has run, that is
 * CheckPageChange. An index set by code does not pass through these handlers and is not checked.
 */
#include "QXPageControlUnit.h"
#include "QXEditUnit.h"
#include "QXFun.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

TQXPageControl::TQXPageControl(QWidget* parent) : QTabWidget(parent)
{
    // QTabWidget takes a replacement bar only before the first page is added, so this belongs in
    // the constructor.
    setTabBar(new TQXPageTabBar(this));
}

QObject* TQXPageControl::DataSource(int index) const
{
    return index >= 1 && index <= 7 ? m_sources[size_t(index - 1)].data() : nullptr;
}

void TQXPageControl::SetDataSource(int index, QObject* source)
{
    if (index >= 1 && index <= 7)
        m_sources[size_t(index - 1)] = source;
}

// A second call would keep the guard itself as the handler to pass on to, and CheckPageChange
// would then call itself without end.
void TQXPageControl::HookPageChanging()
{
    m_keptHandler = OnChanging;
    OnChanging = [this](QObject* sender, bool& allow) { CheckPageChange(sender, allow); };
    tabBar()->setCursor(Qt::PointingHandCursor);
}

void TQXPageControl::CheckPageChange(QObject* sender, bool& allowChange)
{
    for (const QPointer<QObject>& source : m_sources) {
        TQXQuery* dataSet = DataSetOf(source);
        if (dataSet && dataSet->InEditOrInsert()) {
            ShowWarning(QStringLiteral("必须先保存或取消新增的数据或修改后的数据"));
            allowChange = false;
            return;
        }
    }
    // With an empty master the user is held on page 0 only; another page may be left, and in both
    // cases the kept handler is not asked.
    if (m_master && m_master->IsEmpty()) {
        if (currentIndex() == 0) {
            ShowWarning(QStringLiteral("没有主档数据记录，不能改变页面"));
            allowChange = false;
        }
        return;
    }
    if (m_keptHandler)
        m_keptHandler(sender, allowChange);
}

bool TQXPageControl::PageMayChange()
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}

void TQXPageControl::keyPressEvent(QKeyEvent* event)
{
    const bool pageKey = (event->modifiers() & Qt::ControlModifier)
                         && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab
                             || event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown);
    if (pageKey && count() > 1 && !PageMayChange()) {
        event->accept();
        return;
    }
    QTabWidget::keyPressEvent(event);
}

TQXPageTabBar::TQXPageTabBar(TQXPageControl* control) : QTabBar(control), m_control(control) {}

void TQXPageTabBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const int target = tabAt(event->position().toPoint());
        // The question comes last because it may show a warning: a click on the current tab, a
        // disabled one or empty space never gets that far.
        if (target >= 0 && target != currentIndex() && isTabEnabled(target) && !m_control->PageMayChange()) {
            event->accept();
            return;
        }
    }
    QTabBar::mousePressEvent(event);
}

void TQXPageTabBar::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (count() > 1 && !m_control->PageMayChange()) {
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTabBar::keyPressEvent(event);
}

void TQXPageTabBar::wheelEvent(QWheelEvent* event)
{
    if (count() > 1 && !m_control->PageMayChange()) {
        event->accept();
        return;
    }
    QTabBar::wheelEvent(event);
}
