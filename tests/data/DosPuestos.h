#pragma once
// What the tests of two workstations on one database do on each side: a statement in a given
// transaction, and the text of what a step raises.
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QString>
#include <exception>
#include <functional>

namespace qvtest {

inline void ejecutaEn(Connection &c, Transaction &t, const QString &sql)
{
    Statement st(c, &t);
    st.prepare(sql);
    st.execute();
}

// What `f` raises, empty when nothing.
inline QString errorDe(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace qvtest
