// The form window's layout: its own size, place and scrolling, the places
// of the components aligned to an edge of their parent, the order in which
// everything is shown again, and the focus chain that Tab follows.
#include "TFormHard.h"

#include "shell/DataGrid.h"
#include "shell/WindowScroll.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QShowEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

namespace {

using K = ElementKind;

} // namespace

void TFormHard::syncWindow()
{
    const bool wasPlacing = m_placing;
    m_placing = true;
    // A pass keeps the place the reader scrolled to.
    const int across = m_scroll->horizontalScrollBar()->value();
    const int down = m_scroll->verticalScrollBar()->value();
    setWindowTitle(m_model.caption);
    const int clientHeight = std::max(0, m_model.height - SystemWindow::FrameHeight);
    if (m_model.sizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        resize(m_model.width, clientHeight);
    } else {
        setFixedSize(m_model.width, clientHeight);
    }
    m_scroll->setVerticalScrollBarPolicy(m_model.vScrollVisible ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(m_model.hScrollVisible ? Qt::ScrollBarAsNeeded
                                                                  : Qt::ScrollBarAlwaysOff);
    m_client->setMinimumSize(m_model.hScrollVisible ? m_model.hScrollRange : 0,
                             m_model.vScrollVisible ? m_model.vScrollRange : 0);
    if (QMdiSubWindow *sub = areaFrame()) {
        placeInArea(sub);
    } else {
        if (m_model.centred) {
            if (QScreen *s = screen()) {
                const QRect r = s->availableGeometry();
                m_model.left = r.x() + (r.width() - m_model.width) / 2;
                m_model.top = r.y() + (r.height() - m_model.height) / 2;
            }
        }
        move(m_model.left, m_model.top);
    }
    WindowScroll::fit(this);
    m_scroll->horizontalScrollBar()->setValue(across);
    m_scroll->verticalScrollBar()->setValue(down);
    m_placing = wasPlacing;
}

QMdiSubWindow *TFormHard::areaFrame() const
{
    return isWindow() ? nullptr : qobject_cast<QMdiSubWindow *>(QWidget::parentWidget());
}

// A form that stands in the main window's area (a reference form beside
// the journal) is placed there by its sub-window: the frame takes the
// form's size and its place, centred in the area when the form asks so;
// the form itself, and so its contents, stay where the frame holds them.
void TFormHard::placeInArea(QMdiSubWindow *sub)
{
    QMdiArea *area = sub->mdiArea();
    if (sub->isMaximized()) {
        // Maximised with the area's other windows: the form fills its
        // frame, its elements at their places from the top left; held at
        // its own size, the frame's layout would stand it in the middle.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return;
    }
    if (!area || sub->isMinimized())
        return;
    const QMargins frame = sub->contentsMargins();
    const QSize outer = size().grownBy(frame);
    sub->resize(outer);
    const QSize room = area->viewport()->size();
    QPoint at(m_model.left, m_model.top);
    if (m_model.centred)
        at = QPoint((room.width() - outer.width()) / 2, (room.height() - outer.height()) / 2);
    at.setX(std::clamp(at.x(), 0, std::max(0, room.width() - outer.width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, room.height() - outer.height())));
    sub->move(at);
}

void TFormHard::showEvent(QShowEvent *e)
{
    // Put into the main window's area after it was built: its place there
    // before it is seen.
    if (!e->spontaneous())
        if (QMdiSubWindow *sub = areaFrame()) {
            const bool wasPlacing = m_placing;
            m_placing = true;
            placeInArea(sub);
            m_placing = wasPlacing;
            // Maximised and back: the form's size follows the frame's state.
            sub->installEventFilter(this);
        }
    SystemDialog::showEvent(e);
}

void TFormHard::resizeEvent(QResizeEvent *e)
{
    SystemDialog::resizeEvent(e);
    // The user's sizing of a sizeable window is the window's size from now
    // on: the scripts read it and the aligned components fill it.
    if (m_placing || !m_model.sizeable || !isVisible())
        return;
    m_model.width = width();
    m_model.height = height() + SystemWindow::FrameHeight;
    realign();
}

void TFormHard::realign()
{
    if (m_aligning)
        return;
    m_aligning = true;
    alignComponents();
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    for (int i = 0; i < m_controls.size(); ++i) {
        const FormElement &e = m_model.elements[i];
        if (e.kind == K::Panel && e.align != 0)
            m_controls[i]->setGeometry(e.x, e.y, e.width, e.height);
    }
    const InputTable &t = m_model.inputTable;
    if (t.align != 0)
        DBGridTab->setGeometry(t.x, t.y, t.width, t.height);
    m_syncing = wasSyncing;
    m_aligning = false;
}

// Components aligned to the edges of one parent take their places as the
// platform aligns them: first those aligned to the top, then the bottom, the
// left and the right, those of one edge in the order of their numbers (the
// input table before the panels), every one from what the ones before it
// left free, so that two of one edge stack; "ВСЕ СВОБОДНОЕ." takes what is
// left after them all. A hidden component takes no room.
void TFormHard::alignComponents()
{
    struct Item
    {
        int *x, *y, *w, *h;
        int align;
        ElementParent parent;
    };
    QList<Item> items;
    InputTable &t = m_model.inputTable;
    if (t.align != 0 && t.visible)
        items << Item{&t.x, &t.y, &t.width, &t.height, t.align, t.parent};
    for (FormElement &e : m_model.elements)
        if (e.kind == K::Panel && e.align != 0 && e.visible)
            items << Item{&e.x, &e.y, &e.width, &e.height, e.align, e.parent};
    if (items.isEmpty())
        return;

    // The parents in an order where a panel comes after the parent it
    // stands on, so that its own size is settled when its children align.
    QList<ElementParent> parents{ElementParent{ElementParent::Window, 0}};
    for (const FormElement &e : m_model.elements)
        if (e.kind == K::Page)
            parents << ElementParent{ElementParent::Page, e.number};
    QList<const FormElement *> panels;
    for (const FormElement &e : m_model.elements)
        if (e.kind == K::Panel)
            panels << &e;
    auto depth = [&](const FormElement *p) {
        int d = 0;
        for (const FormElement *q = p; q && q->parent.kind == ElementParent::Panel && d < 64; ++d)
            q = m_model.element(K::Panel, q->parent.number);
        return d;
    };
    std::stable_sort(panels.begin(), panels.end(), [&](auto *a, auto *b) { return depth(a) < depth(b); });
    for (const FormElement *p : panels)
        parents << ElementParent{ElementParent::Panel, p->number};

    static const int order[] = {3, 4, 1, 2, 5}; // top, bottom, left, right, the rest
    for (const ElementParent &parent : parents) {
        QSize size;
        if (parent.kind == ElementParent::Window) {
            size = QSize(m_model.width, std::max(0, m_model.height - SystemWindow::FrameHeight));
        } else if (parent.kind == ElementParent::Page) {
            const FormElement *page = m_model.element(K::Page, parent.number);
            if (!page)
                continue;
            size = m_controls[m_model.indexOf(page)]->size();
        } else {
            const FormElement *panel = m_model.element(K::Panel, parent.number);
            if (!panel)
                continue;
            size = QSize(panel->width, panel->height);
        }
        QRect free(QPoint(0, 0), size);
        for (int align : order) {
            QList<Item> here;
            for (const Item &i : items)
                if (i.align == align && i.parent == parent)
                    here << i;
            for (const Item &i : here) {
                // What is left never goes below nothing; a component keeps
                // its own height or width even where it runs past the edge.
                const int fw = std::max(0, free.width()), fh = std::max(0, free.height());
                switch (align) {
                case 3:
                    *i.x = free.x(); *i.y = free.y(); *i.w = fw;
                    free.setTop(free.top() + *i.h);
                    break;
                case 4:
                    *i.x = free.x(); *i.y = free.y() + fh - *i.h; *i.w = fw;
                    free.setHeight(fh - *i.h);
                    break;
                case 1:
                    *i.x = free.x(); *i.y = free.y(); *i.h = fh;
                    free.setLeft(free.left() + *i.w);
                    break;
                case 2:
                    *i.x = free.x() + fw - *i.w; *i.y = free.y(); *i.h = fh;
                    free.setWidth(fw - *i.w);
                    break;
                default:
                    *i.x = free.x(); *i.y = free.y(); *i.w = fw; *i.h = fh;
                    break;
                }
            }
        }
    }
}

void TFormHard::syncAll()
{
    syncWindow();
    alignComponents();
    // Panels first, so elements placed on them find their parent.
    for (int i = 0; i < m_controls.size(); ++i)
        if (m_model.elements[i].kind == K::Panel)
            syncElement(i);
    syncNotebook();
    for (int i = 0; i < m_controls.size(); ++i)
        if (m_model.elements[i].kind != K::Panel)
            syncElement(i);
    // Again, now that the pages show their tabs.
    syncNotebook();
    syncData();
    setTabChain();
}

// The focus chain: the window's children in their tab order, and inside a
// panel, the notebook and each of its pages their own children in theirs,
// as the platform visited them. Only these take the focus, so the chain
// closes on itself.
void TFormHard::setTabChain()
{
    enum { Element, PanelNode, NotebookNode, GridNode };
    // The children of every parent, gathered in one sweep.
    const auto key = [](const ElementParent &p) { return qint64(p.kind) * 1000000 + p.number; };
    QHash<qint64, QList<QPair<int, int>>> children;
    for (int i = 0; i < m_model.elements.size(); ++i)
        if (m_model.elements[i].kind == K::Panel)
            children[key(m_model.elements[i].parent)].append({PanelNode, m_model.elements[i].number});
    for (int i : m_model.tabSequence)
        children[key(m_model.elements[i].parent)].append({Element, i});
    const auto insert = [&](const ElementParent &p, int order, QPair<int, int> node) {
        QList<QPair<int, int>> &nodes = children[key(p)];
        nodes.insert(order < 0 ? nodes.size() : std::min<qsizetype>(order, nodes.size()), node);
    };
    if (m_notebook)
        insert(m_model.notebook.parent, m_model.notebook.tabOrder, {NotebookNode, 0});
    insert(m_model.inputTable.parent, m_model.inputTable.tabOrder, {GridNode, 0});

    QList<QWidget *> chain;
    std::function<void(const ElementParent &, int)> visit = [&](const ElementParent &p, int depth) {
        const QList<QPair<int, int>> nodes = children.value(key(p));
        for (const auto &[type, index] : nodes) {
            switch (type) {
            case Element: chain << m_controls.value(index); break;
            case PanelNode:
                if (depth < MaxElementNumber)
                    visit({ElementParent::Panel, index}, depth + 1);
                break;
            case NotebookNode:
                chain << m_notebook;
                for (int n = 1; n <= m_model.pageCount; ++n)
                    visit({ElementParent::Page, n}, depth + 1);
                break;
            case GridNode: chain << DBGridTab; break;
            }
        }
    };
    visit({ElementParent::Window, 0}, 0);
    QWidget *previous = nullptr;
    for (QWidget *c : chain) {
        if (!c || c->window() != this)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, c);
        previous = c;
    }
}
