#pragma once
// The marks of a card list's personnel-number column: the timesheet mark
// ("check.bmp") and the dismissed mark ("skrprv.bmp"), both at the cell's
// corner. Which one is drawn on top is the window's own choice.
#include "personnel/CardList.h"
#include "platform/db/sql/SqlQuery.h"

#include <QPainter>
#include <QStyledItemDelegate>

template <class Form>
class CardMarkDelegate : public QStyledItemDelegate
{
public:
    enum class OnTop { Dismissed, Timesheet };

    CardMarkDelegate(Form *form, OnTop onTop) : QStyledItemDelegate(form), m_form(form), m_onTop(onTop) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(p, option, index);
        SqlQuery *q = m_form->query();
        if (!q)
            return;
        const CardList::RowMarks marks = CardList::rowMarks(*q, index.row());
        const QPoint corner = option.rect.topLeft() + QPoint(2, 3);
        auto draw = [&](bool shown, const QPixmap &picture) {
            if (shown && !picture.isNull())
                p->drawPixmap(corner, picture);
        };
        if (m_onTop == OnTop::Dismissed) {
            draw(marks.timesheet, m_form->PictureTimesheet);
            draw(marks.dismissed, m_form->PictureDismissed);
        } else {
            draw(marks.dismissed, m_form->PictureDismissed);
            draw(marks.timesheet, m_form->PictureTimesheet);
        }
    }

private:
    Form *m_form;
    OnTop m_onTop;
};
