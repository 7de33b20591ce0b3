#pragma once

#include <string>

namespace Orvel
{

// One transaction on a database of the DatabaseManager: every write made while it lives is kept
// together or not at all. `commit()` makes them durable; a transaction that ends without a commit
// (an early return, a failed statement the caller gives up on) rolls them all back.
//
// Transactions nest: only the outermost one of a key begins and commits, so a save made of smaller
// saves (a level's result inside a win) stays one transaction. An inner commit only marks that
// part done; an inner part that ends uncommitted makes the outermost one roll back.
class DatabaseTransaction
{
public:
    explicit DatabaseTransaction(int key);
    ~DatabaseTransaction();

    DatabaseTransaction(const DatabaseTransaction&) = delete;
    DatabaseTransaction& operator=(const DatabaseTransaction&) = delete;

    // False when the key has no database or the transaction could not begin (logged).
    bool isActive() const { return mActive; }
    // True when the writes are now durable (outermost) or marked done (inner).
    bool commit();

    // Transactions open on the key (0 when none).
    static int depth(int key);

private:
    void _rollback();

    int mKey;
    bool mActive = false;
    bool mOutermost = false;
    bool mFinished = false;
};

} // namespace Orvel
