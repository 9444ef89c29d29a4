#include "common/platform/ControlId.h"

#include <QVariant>
#include <QWidget>

namespace
{

constexpr const char *ControlIdProperty = "xc_control_id";

} // namespace

void SetControlId(QWidget *control, int id)
{
    if (control != nullptr)
        control->setProperty(ControlIdProperty, id);
}

int ControlId(const QWidget *control)
{
    return control != nullptr ? control->property(ControlIdProperty).toInt() : 0;
}

QWidget *FindControl(const QWidget *parent, int id)
{
    if (parent == nullptr)
        return nullptr;
    const QList<QWidget *> children = parent->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (ControlId(child) == id)
            return child;
    }
    return nullptr;
}
