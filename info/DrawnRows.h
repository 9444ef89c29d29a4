#pragma once
// The item delegate of a list that draws its rows itself: each row's painting goes to the list's
// DrawItem (the row's rectangle, its number, selected, focused), and every row is as high as the
// list says.

#include <QModelIndex>
#include <QSize>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

class QPainter;

template <class List>
class DrawnRowDelegate : public QStyledItemDelegate
{
public:
    DrawnRowDelegate(List *list, int row_height)
        : QStyledItemDelegate(list)
        , _list(list)
        , _row_height(row_height)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        _list->DrawItem(*painter, option.rect, index.row(),
                        option.state.testFlag(QStyle::State_Selected),
                        option.state.testFlag(QStyle::State_HasFocus));
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {0, _row_height};
    }

private:
    List *_list;
    int _row_height;
};
