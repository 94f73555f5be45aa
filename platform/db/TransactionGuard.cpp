#include "platform/db/TransactionGuard.h"

#include "platform/db/Transaction.h"

TransactionGuard::TransactionGuard(Transaction &transaction) : m_transaction(transaction)
{
    if (!m_transaction.inTransaction()) {
        m_transaction.start();
        m_owns = true;
    }
}

TransactionGuard::~TransactionGuard()
{
    if (m_owns && !m_done && m_transaction.inTransaction()) {
        try {
            m_transaction.rollback();
        } catch (...) {
            // A destructor must not throw; a failed rollback leaves nothing to save.
        }
    }
}

void TransactionGuard::commit()
{
    if (m_owns && !m_done)
        m_transaction.commit();
    m_done = true;
}

void TransactionGuard::rollback()
{
    if (m_owns && !m_done && m_transaction.inTransaction())
        m_transaction.rollback();
    m_done = true;
}
