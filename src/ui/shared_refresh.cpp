#include "ui/shared_refresh.h"

#include <QWidget>

#include "services/change_counter.h"
#include "services/mode_context.h"

void reloadOnSharedChange(QWidget* screen, std::function<void()> reload) {
    QObject::connect(&ModeContext::current().sharedRevision(), &ChangeCounter::changed, screen,
                     [reload = std::move(reload)] { reload(); });
}
