#pragma once

class Transaction;

// Scope guard: starts the transaction when it is not active and rolls it back in its destructor
// unless commit() was called. When the transaction was already active (nested use) the guard owns
// nothing: commit() and the destructor leave the outer owner's transaction alone, and an error
// propagating out reaches the outer guard, which rolls back.
class TransactionGuard
{
public:
    explicit TransactionGuard(Transaction &transaction);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    void commit();
    void rollback();
    bool ownsTransaction() const { return m_owns; }

private:
    Transaction &m_transaction;
    bool m_owns = false;
    bool m_done = false;
};
