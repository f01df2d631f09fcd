/*
 * Both answers come from the root on each call; nothing is cached here.
 */
#include "data/store_part.h"

#include "data/app_database.h"

std::shared_ptr<SqlDatabase> StorePart::database() const {
    return m_store.database();
}

AppMode StorePart::mode() const {
    return m_store.mode();
}
